// SPDX-License-Identifier: MIT
// The program driver: argument, sizing, storage, clock and the run itself.
#ifndef PI_AGM_DRIVER_H
#define PI_AGM_DRIVER_H

#include <cstddef>
#include <cstdint>

#include "mp/mp.h"

// The name that prefixes every warning and error on standard error.
constexpr char kDriverName[] = "pi-agm";

constexpr const char* driver_banner_format =
    "Calculation of PI using FFT and AGM, %s\n\nOptimized for AthlonXP. Compiled by Tembrik for "
    "Quillfen forum\n\n";
constexpr const char* driver_version = "ver. QT3.0.4-RZ2.7.1c.slim";

// Makes sure that descriptors 0, 1 and 2 are open, opening /dev/null on each that is not, so that
// no file the program opens takes the place of a standard stream. Call before anything else.
// Returns false when one could not be opened.
bool driver_open_standard_streams();

// Prints a line (or lines) of the run report on standard output, as printf. Standard output that
// cannot be written (a full device, a closed pipe) ends the run: the temporary digit file, if one
// is being written, is removed, one line on standard error says why, and the exit status is 1.
void driver_report(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints one line on standard error: the program's name, ": ", then the text formatted as printf.
void driver_warn(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The layouts of the digit file: groups of ten digits, five groups to a line (the default), or
// "3." and every decimal on one line.
enum class digit_format { grouped, plain };

// The command line. Options and operands in any order; "--" ends the options.
struct driver_args {
    bool help = false;
    bool version = false;
    bool exact = false;            // --exact: the file holds exactly the requested decimals
    int operands = 0;              // arguments that are not options
    const char* digits = nullptr;  // the first operand, DIGITS
    const char* extra = nullptr;   // the second operand, when there is one (an error)
    const char* threads = nullptr; // the value of -t/--threads, when given
    int32_t thread_count = 1;      // that value read: 0 for every core the process may run on
    const char* output = nullptr;  // the value of -o/--output: a file name, or "-"
    const char* format = nullptr;  // the value of --format, when given
    digit_format layout = digit_format::grouped; // that value read
    const char* checkpoint = nullptr;            // the value of -c/--checkpoint: a directory
    const char* checkpoint_every = nullptr;      // the value of --checkpoint-every, when given
    double checkpoint_seconds = -1;              // that value read; -1 when not given
    bool keep_checkpoint = false;                // --keep-checkpoint
};

// The most threads a run may ask for.
constexpr int32_t kMaxThreads = 1024;

// The most threads a run takes for a request of `requested` (0 to kMaxThreads): 0 and any count
// above the processors of the process's CPU affinity mask give that number, so that no two
// threads share a core; 1 where the mask cannot be read. The run takes fewer where other
// processes keep cores busy (free_cores.h).
int32_t driver_thread_count(int32_t requested);

// Reads the options wherever they stand (-h/--help, -V/--version, -t/--threads, -o/--output,
// --exact, --format, and -- to end them) and collects the operands; a - followed by a digit is an
// operand, a negative count. Returns false on an unknown option or a wrong use or value of one,
// after one line on standard error that names it and the usage hint.
bool driver_parse_args(int argc, char** argv, driver_args* args);

// The usage hint of a command-line error, on standard error: the usage line and where to find
// more.
void driver_print_usage_hint(const char* program);

// The help (the usage with every option and what the program writes) and the version lines of the
// program and of the libraries linked, on standard output.
void driver_print_help(const char* program);
void driver_print_version();

// Reads the requested digit count with the syntax of atoi (leading white space, an optional sign,
// decimal digits up to the first other character, 0 when there are none), without its undefined
// behaviour: the magnitude saturates far beyond the 32-bit range instead of overflowing.
int64_t driver_parse_count(const char* text);

// For a count text that is not a plain whole decimal number (optional white space, an optional
// +, decimal digits, optional white space), writes into message what it was read as, e.g.
// "'1e6' read as 1" or "'abc' is not a number; computing the smallest run, 8 decimals", and
// returns true. Returns false, writing nothing, for a plain number.
bool driver_count_warning(const char* text, char* message, std::size_t size);

// The message of a count beyond the largest run of `largest` decimals, into message: the count as
// typed, "2147483648 decimals are beyond the largest run, 1610612736", or, for one beyond the
// range of a 64-bit integer, "the count is beyond the integer range; the largest run is
// 1610612736".
void driver_beyond_text(const char* text, int64_t largest, char* message, std::size_t size);

// The largest transform length a run may take, 2^29 points: the error test's choice of base is
// known up to there (kRadixTable), and n = nfft + 2 stays far inside the 32-bit range.
constexpr int32_t kMaxLog2Nfft = 29;

// The base the error test picks at each transform length, as log10_radix at nfft = 2^k for k = 1
// to kMaxLog2Nfft (entry 0 unused). The test is deterministic, the same bits on every machine, so
// this is what it gives everywhere; a table lets the run be sized, and its memory checked, before
// the test itself (at 2^26 points and beyond it takes seconds and an array of 8 nfft bytes) is
// run. The run still runs the test at the length chosen and follows it.
struct radix_table {
    int32_t log10_radix[kMaxLog2Nfft + 1];
};
constexpr radix_table kRadixTable = {
    {0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3}};

// Sizes of a run.
struct run_size {
    int32_t nfft;        // the transform length, a power of two of at least 2
    int32_t n;           // digits per record: nfft + 2
    int32_t log10_radix; // decimals per digit at that length, as the table of the sizing says
};

// The base whose digits carry log10_radix decimals.
constexpr int32_t driver_radix_of(int32_t log10_radix) {
    int32_t radix = 1;
    for (int32_t k = 0; k < log10_radix; ++k) radix *= 10;
    return radix;
}

// The decimals a run of that size writes: log10_radix * nfft.
constexpr int64_t run_decimals(const run_size& size) {
    return int64_t{size.log10_radix} * size.nfft;
}

// Derives the size of a run from the requested count: nfft is the smallest power of two (at least
// 2) not below requested / 4, doubled until its base (from table) gives at least 4 * (requested /
// 4) decimals. Returns false when the count lies beyond the 32-bit range or no length up to
// 2^kMaxLog2Nfft gives that many decimals.
bool driver_size_run(int64_t requested, const radix_table& table, run_size* size);

// The size of a run whose file holds exactly `requested` decimals (--exact): the size of
// driver_size_run where that computes as many, else the next one that does. False as there.
bool driver_size_exact_run(int64_t requested, const radix_table& table, run_size* size);

// The bytes a run needs: its storage (run_storage) and the buffer of the digit file's writer.
uint64_t driver_run_bytes(const run_size& size);

// The memory the process can have for a run: the least of the system's available memory, the
// room left below the address-space limit and the room left below the data-size limit (each
// UINT64_MAX where there is none), and which of them that is.
enum class memory_bound { none, available, address_space, data_size };
struct memory_room {
    uint64_t bytes;       // the room for the run's storage
    memory_bound bound;   // the bound that leaves the least
    uint64_t stack_bytes; // the threads' stacks that bound counts beside the storage
    uint64_t whole;       // that bound's room for both
};
// MemAvailable of a /proc/meminfo text, in bytes; UINT64_MAX when the text has none.
uint64_t driver_meminfo_available(const char* meminfo);
// The text of the file at path (/proc/meminfo) in buffer, or nullptr where it cannot be read.
const char* driver_read_meminfo(const char* path, char* buffer, std::size_t size);
// The room under the current limits: meminfo as /proc/meminfo reads (nullptr where there is
// none), the address-space and data-size limits from getrlimit, less what the process already
// maps; the stacks of threads - 1 workers and of the progress line's thread are counted under
// both limits.
memory_room driver_memory_room(const char* meminfo, int32_t threads);
// "1.5 GiB", "12.0 MiB": a byte count for messages, in MiB below a GiB and GiB above.
void driver_format_bytes(uint64_t bytes, char* text, std::size_t size);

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

struct run_progress;
struct run_checkpoint;
struct thread_steering;

// The iterations still to come after one whose difference term reached p digits of n: the
// precision doubles with each, and the loop ends once 4p exceeds n.
int32_t driver_iterations_left(int64_t p, int32_t n);

// The pi computation: starting values in closed form, the AGM iteration with one progress line
// per iteration, and the final combination. Leaves the decimal text of pi (3.1415...e0, with
// log10_radix * nfft decimals) in s.fft1 as a character buffer. Adds the set-up interval (from
// setup_start_ms), every iteration and the final phase to *total, in seconds. Returns 0, or -1
// when a product or an iteration reported a fault: the run stops after the set-up or the
// iteration that met it, and the text is not pi. With progress non-null the phases are drawn
// there, their lengths estimated from test_seconds, the time the error test took at this length.
// With checkpoint non-null, a checkpoint is written at the iteration boundaries where one is due,
// and a checkpoint that was read (checkpoint->resume) replaces the set-up and the iterations it
// holds: the records come from it, and the loop goes on after its last iteration.
// Every step runs on `threads` threads; with steering non-null, the steering chooses the count
// before each Newton operation of the set-up, each iteration and the final combination instead.
int32_t driver_compute_pi(const run_size& size, int32_t radix, int32_t log10_radix, int32_t threads,
                          run_storage& s, int64_t setup_start_ms, double* total,
                          run_progress* progress = nullptr, double test_seconds = 0,
                          run_checkpoint* checkpoint = nullptr,
                          thread_steering* steering = nullptr);

// The longest file name, with its terminator, that a digit file may have.
constexpr std::size_t kMaxPathBytes = 4096;
// The most that the temporary file's name adds to the digit file's: ".tmp-<process id>-XXXXXX",
// 22 bytes with a process id of ten digits.
constexpr std::size_t kTempSuffixBytes = 32;

// The digit file of a run, "pi<decimals>.txt" in the current directory or the name given, and the
// temporary file beside it that takes the digits until they are complete,
// "<name>.tmp-<pid>-XXXXXX".
struct digit_file {
    int fd = -1;
    char name[kMaxPathBytes] = {};
    char temp[kMaxPathBytes + kTempSuffixBytes] = {};
};

// The directory a file name lies in, into directory: the part before its last slash ("/" for a
// name right under the root), or "." for a name without one. False when it does not fit in size.
bool driver_directory_of(const char* name, char* directory, std::size_t size);

// The bytes of the digit file of that many decimals in the layout given, exactly as the writer
// lays them out (the text of pi, whose exponent part is e0).
uint64_t driver_digit_file_bytes(int64_t decimals, digit_format format = digit_format::grouped);

// Before the computation: checks that the file's name is not a directory, removes the temporary
// files that runs of the same file which have ended left behind in its directory (saying so on
// standard error), checks that the file system and the file size limit leave room for the whole
// file in the layout given, and creates the temporary file (which an ending signal removes).
// Returns 0; on failure prints one line on standard error naming the file and the reason, as a
// failed write does, leaves nothing and returns 1. driver_reserve_digit_file names the file
// "pi<decimals>.txt" in the current directory; driver_reserve_named_digit_file takes the name
// given, in any directory.
int32_t driver_reserve_digit_file(int64_t decimals, digit_file* file,
                                  digit_format format = digit_format::grouped);
int32_t driver_reserve_named_digit_file(const char* name, int64_t decimals, digit_file* file,
                                        digit_format format = digit_format::grouped);

// Removes and closes the temporary file of a reserved digit file, for a run that ends without
// writing it; nothing for a file that is not reserved.
void driver_drop_digit_file(digit_file* file);

// Writes the decimal text of pi (3.1415...e0) in the layout given to the descriptor fd: grouped,
// in groups of ten digits, five groups to a line and an empty line after every twenty lines, then
// the exponent line; plain, "3." and every decimal on one line. Returns 0, or the error of the
// first write that failed.
int driver_write_digit_text(int fd, const char* text, digit_format format);

// Writes the decimal text of pi to the reserved file in the layout given and prints "writing
// <name>..." on standard output. The file appears under its name only when complete: the
// temporary file is renamed when closed, so a failure leaves any earlier file of that name as it
// was. Returns 0 on success, with the ending signals held from the rename on (the run is
// finished: one that arrives now ends it with the process); on failure prints one line on
// standard error naming the file and the reason and returns 1.
int32_t driver_write_reserved_digit_file(digit_file* file, const char* text,
                                         digit_format format = digit_format::grouped);

// Reserves the file for that many decimals and writes text into it.
int32_t driver_write_digit_file(const char* text, int32_t decimals);

// What a finished run reports at its end, on standard error.
struct run_summary {
    int64_t decimals;        // written
    const char* file;        // the digit file's name
    const char* text;        // the decimal text written, 3.1415...e0, of `decimals` decimals
    const char* form;        // the instruction-set form of the run
    double wall_seconds;     // from the start of the program
    uint64_t peak_bytes;     // the peak resident memory
    int32_t threads;         // the most threads the run's steps took
    int32_t fewest_threads;  // the fewest (0: as many as the most)
    mp_rounding_watch watch; // the largest rounding error met in any product, and its bound
};

// The peak resident memory of the process so far, in bytes (0 where it cannot be read).
uint64_t driver_peak_bytes();

// The summary's lines, each without the program's name and ended by a newline, so that each
// fits 80 columns with it:
//   wrote 1048576 decimals to pi1048576.txt in 0.45 s
//   decimals 1,048,567-1,048,576: 5707301817
//   avx512 form, 1 thread, peak memory 11.9 MiB
//   largest rounding error 1.91e-05 (bound 0.25)
// A run whose thread count changed gives the range on the third line: "12 to 15 threads".
void driver_summary_text(char* text, std::size_t size, const run_summary& summary);

// Prints each line of text on standard error as driver_warn does.
void driver_warn_lines(const char* text);

#endif
