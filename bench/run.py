#!/usr/bin/env python3
"""Benchmark of phoneidx against the floor of its host.

    python3 bench/run.py [--build build] [--windows build-windows] [--dos build-dos]
                         [--reps 11] [--records 200000] [--dos-records 20000]

The floor of each host is a small C program in bench/floor/ that makes
exactly the system calls an index run needs and nothing else: CONFIG.PRO
opened, positioned, read and closed, USERS.BBS opened and sized once,
PHONE.IDX created with its signature, then per record one 1016-byte read and
three 4-byte writes (no key computed, no counter drawn). phoneidx and the floor
run side by side, one after the other in every round, and each figure is the
minimum over the rounds, which is the run the rest of a busy machine
disturbed least.

- Per record (POSIX): processor time of the run (user and system, from
  wait4), its 0-record run taken off, divided by the records; on everyday
  records and on wild ones (every field at full length, bytes from 0x80 up).
  The user-space work per record is phoneidx's time per record minus the
  floor's: what phoneidx adds, whatever a system call costs here.
- Whole runs over 0 and 100 records: wall time from fork to exit.
- Windows under Wine: processor time per record, the 0-record run taken off.
- DOS under DOSBox: wall time per record, the 0-record run taken off, at
  fixed cycles (with cycles=max it idles on this work and its times mean
  nothing; at fixed cycles it runs a set number of cycles a millisecond).
- System calls per record (strace), PHONE.IDX bytes against the key
  definition (zlib's CRC-32, not inverted at the end), heap allocations
  (valgrind, on a dynamically linked copy of phoneidx), peak resident size,
  and the terminal output of the counter.

All runs are kept on one processor, the idlest when the bench starts (or
--cpu N). Hosts whose build or tools are missing are skipped and said so.
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

RECORD = 1016
DOS_CYCLES = 20000


def run(build, mode, argv, env=None):
    """Runs through the small C runner, so that times and the peak resident
    size are the program's own; returns a dict."""
    cmd = [os.path.join(build, "bench", "bench_pty_run")] + mode + argv
    out = subprocess.run(cmd, check=True, capture_output=True, text=True, env=env).stdout.split()
    return {"bytes": int(out[0]), "wall": float(out[1]), "rss": int(out[2]), "status": int(out[3]),
            "cpu": float(out[4])}


def plain(build, argv, env=None):
    r = run(build, ["--no-tty"], argv, env)
    if r["status"] != 0:
        raise SystemExit("failed (status %d): %s" % (r["status"], " ".join(argv)))
    return r


def make_bbs(build, data, name, count, wild=False, dir_string=None):
    folder = os.path.join(data, name)
    users = os.path.join(folder, "USERS.BBS")
    stamp = os.path.join(folder, "made")
    want = "%d %s %s" % (count, wild, dir_string)
    if not (os.path.exists(stamp) and open(stamp).read() == want):
        os.makedirs(folder, exist_ok=True)
        cmd = [os.path.join(build, "bench", "bench_make_bbs")]
        if wild:
            cmd.append("--wild")
        if dir_string:
            cmd += ["--dir", dir_string]
        subprocess.run(cmd + [str(count), folder], check=True)
        with open(stamp, "w") as f:
            f.write(want)
    assert os.path.getsize(users) == count * RECORD
    return folder


