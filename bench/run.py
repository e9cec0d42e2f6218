#!/usr/bin/env python3
"""Benchmark of phoneidx against the floor of its file steps.

    python3 bench/run.py [--build build] [--sizes 10000,200000,1000000] [--reps 5]

Makes USERS.BBS files of the given sizes (once, under build/bench-data),
then times side by side, pair by pair in each round: phoneidx with no
terminal, phoneidx inside a pseudo-terminal, the floor (a program of ours that
makes exactly the required file steps and nothing else) and a plain
sequential read of the same file. It prints medians and ratios, system calls
per record (strace), bytes written to the terminal, heap allocations
(valgrind) and peak resident size, and checks the targets.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RECORD = 1016


def run_with(build, mode, argv):
    """Runs through the small C runner (so that the peak resident size is the
    program's own, not a copy of this Python process); returns (seconds,
    max_rss_kib, status, terminal_bytes)."""
    cmd = [os.path.join(build, "bench", "bench_pty_run")] + mode
    out = subprocess.run(cmd + argv, check=True, capture_output=True, text=True).stdout.split()
    return float(out[1]), int(out[2]), int(out[3]), int(out[0])


def run_plain(build, argv):
    """No terminal at all: own session, stdio on /dev/null."""
    return run_with(build, ["--no-tty"], argv)[:3]


def run_pty(build, argv, baud=None):
    return run_with(build, ["--baud", str(baud)] if baud else [], argv)


def make_bbs(build, data, count):
    folder = os.path.join(data, "bbs-%d" % count)
    users = os.path.join(folder, "USERS.BBS")
    if not (os.path.exists(users) and os.path.getsize(users) == count * RECORD):
        os.makedirs(folder, exist_ok=True)
        subprocess.run([os.path.join(build, "bench", "bench_make_bbs"), str(count), folder], check=True)
    return folder


def syscalls(argv):
    if not shutil.which("strace"):
        return None
    with tempfile.NamedTemporaryFile("r") as out:
        with open(os.devnull, "r+b") as null:
            subprocess.run(["strace", "-f", "-c", "-o", out.name] + argv, stdin=null, stdout=null,
                           stderr=null, start_new_session=True, check=True)
        text = out.read()
    # The summary's last line: "100.00  seconds  usecs/call  calls  [errors]  total".
    match = re.search(r"^\s*100\.00\s+\S+\s+\S+\s+(\d+)\s.*total\s*$", text, re.M)
    return int(match.group(1))


def heap_allocs(argv):
    if not shutil.which("valgrind"):
        return None
    with open(os.devnull, "r+b") as null:
        err = subprocess.run(["valgrind", "--tool=memcheck"] + argv, stdin=null, stdout=null,
                             stderr=subprocess.PIPE, text=True, start_new_session=True).stderr
    match = re.search(r"total heap usage: ([\d,]+) allocs", err)
    return int(match.group(1).replace(",", "")) if match else None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--sizes", default="10000,200000,1000000")
    parser.add_argument("--reps", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    phoneidx = os.path.join(build, "phoneidx")
    floor = os.path.join(build, "bench", "bench_floor")
    seq_read = os.path.join(build, "bench", "bench_seq_read")
    data = os.path.join(build, "bench-data")
    sizes = [int(s) for s in args.sizes.split(",")]

    results = {}
    for n in sizes:
        home = make_bbs(build, data, n)
        users = os.path.join(home, "USERS.BBS")
        run_plain(build, [seq_read, users])  # into the cache
        times = {"floor": [], "plain": [], "pty": [], "read": []}
        rss = {"plain": 0, "pty": 0}
        term_bytes = 0
        for _ in range(args.reps):
            t, _, status = run_plain(build, [floor, home])
            assert status == 0, "floor failed"
            times["floor"].append(t)
            t, r, status = run_plain(build, [phoneidx, home])
            assert status == 0, "phoneidx failed"
            times["plain"].append(t)
            rss["plain"] = max(rss["plain"], r)
            t, r, status, b = run_pty(build, [phoneidx, home])
            assert status == 0, "phoneidx in a terminal failed"
            times["pty"].append(t)
            rss["pty"] = max(rss["pty"], r)
            term_bytes = max(term_bytes, b)
            t, _, _ = run_plain(build, [seq_read, users])
            times["read"].append(t)
        med = {k: statistics.median(v) for k, v in times.items()}
        results[n] = (med, rss, term_bytes, home)

    empty = make_bbs(build, data, 0)
    base_bytes = run_pty(build, [phoneidx, empty])[3]  # the dialogue without a counter
    print("records     floor s  phoneidx s  ratio  in pty s  ratio  seq read s  term bytes  peak RSS KiB")
    for n in sizes:
        med, rss, term_bytes, _ = results[n]
        print("%9d  %8.3f  %10.3f  %5.2f  %8.3f  %5.2f  %10.3f  %10d  %12d" % (
            n, med["floor"], med["plain"], med["plain"] / med["floor"], med["pty"], med["pty"] / med["floor"],
            med["read"], term_bytes, max(rss.values())))

    checks = []
    if 200000 in results:
        med = results[200000][0]
        checks.append(("no terminal <= 1.10 x floor at 200,000", med["plain"] / med["floor"] <= 1.10))
        checks.append(("in a terminal <= 1.20 x floor at 200,000", med["pty"] / med["floor"] <= 1.20))
        home = results[200000][3]
        t, _, _, b = run_pty(build, [phoneidx, home], baud=9600)
        print("slow terminal (9600 baud), 200,000 records: %.3f s (%.2f x floor), %d bytes" % (
            t, t / med["floor"], b))
        checks.append(("a 9600-baud terminal <= 1.20 x floor at 200,000", t / med["floor"] <= 1.20))
    small = min(sizes)
    calls0 = syscalls([phoneidx, empty])
    calls = syscalls([phoneidx, results[small][3]])
    if calls is not None:
        per_record = (calls - calls0) / small
        print("system calls per record (no terminal, %d records): %.3f" % (small, per_record))
        checks.append(("<= 5 system calls per record", per_record <= 5))
    ten = make_bbs(build, data, 10)
    ten_thousand = make_bbs(build, data, 10000)
    a, b = heap_allocs([phoneidx, ten]), heap_allocs([phoneidx, ten_thousand])
    if a is not None and b is not None:
        print("heap allocations: %d for 10 records, %d for 10,000" % (a, b))
        checks.append(("heap allocations the same for 10 and 10,000 records", a == b))
    if 1000000 in results:
        peak = max(results[1000000][1].values())
        checks.append(("peak resident size < 4 MiB at 1,000,000", peak < 4096))
    for n in sizes:
        med, _, term_bytes, _ = results[n]
        # A redraw is at most ~30 bytes: "\r", a move to column 17, i/N.
        redraws = (term_bytes - base_bytes) / 30.0
        checks.append(("terminal output bounded by ~30 refreshes/s at %d (%.0f bytes beyond the dialogue in %.2f s)" % (
            n, term_bytes - base_bytes, med["pty"]), redraws <= 2 + 32 * med["pty"]))
    failed = 0
    for what, ok in checks:
        print("%s  %s" % ("ok  " if ok else "MISS", what))
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
