#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Bytes each pass of a product would move for a run whose arrays live on a disk.

    bench/beyond_memory.py [--log2 30 31 32 33 34] [--block BYTES] [--disk GBps ...]
                           [--iteration-seconds S --at-log2 K] [--ram GiB] [--space GB]

The model follows the blocked product engine's passes (not today's transforms): a transform of
N = nfft/2 complex points is cut into rows of C = 2^10 points; its column levels go down the
columns in tiles of 8 adjacent columns by M rows, one level for up to 2^11 rows, two up to 2^22
rows, three beyond, each level one read and one write of the array; the row pass does the pair
steps, the pointwise product and the row transform back in one pass. Counts per mp_mul, in
arrays of nfft doubles (A = 8 nfft bytes): 4 forward transforms, whose first column level reads
the digits (0.25 A) and writes the array; 3 row passes, (read 2, write 2), (read 2, write 2),
(read 3, write 1); 2 backward transforms, each level (read 1, write 1), the first one rounding;
2 carry passes (read 1, write 0.25). An AGM iteration is one mp_mul and one square root, which
costs 2.4 products (mp_sqrt_full against mp_mul at 2^20, bench/results), and about 8 passes over
records (sums and differences: read 2, write 1, each record 0.25 A).

Out of core, a column level reads and writes each row's run of adjacent columns in one request of
BLOCK bytes (a multiple of the 8-column tiles); its buffer holds BLOCK bytes of each of the M rows
of its level, for each array it touches. A row pass reads whole rows. The disk is taken at its
sequential bandwidth (requests of a MiB and more, several in flight).
"""
import argparse
import math

C_LOG2 = 10        # points per row
ONE_LEVEL_ROWS_LOG2 = 11
SQRT_PRODUCTS = 2.4
RECORD_PASSES = 8
GIB = 2**30


def levels(log2_nfft):
    rows_log2 = log2_nfft - 1 - C_LOG2
    if rows_log2 <= ONE_LEVEL_ROWS_LOG2:
        return 1
    if rows_log2 <= 2 * ONE_LEVEL_ROWS_LOG2:
        return 2
    return 3


def mul_passes(log2_nfft, fused=False):
    """(name, reads, writes) of every pass of one mp_mul, each a dict of A by kind: 'record' (the
    numbers' 16-bit digits) or 'array'. fused: a transform's inner column levels and the row pass
    are done per slab in memory, so that only the first level of each transform goes to the disk
    (a proposal beyond the engine's passes)."""
    L = 1 if fused else levels(log2_nfft)
    p = []
    for k in range(4):
        p.append((f"forward {k + 1}, level 1 (from digits)", {"record": 0.25}, {"array": 1.0}))
        for l in range(2, L + 1):
            p.append((f"forward {k + 1}, level {l}", {"array": 1.0}, {"array": 1.0}))
    p += [("row pass 1", {"array": 2.0}, {"array": 2.0}),
          ("row pass 2", {"array": 2.0}, {"array": 2.0}),
          ("row pass 3", {"array": 3.0}, {"array": 1.0})]
    for k in range(2):
        for l in range(1, L + 1):
            name = f"backward {k + 1}, level {l}" + (" (rounds)" if l == 1 else "")
            p.append((name, {"array": 1.0}, {"array": 1.0}))
    p += [("carry 1", {"array": 1.0}, {"record": 0.25}),
          ("carry 2", {"array": 1.0}, {"record": 0.25})]
    return p


def totals(passes, kind=None):
    def s(d):
        return sum(v for k, v in d.items() if kind is None or k == kind)
    return sum(s(r) for _, r, _ in passes), sum(s(w) for _, _, w in passes)


# Where the data lives: the arrays of the three that stay in memory (a pass is taken to touch the
# three alike), whether the records do, and whether the inner levels are fused.
PLANS = [
    ("all in memory (today)", 3, True, False),
    ("records on disk", 3, False, False),
    ("records and one array on disk", 2, False, False),
    ("everything on disk", 0, False, False),
    ("everything on disk, inner levels fused", 0, False, True),
]


def iteration_bytes(log2_nfft, arrays_in_memory, records_in_memory, fused):
    """Bytes an AGM iteration moves to and from the disk under a plan."""
    A = 8 * 2**log2_nfft
    passes = mul_passes(log2_nfft, fused)
    ar, aw = totals(passes, "array")
    rr, rw = totals(passes, "record")
    array = (ar + aw) * (3 - arrays_in_memory) / 3
    record = 0 if records_in_memory else rr + rw + RECORD_PASSES * 0.75 / (1 + SQRT_PRODUCTS)
    return (1 + SQRT_PRODUCTS) * (array + record) * A


def memory_bytes(log2_nfft, arrays_in_memory, records_in_memory, block):
    A = 8 * 2**log2_nfft
    rows = 2 ** (log2_nfft - 1 - C_LOG2)
    m = 2 ** math.ceil(math.log2(rows) / levels(log2_nfft))  # rows of one column level
    buffers = 0 if arrays_in_memory == 3 and records_in_memory else 3 * block * m
    return arrays_in_memory * A + (6 * 0.25 * A if records_in_memory else 0) + buffers


def fmt_bytes(b):
    if b >= 10 * GIB:
        return f"{b / GIB:,.0f} GiB"
    return f"{b / GIB:,.1f} GiB"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--log2", type=int, nargs="*", default=[29, 30, 31, 32, 33, 34])
    ap.add_argument("--block", type=int, default=1 << 20,
                    help="bytes of one request of a column level")
    ap.add_argument("--disk", type=float, nargs="*", default=[0.65, 2.0, 7.0],
                    help="disk bandwidths, GB/s")
    ap.add_argument("--iteration-seconds", type=float, default=10.0,
                    help="an in-memory AGM iteration's time at --at-log2")
    ap.add_argument("--at-log2", type=int, default=29)
    ap.add_argument("--ram", type=float, default=21.0, help="GiB of memory the run may take")
    ap.add_argument("--space", type=float, default=250.0, help="GB of disk")
    ap.add_argument("--passes", action="store_true", help="print every pass of one mp_mul")
    a = ap.parse_args()

    if a.passes:
        for k in a.log2:
            A = 8 * 2**k
            print(f"mp_mul at nfft 2^{k} ({levels(k)} column levels, A = {fmt_bytes(A)}):")
            for name, r, w in mul_passes(k):
                print(f"  {name:36s} read {sum(r.values()):4.2f} A  write {sum(w.values()):4.2f} A")
            r, w = totals(mul_passes(k))
            print(f"  {'total':36s} read {r:4.2f} A  write {w:4.2f} A")
        return

    print("Bytes of one mp_mul, all of it on the disk (A = 8 nfft bytes, one transform array):")
    print("| nfft | column levels | A | reads | writes | reads + writes, fused |")
    print("|---|---:|---:|---:|---:|---:|")
    for k in a.log2:
        A = 8 * 2**k
        r, w = totals(mul_passes(k))
        fr, fw = totals(mul_passes(k, fused=True))
        print(f"| 2^{k} | {levels(k)} | {fmt_bytes(A)} | {r:.2f} A = {fmt_bytes(r * A)} "
              f"| {w:.2f} A = {fmt_bytes(w * A)} | {fr + fw:.1f} A = {fmt_bytes((fr + fw) * A)} |")

    print()
    print(f"Per AGM iteration, each plan: memory it needs, bytes it moves, disk time at "
          f"{', '.join(str(d) for d in a.disk)} GB/s against the computation's time "
          f"(an in-memory iteration, {a.iteration_seconds:g} s at 2^{a.at_log2}, scaled by "
          f"n log n), and the bandwidth at which the I/O takes as long as the computation (twice the "
          f"time, or the same with the I/O overlapped):")
    print("| nfft | plan | memory | moved | " + " | ".join(f"{d} GB/s" for d in a.disk) +
          " | for 2x |")
    print("|---|---|---:|---:|" + "---:|" * (len(a.disk) + 1))
    for k in a.log2:
        compute = a.iteration_seconds * 2 ** (k - a.at_log2) * k / a.at_log2
        for name, arrays, records, fused in PLANS:
            mem = memory_bytes(k, arrays, records, a.block)
            moved = iteration_bytes(k, arrays, records, fused)
            fits = mem <= a.ram * GIB
            if moved == 0:
                cells = ["-"] * len(a.disk) + ["-"]
            else:
                cells = [f"{moved / (d * 1e9) / compute + 1:.1f}x" for d in a.disk]
                cells.append(f"{moved / compute / 1e9:.1f} GB/s")
            mark = "" if fits else " (does not fit)"
            print(f"| 2^{k} | {name}{mark} | {fmt_bytes(mem)} | {fmt_bytes(moved)} | " +
                  " | ".join(cells) + " |")

    print()
    print(f"Disk space with everything on it: arrays and records (4.5 A), two checkpoints "
          f"(1.5 A) and the digit file, against {a.space:.0f} GB:")
    for k in a.log2:
        A = 8 * 2**k
        log10_radix = 3 if k <= 30 else 2  # measured to 2^30 (doc/beyond-memory.md)
        digits = log10_radix * 2**k
        disk = 6 * A + digits * 1.1
        fits = "fits" if disk <= a.space * 1e9 else "does not fit"
        print(f"  2^{k}: {digits:,} decimals, {disk / 1e9:,.0f} GB: {fits}")


if __name__ == "__main__":
    main()