def expected_index(users_path):
    """PHONE.IDX by the key definition, from zlib's CRC-32 (which inverts its
    result at the end; the keys are not inverted)."""
    out = [struct.pack("<I", 0xFA000030)]
    with open(users_path, "rb") as f:
        while True:
            rec = f.read(RECORD)
            if len(rec) < RECORD:
                break
            name = rec[1:1 + rec[0]].translate(bytes.maketrans(b"abcdefghijklmnopqrstuvwxyz",
                                                                b"ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
            keys = [name]
            for off in (403, 387):
                keys.append(bytes(b for b in rec[off + 1:off + 1 + rec[off]] if 0x30 <= b <= 0x39))
            out.append(b"".join(struct.pack("<I", zlib.crc32(k) ^ 0xFFFFFFFF) for k in keys))
    return b"".join(out)


def syscall_counts(argv):
    """Calls by name, from strace's summary."""
    with tempfile.NamedTemporaryFile("r") as out:
        with open(os.devnull, "r+b") as null:
            subprocess.run(["strace", "-f", "-c", "-o", out.name] + argv, stdin=null, stdout=null,
                           stderr=null, start_new_session=True, check=True)
        text = out.read()
    counts = {}
    for line in text.splitlines():
        m = re.match(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)\s*$", line)
        if m and m.group(2) != "total":
            counts[m.group(2)] = int(m.group(1))
    return counts


def heap_allocs(argv):
    with open(os.devnull, "r+b") as null:
        err = subprocess.run(["valgrind", "--tool=memcheck"] + argv, stdin=null, stdout=null,
                             stderr=subprocess.PIPE, text=True, start_new_session=True).stderr
    match = re.search(r"total heap usage: ([\d,]+) allocs", err)
    return int(match.group(1).replace(",", "")) if match else None


class Checks:
    def __init__(self):
        self.items = []

    def add(self, what, ok, how):
        self.items.append((what, ok, how))

    def report(self):
        failed = 0
        for what, ok, how in self.items:
            print("%s  %s  [%s]" % ("ok  " if ok else "MISS", what, how))
            failed += not ok
        return failed


def rounds(reps, jobs):
    """Runs every job once per round, in turn; returns each job's results."""
    results = {name: [] for name, _ in jobs}
    for _ in range(reps):
        for name, job in jobs:
            results[name].append(job())
    return results


def posix(args, build, data, checks):
    phoneidx = os.path.join(build, "phoneidx")
    floor = os.path.join(build, "bench", "bench_floor")
    n = args.records
    homes = {"everyday": make_bbs(build, data, "everyday-%d" % n, n),
             "wild": make_bbs(build, data, "wild-%d" % n, n, wild=True)}
    zero = make_bbs(build, data, "everyday-0", 0)
    hundred = make_bbs(build, data, "everyday-100", 100)
    for home in homes.values():  # into the page cache
        subprocess.run([os.path.join(build, "bench", "bench_seq_read"), os.path.join(home, "USERS.BBS")], check=True)

    # PHONE.IDX bytes, checked once per kind of record.
    for kind, home in homes.items():
        plain(build, [phoneidx, home])
        with open(os.path.join(home, "PHONE.IDX"), "rb") as f:
            same = f.read() == expected_index(os.path.join(home, "USERS.BBS"))
        checks.add("PHONE.IDX of %d %s records is the keys' definition" % (n, kind), same,
                   "every byte compared with zlib's CRC-32")

    print("POSIX, per record at %d records: processor time (user + system), minimum of %d interleaved rounds,"
          " the 0-record run taken off" % (n, args.reps))
    jobs = [("floor 0", lambda: plain(build, [floor, zero])), ("phoneidx 0", lambda: plain(build, [phoneidx, zero]))]
    for kind, home in homes.items():
        jobs.append(("floor " + kind, lambda h=home: plain(build, [floor, h])))
        jobs.append(("phoneidx " + kind, lambda h=home: plain(build, [phoneidx, h])))
    jobs.append(("pty everyday", lambda: run(build, [], [phoneidx, homes["everyday"]])))
    per_res = rounds(args.reps, jobs)
    best = {k: min(r["cpu"] for r in v) for k, v in per_res.items()}
    print("    records    floor us/rec  phoneidx us/rec  ratio  beyond the floor us/rec")
    per = {}
    targets = {"everyday": 1.10, "wild": 1.20}
    for kind in homes:
        f = (best["floor " + kind] - best["floor 0"]) / n * 1e6
        p = (best["phoneidx " + kind] - best["phoneidx 0"]) / n * 1e6
        per[kind] = (f, p)
        print("    %-9s  %12.3f  %15.3f  %5.2f  %23.3f" % (kind, f, p, p / f, p - f))
        checks.add("per %s record <= %.2f x floor" % (kind, targets[kind]), p / f <= targets[kind],
                   "%.2f x: %.3f against %.3f us" % (p / f, p, f))
    f, p = per["everyday"]
    checks.add("user-space work per everyday record beyond the floor <= 0.100 us", p - f <= 0.100,
               "%.3f us" % (p - f))
    pty = (best["pty everyday"] - best["phoneidx 0"]) / n * 1e6
    print("    in a pseudo-terminal: %.3f us/rec (%.2f x floor)" % (pty, pty / f))
    checks.add("per everyday record in a terminal <= 1.20 x floor", pty / f <= 1.20, "%.2f x" % (pty / f))

    reps = 4 * args.reps + 1
    print("POSIX, whole runs: wall time from fork to exit, minimum of %d interleaved rounds" % reps)
    res = rounds(reps, [("floor 0", lambda: plain(build, [floor, zero])),
                        ("phoneidx 0", lambda: plain(build, [phoneidx, zero])),
                        ("floor 100", lambda: plain(build, [floor, hundred])),
                        ("phoneidx 100", lambda: plain(build, [phoneidx, hundred]))])
    for count in (0, 100):
        f = min(r["wall"] for r in res["floor %d" % count]) * 1e3
        p = min(r["wall"] for r in res["phoneidx %d" % count]) * 1e3
        print("    %3d records: floor %.3f ms, phoneidx %.3f ms, %.2f x" % (count, f, p, p / f))
        checks.add("whole run over %d records <= 1.25 x floor" % count, p / f <= 1.25,
                   "%.2f x: %.3f against %.3f ms" % (p / f, p, f))

    # A slow remote terminal must not hold the run up: the counter is drawn
    # only as often as the line can carry it.
    slow = min(run(build, ["--baud", "9600"], [phoneidx, homes["everyday"]])["wall"] for _ in range(3))
    fast = min(r["wall"] for r in per_res["phoneidx everyday"])
    print("    9600-baud terminal, %d records: %.3f s against %.3f s with no terminal (wall, minimum of 3)"
          % (n, slow, fast))
    checks.add("a 9600-baud terminal costs <= 1.20 x no terminal", slow / fast <= 1.20, "%.2f x" % (slow / fast))

    counter = run(build, [], [phoneidx, homes["everyday"]])
    dialogue = run(build, [], [phoneidx, zero])["bytes"]
    redraws = (counter["bytes"] - dialogue) / 30.0  # a redraw: "\r", a move to column 17, i/N
    checks.add("terminal output bounded by ~30 refreshes/s", redraws <= 2 + 32 * counter["wall"],
               "%d bytes beyond the dialogue in %.2f s" % (counter["bytes"] - dialogue, counter["wall"]))

    if shutil.which("strace"):
        ten_thousand = make_bbs(build, data, "everyday-10000", 10000)
        # Once first, so that PHONE.IDX exists in both folders: creating it
        # anew takes a few calls more than emptying it.
        syscall_counts([phoneidx, zero]), syscall_counts([phoneidx, ten_thousand])
        c0, c = syscall_counts([phoneidx, zero]), syscall_counts([phoneidx, ten_thousand])
        reads = (c.get("read", 0) - c0.get("read", 0)) / 10000.0
        writes = (c.get("write", 0) - c0.get("write", 0)) / 10000.0
        others = sum(c.values()) - sum(c0.values()) - 10000 * (reads + writes)
        print("    system calls per record (strace, 10,000 records against 0): %.4f read, %.4f write;"
              " %d other calls in all (the last counter's size check)" % (reads, writes, others))
        checks.add("one read and three writes per record, nothing else per record",
                   reads == 1 and writes == 3 and others <= 2, "strace -c")
    else:
        print("    (no strace: system calls not counted)")

    dynamic = os.path.join(build, "bench", "bench_phoneidx_dynamic")
    if shutil.which("valgrind"):
        # Names of the same length: the host's path strings grow by steps,
        # so a longer folder name alone can take one allocation more.
        ten = make_bbs(build, data, "alloc-00010", 10)
        ten_thousand = make_bbs(build, data, "alloc-10000", 10000)
        a, b = heap_allocs([dynamic, ten]), heap_allocs([dynamic, ten_thousand])
        print("    heap allocations: %s for 10 records, %s for 10,000" % (a, b))
        checks.add("heap allocations the same for 10 and 10,000 records", a is not None and a == b,
                   "valgrind on the dynamically linked copy")
    else:
        print("    (no valgrind: heap allocations not counted)")
    small = max(r["rss"] for r in res["phoneidx 100"])
    big = max(r["rss"] for r in per_res["phoneidx everyday"] + per_res["phoneidx wild"])
    print("    peak resident size: %d KiB at 100 records, %d KiB at %d" % (small, big, n))
    checks.add("peak resident size the same (within 64 KiB) at 100 and %d records" % n, big - small <= 64,
               "%+d KiB" % (big - small))


def wine(args, build, data, checks):
    exe = os.path.join(args.windows, "phoneidx.exe")
    floor = os.path.join(args.windows, "bench", "bench_win32_floor.exe")
    if not (shutil.which("wine") and os.path.exists(exe) and os.path.exists(floor)):
        print("Windows under Wine: skipped (needs wine and the windows preset's build with its floor)")
        return
    env = dict(os.environ, WINEDEBUG="-all")
    env.setdefault("HOME", os.path.join(data, "home"))  # Wine keeps its prefix under HOME
    n = args.records

    def win_dir(folder):
        return "Z:" + os.path.abspath(folder).replace("/", "\\") + "\\"

    homes = {}
    for count in (0, n):
        folder = os.path.join(data, "wine-%d" % count)
        homes[count] = make_bbs(build, data, "wine-%d" % count, count, dir_string=win_dir(folder))
    subprocess.run(["wineserver", "-p", "120"], env=env, check=False)  # one server for all runs
    plain(build, ["wine", floor, win_dir(homes[0])], env)  # the prefix made, the server up
    reps = max(3, args.reps * 2 // 3)
    jobs = []
    for count in (0, n):
        jobs.append(("floor %d" % count, lambda c=count: plain(build, ["wine", floor, win_dir(homes[c])], env)))
        jobs.append(("phoneidx %d" % count, lambda c=count: plain(build, ["wine", exe, win_dir(homes[c])], env)))
    res = rounds(reps, jobs)
    # Processor time: the file calls are made in the program's own process
    # (the server started above only hands out the handles).
    best = {k: min(r["cpu"] for r in v) for k, v in res.items()}
    f = (best["floor %d" % n] - best["floor 0"]) / n * 1e6
    p = (best["phoneidx %d" % n] - best["phoneidx 0"]) / n * 1e6
    with open(os.path.join(homes[n], "PHONE.IDX"), "rb") as written:  # phoneidx ran last
        same = written.read() == expected_index(os.path.join(homes[n], "USERS.BBS"))
    checks.add("PHONE.IDX of %d records under Wine is the keys' definition" % n, same,
               "every byte compared with zlib's CRC-32")
    print("Windows under Wine, per everyday record at %d: processor time, minimum of %d interleaved rounds, the 0-record"
          " run taken off: floor %.3f us, phoneidx %.3f us, %.2f x" % (n, reps, f, p, p / f))
    checks.add("Windows under Wine per record <= 1.10 x Win32 floor", p / f <= 1.10,
               "%.2f x: %.3f against %.3f us" % (p / f, p, f))


def dosbox(args, build, data, checks):
    com = os.path.join(args.dos, "PHONEIDX.COM")
    floor = os.path.join(args.dos, "DOSFLOOR.COM")
    if not (shutil.which("dosbox") and os.path.exists(com) and os.path.exists(floor)):
        print("DOS under DOSBox: skipped (needs dosbox and the dos preset's build with its floor)")
        return
    n = args.dos_records
    homes = {count: make_bbs(build, data, "dos-%d" % count, count, dir_string="C:\\") for count in (0, n)}
    for home in homes.values():
        for program in (com, floor):
            shutil.copy(program, home)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")

    def job(count, program):
        conf = os.path.join(data, "dos-%d-%s.conf" % (count, program))
        with open(conf, "w") as f:
            f.write("[sdl]\noutput=surface\n[cpu]\ncore=normal\ncycles=fixed %d\n[dosbox]\nmemsize=4\n"
                    "[autoexec]\nmount c %s\nc:\n%s C:\\ > NUL\nexit\n" % (DOS_CYCLES, homes[count], program))

        def go():
            os.path.exists(os.path.join(homes[count], "PHONE.IDX")) and os.remove(os.path.join(homes[count], "PHONE.IDX"))
            r = run(build, ["--no-tty"], ["dosbox", "-conf", conf, "-noconsole"], env)
            size = os.path.getsize(os.path.join(homes[count], "PHONE.IDX"))
            if size != 4 + 12 * count:
                raise SystemExit("%s under DOSBox wrote %d bytes of PHONE.IDX" % (program, size))
            return r
        return go

    reps = 3
    jobs = []
    for count in (0, n):
        jobs.append(("floor %d" % count, job(count, "DOSFLOOR")))
        jobs.append(("phoneidx %d" % count, job(count, "PHONEIDX")))
    res = rounds(reps, jobs)
    best = {k: min(r["wall"] for r in v) for k, v in res.items()}
    f = (best["floor %d" % n] - best["floor 0"]) / n * 1e6
    p = (best["phoneidx %d" % n] - best["phoneidx 0"]) / n * 1e6
    with open(os.path.join(homes[n], "PHONE.IDX"), "rb") as written:
        index = written.read()
    # phoneidx ran last in every round: the file is its own.
    checks.add("PHONE.IDX of %d records under DOSBox is the keys' definition" % n,
               index == expected_index(os.path.join(homes[n], "USERS.BBS")), "every byte compared with zlib's CRC-32")
    print("DOS under DOSBox (cycles=fixed %d, normal core), per everyday record at %d: wall time, minimum of %d"
          " interleaved rounds, the 0-record run taken off: floor %.1f us, phoneidx %.1f us, %.2f x"
          % (DOS_CYCLES, n, reps, f, p, p / f))
    checks.add("DOS under DOSBox per record <= 1.25 x int 21h floor", p / f <= 1.25,
               "%.2f x: %.1f against %.1f us" % (p / f, p, f))


def quietest_cpu():
    """The processor that was idlest over a moment: every run is kept on it,
    so that the programs compared share one core (processors of a virtual
    machine need not be equally fast) and the others' load moves elsewhere."""
    def sample():
        idle = {}
        with open("/proc/stat") as f:
            for line in f:
                m = re.match(r"^cpu(\d+) (.*)$", line)
                if m:
                    v = [int(x) for x in m.group(2).split()]
                    idle[int(m.group(1))] = v[3] + v[4]
        return idle
    allowed = os.sched_getaffinity(0)
    a = sample()
    subprocess.run(["sleep", "0.5"])
    b = sample()
    return max((c for c in allowed if c in a and c in b), key=lambda c: b[c] - a[c])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--windows", default="build-windows")
    parser.add_argument("--dos", default="build-dos")
    parser.add_argument("--reps", type=int, default=11)
    parser.add_argument("--records", type=int, default=200000)
    parser.add_argument("--dos-records", type=int, default=20000)
    parser.add_argument("--cpu", type=int, help="the processor to run on (default: the idlest)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    args.windows = os.path.abspath(args.windows)
    args.dos = os.path.abspath(args.dos)
    data = os.path.join(build, "bench-data")
    os.makedirs(data, exist_ok=True)
    checks = Checks()
    if args.cpu is None:
        args.cpu = quietest_cpu()
    os.sched_setaffinity(0, {args.cpu})
    print("all runs on processor %d" % args.cpu)
    posix(args, build, data, checks)
    wine(args, build, data, checks)
    dosbox(args, build, data, checks)
    return 1 if checks.report() else 0


if __name__ == "__main__":
    sys.exit(main())
