#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Where a run's resident memory is at its peak: runs COMMAND, reads /proc/PID/smaps every 2 ms
while it runs, and prints the sample with the most resident memory, mapping by mapping (files by
name, anonymous mappings by their size; the worker threads' stacks are the anonymous mappings of
the stack size, 8 MiB by default).

usage: bench/memory_parts.py [--cwd DIR] COMMAND [ARG ...]

The sampled peak can read a little below the kernel's own peak (ru_maxrss), which a sample may
miss; the parts are what to compare between two builds.
"""
import os
import re
import subprocess
import sys
import time


def sample(pid):
    with open(f"/proc/{pid}/smaps") as f:
        text = f.read()
    parts = {}
    total = 0
    name = None
    for line in text.splitlines():
        head = re.match(r"^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$", line)
        if head:
            start, end, path = int(head.group(1), 16), int(head.group(2), 16), head.group(3)
            name = path if path else f"[anonymous {(end - start) >> 10} KiB]"
        elif line.startswith("Rss:") and name is not None:
            kib = int(line.split()[1])
            parts[name] = parts.get(name, 0) + kib
            total += kib
    return total, parts


def main(argv):
    cwd = None
    if len(argv) > 2 and argv[1] == "--cwd":
        cwd = argv[2]
        argv = argv[2:]
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    command = argv[1:]
    # A command named by a relative path is found from here, before the run moves to DIR.
    if os.sep in command[0]:
        command[0] = os.path.abspath(command[0])
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             cwd=cwd)
    best = (0, {})
    while child.poll() is None:
        try:
            got = sample(child.pid)
        except (FileNotFoundError, ProcessLookupError, PermissionError):
            break
        if got[0] > best[0]:
            best = got
        time.sleep(0.002)
    child.wait()
    total, parts = best
    print(f"{total:10d} KiB  resident at the sampled peak")
    for name, kib in sorted(parts.items(), key=lambda kv: -kv[1]):
        if kib > 0:
            print(f"{kib:10d} KiB  {name}")
    return child.returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv))
