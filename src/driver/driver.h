// The program driver: argument, sizing, storage, clock and the run itself.
#ifndef PI_AGM_DRIVER_H
#define PI_AGM_DRIVER_H

#include <cstdint>

#include "mp/mp.h"

constexpr const char* driver_banner_format =
    "Calculation of PI using FFT and AGM, %s\n\nOptimized for AthlonXP. Compiled by Tembrik for "
    "Quillfen forum\n\n";
constexpr const char* driver_version = "ver. QT3.0.4-RZ2.7.1c.slim";

// Reads the requested digit count with the syntax of atoi (leading white space, an optional sign,
// decimal digits up to the first other character, 0 when there are none), without its undefined
// behaviour: the magnitude saturates far beyond the 32-bit range instead of overflowing.
int64_t driver_parse_count(const char* text);

// Sizes of a run.
struct run_size {
    int32_t nfft; // smallest power of two >= requested / 4, at least 2
    int32_t n;    // digits per record: nfft + 2
};

// Derives nfft and n from the requested count. Returns false when the count lies beyond the
// 32-bit range or a block size would not fit the platform's size type.
bool driver_size_run(int64_t requested, run_size* size);

// Milliseconds of elapsed time from a monotonic clock.
int64_t driver_clock_ms();

// All working storage of a run: six records of n digits and three transform arrays of nfft + 2
// doubles, allocated in this order and freed in the reverse order. Every product hands the
// transforms element 1 of an array, so each array is placed with that element on a cache-line
// boundary (from malloc alone it would sit 8 bytes off a 16-byte boundary, and every two-point
// load of the transforms would straddle one: about 8 % on each transform), and the three
// arrays at different places within a page.
struct run_storage {
    mp_number* agm_a = nullptr;
    mp_number* agm_b = nullptr;
    mp_number* agm_sum = nullptr;
    mp_number* agm_diff = nullptr;
    mp_number* work1 = nullptr;
    mp_number* work2 = nullptr;
    double* fft1 = nullptr;
    double* fft2 = nullptr;
    double* fft3 = nullptr;
    void* fft_blocks[3] = {}; // the blocks fft1 .. fft3 lie in, as malloc gave them

    run_storage() = default;
    run_storage(const run_storage&) = delete;
    run_storage& operator=(const run_storage&) = delete;
    ~run_storage() { release(); }

    // Allocates the nine blocks; false if any allocation fails.
    bool allocate(const run_size& size);
    // Frees whatever is allocated, in the reverse order of allocation.
    void release();
};

// The pi computation: starting values in closed form, the AGM iteration with one progress line
// per iteration, and the final combination. Leaves the decimal text of pi (3.1415...e0, with
// log10_radix * nfft decimals) in s.fft1 as a character buffer. Adds the set-up interval (from
// setup_start_ms), every iteration and the final phase to *total, in seconds.
void driver_compute_pi(const run_size& size, int32_t radix, int32_t log10_radix, run_storage& s,
                       int64_t setup_start_ms, double* total);

// Writes the decimal text of pi (3.1415...e0) to "pi<decimals>.txt" in the current directory in
// groups of ten digits, five groups to a line and an empty line after every twenty lines, and
// prints "writing <name>..." on standard output. The file appears under its name only when
// complete: it is written to a temporary file beside it and renamed when closed, so a failure
// leaves any earlier file of that name as it was. Returns 0 on success; on failure prints one
// line naming the file and the reason and returns 1.
int32_t driver_write_digit_file(const char* text, int32_t decimals);

#endif
