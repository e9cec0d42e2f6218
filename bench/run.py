#!/usr/bin/env python3
"""Benchmark of phoneidx against the floor of its host.

    python3 bench/run.py [--build build] [--windows build-windows] [--dos build-dos]
                         [--rounds 100] [--records 20000] [--dos-records 20000] [--cpu N]
                         [--keep FILE]

The floor of each host is a small C program in bench/floor/ that makes
exactly the system calls an index run needs and nothing else: CONFIG.PRO
opened, positioned, read and closed, USERS.BBS opened and sized once,
PHONE.IDX created with its signature, then per record one 1016-byte read and
three 4-byte writes (no key computed, no counter drawn).

How the times are taken. The machine may be shared: its speed drifts by
several per cent over minutes, and any one run can be slowed by other work.
So phoneidx and the floor run back to back in every round (which of them
goes first alternates from round to round), every round gives its own ratio
or difference, and a figure is the median of the rounds' values: the drift
cancels within a round, and the few rounds that other work disturbed move a
median little. The runs are short and the rounds many. On a shared virtual
machine this scattered least of the ways tried: a minimum over the rounds,
as this bench took before, scattered several times more (it sets the
luckiest run of one program against the luckiest of the other), and so did
longer runs over fewer rounds.

Beside each figure stands the same figure taken over each quarter of the
rounds in turn (over each round where there are fewer than eight). When all
of them fall on the figure's side of a check's line, the verdict is firm. When one
does not, the rounds are run as many times again and the figure is taken
over all of them; a verdict still not firm then says so. The lines never
move.

- Per record (POSIX): processor time (user and system, from wait4) of a run
  over --records records less the same program's 0-record run of the same
  round, per record, on everyday records and on wild ones (every field at
  full length, bytes from 0x80 up); --rounds rounds. The ratio is each
  round's phoneidx over its floor. The user-space work per record beyond
  the floor is each round's phoneidx less its floor: what phoneidx adds,
  whatever a system call costs here. In a pseudo-terminal: the same, less a
  0-record run in a pseudo-terminal.
  The user-space work is a time, not a ratio, and it moves with the speed
  of the machine, which on a shared virtual machine changes by a third and
  more within minutes, often with no sign of it inside the machine (no
  steal time, no load: its host's other guests), while the ratios hardly
  move.
  So it is read a second time at the speed of the floor's fastest tenth of
  rounds, each round's difference scaled by that floor time over the
  round's own, and its verdict is firm only when both readings agree.
- Whole runs over 0 and 100 records: wall time from fork to exit, in each
  of 10 x --rounds rounds; the ratio of the two programs' tenth percentiles,
  not a median: a run of a millisecond is mostly what else the machine did
  meanwhile, and in trials the medians grew with the machine's load far
  more than the tenth percentiles, each program's least disturbed runs.
- Terminal: 200000 records with no terminal, in a pseudo-terminal read at
  9600 baud and in one read at full speed, in each of --rounds / 7 rounds;
  the cost of 9600 baud is each round's wall time at 9600 baud over its wall
  time with no terminal. The bound on the output holds for every run in a
  terminal.
- Windows under Wine: processor time per record, as on POSIX, --rounds
  rounds.
- dups (phoneidx-query): wall time of `dups` as a table over 100,000
  everyday records on POSIX (a third of them share one number, the rest
  their own: one group of 33,334), the median of --rounds / 10 runs; and
  PHONEQRY.COM's under DOSBox at the fixed cycles below, over 2,000 and
  20,000 records (the large group is then larger than PHONEQRY's table of
  keys, and its keys take several passes), less a DOSBox run of
  `PHONEQRY --version`, the median of 3 runs each. The groups are compared
  with a table of every number made here.
- DOS under DOSBox: wall time per record at fixed cycles (with cycles=max it
  idles on this work and its times mean nothing; at fixed cycles it runs a
  set number of cycles a millisecond), --rounds / 20 rounds. The median of
  the 0-record runs over all rounds is taken off, not each round's own:
  DOSBox's start is the host's work and scatters, while the records' time
  is set by the cycles.
- Counts, the same in every run: system calls per record (strace), PHONE.IDX
  bytes against the key definition (zlib's CRC-32, not inverted at the end),
  heap allocations (valgrind, on a dynamically linked copy of phoneidx) and
  peak resident size (with address-space randomisation off, which otherwise
  moves it by a few hundred KiB from run to run).

All runs are kept on one processor, the idlest when the bench starts (or
--cpu N); after each timed part the bench says how busy the machine was
meanwhile. Hosts whose build or tools are missing are skipped and said so.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import zlib

RECORD = 1016
DOS_CYCLES = 20000
LONG_RUN = 200000  # records: a run of about a second, for the terminal and the memory


def run(build, mode, argv, env=None, wrap=()):
    """Runs through the small C runner, so that times and the peak resident
    size are the program's own; returns a dict."""
    cmd = list(wrap) + [os.path.join(build, "bench", "bench_pty_run")] + mode + argv
    out = subprocess.run(cmd, check=True, capture_output=True, text=True, env=env).stdout.split()
    return {"bytes": int(out[0]), "wall": float(out[1]), "rss": int(out[2]), "status": int(out[3]),
            "cpu": float(out[4])}


def plain(build, argv, env=None, wrap=()):
    r = run(build, ["--no-tty"], argv, env, wrap)
    if r["status"] != 0:
        raise SystemExit("failed (status %d): %s" % (r["status"], " ".join(argv)))
    return r


RERUN = []  # Wine runs that failed and were run again, as "status N"


def under_wine(build, argv, env):
    """A run under Wine, run once more if it fails: on a loaded machine about
    one Wine start in 2,000 here ended at once with status 1 and nothing on
    its error output, the floor's as well as phoneidx's (which never exits
    with 1 itself). A second failure ends the bench; the failed run's times
    are never used, and the section says how many were run again."""
    r = run(build, ["--no-tty"], argv, env)
    if r["status"] != 0:
        RERUN.append("status %d" % r["status"])
        r = plain(build, argv, env)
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
        os.sync()  # written out now rather than while runs are timed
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


def index_is_keys(home):
    with open(os.path.join(home, "PHONE.IDX"), "rb") as f:
        return f.read() == expected_index(os.path.join(home, "USERS.BBS"))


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


def low(values):
    """The tenth percentile (interpolated)."""
    v = sorted(values)
    at = 0.1 * (len(v) - 1)
    i = int(at)
    return v[i] + (v[min(i + 1, len(v) - 1)] - v[i]) * (at - i)


class Figure:
    """A timed figure: an estimate over the rounds (by default the median of
    the rounds' own values), and the same estimate over each quarter of the
    rounds in turn (over each round where there are fewer than eight), which
    shows how far it moves along the bench."""

    def __init__(self, values, estimate=statistics.median, name="median", also=None):
        self.values = values
        self.name = name
        self.value = estimate(values)
        self.also = also or {}  # other readings of the figure, {what: value}, that a firm verdict agrees with
        n = len(values)
        if n >= 8:
            self.parts_name = "quarters"
            self.parts = [estimate(values[i * n // 4:(i + 1) * n // 4]) for i in range(4)]
        else:
            self.parts_name = "rounds"
            self.parts = [estimate([v]) for v in values]

    def firm(self, line):
        """Every part and every other reading falls on the figure's side of
        the line."""
        return all((v <= line) == (self.value <= line) for v in self.parts + list(self.also.values()))

    def range(self, form):
        return "%s..%s" % (form % min(self.parts), form % max(self.parts))

    def spread(self, form):
        return "%s %s" % (self.parts_name, self.range(form))

    def how(self, form, unit, line):
        also = "".join("; %s %s" % (what, form % v) for what, v in self.also.items())
        firm = "firm" if self.firm(line) else "NOT FIRM: its %s%s fall on both sides of the line" % (
            self.parts_name, " and readings" if self.also else "")
        return "%s%s, %s of %d rounds; %s%s: %s" % (form % self.value, unit, self.name, len(self.values),
                                                   self.spread(form), also, firm)


class Checks:
    def __init__(self):
        self.items = []

    def add(self, what, ok, how):
        self.items.append((what, ok, how))

    def figure(self, what, figure, line, unit, form="%.3f"):
        self.add(what, figure.value <= line, figure.how(form, unit, line))

    def report(self):
        failed = 0
        for what, ok, how in self.items:
            print("%s  %s  [%s]" % ("ok  " if ok else "MISS", what, how))
            failed += not ok
        return failed


def rounds(count, jobs, results=None):
    """Runs every job once per round, in turn, the order reversed in every
    other round so that neither of a pair always goes first; adds each job's
    results to results."""
    if results is None:
        results = {name: [] for name, _ in jobs}
    done = len(results[jobs[0][0]])
    for k in range(done, done + count):
        for name, job in (jobs if k % 2 == 0 else jobs[::-1]):
            results[name].append(job())
    return results


KEPT = {}  # every timed run's measurements by section, for --keep


def measured(section, count, jobs, figures_of, lines):
    """count rounds of the jobs, and as many again once if a figure is not
    firm against its line. figures_of makes {name: Figure} of the results;
    lines gives the line of each figure that a check holds to one."""
    before = (ticks(), os.times())
    results = rounds(count, jobs)
    figures = figures_of(results)
    unsure = [name for name, line in lines.items() if not figures[name].firm(line)]
    if unsure:
        print("    (%s not firm after %d rounds: %d rounds more)" % (", ".join(unsure), count, count))
        results = rounds(count, jobs, results)
        figures = figures_of(results)
    print("    meanwhile: %s" % load_since(before))
    KEPT[section] = results
    return results, figures


def per_record(args, build, data, checks):
    phoneidx = os.path.join(build, "phoneidx")
    floor = os.path.join(build, "bench", "bench_floor")
    n = args.records
    homes = {"everyday": make_bbs(build, data, "everyday-%d" % n, n),
             "wild": make_bbs(build, data, "wild-%d" % n, n, wild=True)}
    zero = make_bbs(build, data, "everyday-0", 0)
    for home in homes.values():  # into the page cache
        subprocess.run([os.path.join(build, "bench", "bench_seq_read"), os.path.join(home, "USERS.BBS")], check=True)

    print("POSIX, per record: processor time (user + system) of a run over %d records less the same program's"
          " 0-record run, floor and phoneidx back to back in each round; medians of the rounds' own values" % n)
    jobs = [("floor 0", lambda: plain(build, [floor, zero])), ("phoneidx 0", lambda: plain(build, [phoneidx, zero])),
            ("pty 0", lambda: run(build, [], [phoneidx, zero]))]
    for kind, home in homes.items():
        jobs.append(("floor " + kind, lambda h=home: plain(build, [floor, h])))
        jobs.append(("phoneidx " + kind, lambda h=home: plain(build, [phoneidx, h])))
    jobs.append(("pty everyday", lambda: run(build, [], [phoneidx, homes["everyday"]])))

    def figures_of(res):
        def per(name, zero_name):  # us per record in each round
            return [(a["cpu"] - b["cpu"]) / n * 1e6 for a, b in zip(res[name], res[zero_name])]
        figures = {}
        for kind in homes:
            f, p = per("floor " + kind, "floor 0"), per("phoneidx " + kind, "phoneidx 0")
            ratios = [b / a for a, b in zip(f, p)]
            # Each round's difference at the speed of the floor's fastest
            # tenth: d * fast / f = (ratio - 1) * fast, so its median is this.
            fast = low(f)
            at_fast = {"at the floor's fastest tenth (%.3f us/rec)" % fast: (statistics.median(ratios) - 1) * fast}
            figures.update({"floor " + kind: Figure(f), "phoneidx " + kind: Figure(p),
                            "ratio " + kind: Figure(ratios),
                            "beyond " + kind: Figure([b - a for a, b in zip(f, p)], also=at_fast)})
        f, t = per("floor everyday", "floor 0"), per("pty everyday", "pty 0")
        figures["terminal"] = Figure([b / a for a, b in zip(f, t)])
        return figures
    lines = {"ratio everyday": 1.10, "ratio wild": 1.25, "beyond everyday": 0.15, "terminal": 1.20}
    _, fig = measured("per record", args.rounds, jobs, figures_of, lines)
    print("    records    floor us/rec  phoneidx us/rec  ratio (%s)          beyond the floor us/rec (%s)"
          % (fig["ratio everyday"].parts_name, fig["beyond everyday"].parts_name))
    for kind in homes:
        print("    %-9s  %12.3f  %15.3f  %5.3f (%s)  %6.3f (%s)" % (
            kind, fig["floor " + kind].value, fig["phoneidx " + kind].value, fig["ratio " + kind].value,
            fig["ratio " + kind].range("%.3f"), fig["beyond " + kind].value, fig["beyond " + kind].range("%.3f")))
    print("    beyond the floor at the speed of the floor's fastest tenth: %s" % ", ".join(
        "%.3f us %s" % (list(fig["beyond " + kind].also.values())[0], kind) for kind in homes))
    print("    in a pseudo-terminal (its 0-record run there taken off): %.3f x floor (%s)"
          % (fig["terminal"].value, fig["terminal"].spread("%.3f")))
    checks.figure("per everyday record <= 1.10 x floor", fig["ratio everyday"], 1.10, " x")
    checks.figure("per wild record <= 1.25 x floor", fig["ratio wild"], 1.25, " x")
    checks.figure("user-space work per everyday record beyond the floor <= 0.15 us", fig["beyond everyday"], 0.15,
                  " us")
    checks.figure("per everyday record in a terminal <= 1.20 x floor", fig["terminal"], 1.20, " x")


def whole_runs(args, build, data, checks):
    phoneidx = os.path.join(build, "phoneidx")
    floor = os.path.join(build, "bench", "bench_floor")
    homes = {0: make_bbs(build, data, "everyday-0", 0), 100: make_bbs(build, data, "everyday-100", 100)}
    count = 10 * args.rounds
    print("POSIX, whole runs: wall time from fork to exit, floor and phoneidx back to back in each round;"
          " each program's tenth percentile over the rounds")
    jobs = []
    for c, home in homes.items():
        jobs.append(("floor %d" % c, lambda h=home: plain(build, [floor, h])))
        jobs.append(("phoneidx %d" % c, lambda h=home: plain(build, [phoneidx, h])))

    def low_ratio(pairs):
        return low(p for _, p in pairs) / low(f for f, _ in pairs)

    def figures_of(res):
        figures = {}
        for c in homes:
            f, p = [r["wall"] for r in res["floor %d" % c]], [r["wall"] for r in res["phoneidx %d" % c]]
            figures.update({"floor %d" % c: Figure(f, low), "phoneidx %d" % c: Figure(p, low),
                            "ratio %d" % c: Figure(list(zip(f, p)), low_ratio, "tenth percentiles' ratio")})
        return figures
    _, fig = measured("whole runs", count, jobs, figures_of, {"ratio 0": 1.25, "ratio 100": 1.25})
    for c in homes:
        ratio = fig["ratio %d" % c]
        print("    %3d records: floor %.3f ms, phoneidx %.3f ms, %.3f x (%s)" % (
            c, fig["floor %d" % c].value * 1e3, fig["phoneidx %d" % c].value * 1e3, ratio.value,
            ratio.spread("%.3f")))
        checks.figure("whole run over %d records <= 1.25 x floor" % c, ratio, 1.25, " x")


def terminal(args, build, data, checks):
    phoneidx = os.path.join(build, "phoneidx")
    home = make_bbs(build, data, "everyday-%d" % LONG_RUN, LONG_RUN)
    zero = make_bbs(build, data, "everyday-0", 0)
    subprocess.run([os.path.join(build, "bench", "bench_seq_read"), os.path.join(home, "USERS.BBS")], check=True)
    count = max(3, args.rounds // 7)
    print("POSIX, terminal, %d records: wall time with no terminal, at 9600 baud and at full speed in each round"
          % LONG_RUN)
    # A slow remote terminal must not hold the run up: the counter is drawn
    # only as often as the line can carry it.
    jobs = [("none", lambda: plain(build, [phoneidx, home])),
            ("9600", lambda: run(build, ["--baud", "9600"], [phoneidx, home])),
            ("fast", lambda: run(build, [], [phoneidx, home]))]

    def figures_of(res):
        return {"9600": Figure([s["wall"] / q["wall"] for q, s in zip(res["none"], res["9600"])])}
    res, fig = measured("terminal", count, jobs, figures_of, {"9600": 1.20})
    slow = fig["9600"]
    print("    9600 baud: %.3f s against %.3f s with no terminal, %.3f x (%s)" % (
        statistics.median(r["wall"] for r in res["9600"]), statistics.median(r["wall"] for r in res["none"]),
        slow.value, slow.spread("%.3f")))
    checks.figure("a 9600-baud terminal costs <= 1.20 x no terminal", slow, 1.20, " x")

    dialogue = min(run(build, [], [phoneidx, zero])["bytes"] for _ in range(3))
    in_terminal = res["9600"] + res["fast"]
    # A redraw: "\r", a move to column 17, i/N.
    rates = [((r["bytes"] - dialogue) / 30.0 - 2) / r["wall"] for r in in_terminal]
    checks.add("terminal output bounded by ~30 refreshes/s", all(rate <= 32 for rate in rates),
               "every one of %d runs in a terminal; at most %.1f redraws/s beyond the dialogue's %d bytes"
               % (len(rates), max(rates), dialogue))


def counts(args, build, data, checks):
    phoneidx = os.path.join(build, "phoneidx")
    n = LONG_RUN
    homes = {"everyday": make_bbs(build, data, "everyday-%d" % n, n),
             "wild": make_bbs(build, data, "wild-%d" % n, n, wild=True)}
    for kind, home in homes.items():
        plain(build, [phoneidx, home])
        checks.add("PHONE.IDX of %d %s records is the keys' definition" % (n, kind), index_is_keys(home),
                   "every byte compared with zlib's CRC-32")

    print("POSIX, counts (the same in every run)")
    zero = make_bbs(build, data, "everyday-0", 0)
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
        # Once first, as above: creating PHONE.IDX takes an allocation more
        # than emptying it, and a folder new to this bench has none yet.
        plain(build, [dynamic, ten]), plain(build, [dynamic, ten_thousand])
        a, b = heap_allocs([dynamic, ten]), heap_allocs([dynamic, ten_thousand])
        print("    heap allocations: %s for 10 records, %s for 10,000" % (a, b))
        checks.add("heap allocations the same for 10 and 10,000 records", a is not None and a == b,
                   "valgrind on the dynamically linked copy, PHONE.IDX there before")
    else:
        print("    (no valgrind: heap allocations not counted)")

    if shutil.which("setarch"):
        def peak(home):  # KiB; the same in every run with the addresses fixed
            return max(plain(build, [phoneidx, home], wrap=["setarch", "-R"])["rss"] for _ in range(2))
        small = peak(make_bbs(build, data, "everyday-100", 100))
        big = max(peak(home) for home in homes.values())
        print("    peak resident size: %d KiB at 100 records, %d KiB at %d (address randomisation off)"
              % (small, big, n))
        checks.add("peak resident size the same (within 64 KiB) at 100 and %d records" % n, big - small <= 64,
                   "%+d KiB, largest of 2 runs each, address randomisation off" % (big - small))
    else:
        print("    (no setarch: peak resident size not compared)")


def wine(args, build, data, checks):
    exe = os.path.join(args.windows, "phoneidx.exe")
    floor = os.path.join(args.windows, "bench", "bench_win32_floor.exe")
    if not (shutil.which("wine") and os.path.exists(exe) and os.path.exists(floor)):
        print("Windows under Wine: skipped (needs wine and the windows preset's build with its floor)")
        return
    env = dict(os.environ, WINEDEBUG="-all")
    env.setdefault("HOME", os.path.join(data, "home"))  # Wine keeps its prefix under HOME
    n = args.records
    # The builds are x86-64. With wine32 installed too, Debian's `wine` is the
    # 32-bit loader, which hands such a program to a new process that it does
    # not wait for: no processor time of the program would reach wait4.
    debian_wine64 = "/usr/lib/wine/wine64"
    loader = shutil.which("wine64") or (debian_wine64 if os.path.exists(debian_wine64) else "wine")

    def win_dir(folder):
        return "Z:" + os.path.abspath(folder).replace("/", "\\") + "\\"

    homes = {}
    for count in (0, n):
        folder = os.path.join(data, "wine-%d" % count)
        homes[count] = make_bbs(build, data, "wine-%d" % count, count, dir_string=win_dir(folder))
    prefix = env.get("WINEPREFIX") or os.path.join(env["HOME"], ".wine")
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        # A new prefix is finished only once its first server has gone; runs
        # before that would time its making.
        subprocess.run(["wine", "wineboot", "--init"], env=env, check=False, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=env, check=False)
    subprocess.run(["wineserver", "-p", "120"], env=env, check=False)  # one server for all runs
    under_wine(build, [loader, floor, win_dir(homes[0])], env)  # the server up
    written = {}

    def phoneidx_run(count):
        r = under_wine(build, [loader, exe, win_dir(homes[count])], env)
        with open(os.path.join(homes[count], "PHONE.IDX"), "rb") as f:
            written[count] = f.read()
        return r

    print("Windows under Wine, per everyday record: processor time of a run over %d records less the same"
          " program's 0-record run, floor and phoneidx back to back in each round; medians of the rounds' own"
          " values" % n)
    jobs = []
    for count in (0, n):
        jobs.append(("floor %d" % count, lambda c=count: under_wine(build, [loader, floor, win_dir(homes[c])], env)))
        jobs.append(("phoneidx %d" % count, lambda c=count: phoneidx_run(c)))

    # Processor time: the file calls are made in the program's own process
    # (the server started above only hands out the handles).
    def figures_of(res):
        def per(who):
            return [(a["cpu"] - b["cpu"]) / n * 1e6 for a, b in zip(res["%s %d" % (who, n)], res["%s 0" % who])]
        f, p = per("floor"), per("phoneidx")
        return {"floor": Figure(f), "phoneidx": Figure(p), "ratio": Figure([b / a for a, b in zip(f, p)])}
    _, fig = measured("wine", args.rounds, jobs, figures_of, {"ratio": 1.10})
    checks.add("PHONE.IDX of %d records under Wine is the keys' definition" % n,
               written[n] == expected_index(os.path.join(homes[n], "USERS.BBS")),
               "every byte compared with zlib's CRC-32")
    if RERUN:
        print("    (%d Wine runs ended at once, %s, and were run again)" % (len(RERUN), ", ".join(RERUN)))
    print("    floor %.3f us, phoneidx %.3f us, %.3f x (%s)" % (
        fig["floor"].value, fig["phoneidx"].value, fig["ratio"].value, fig["ratio"].spread("%.3f")))
    checks.figure("Windows under Wine per record <= 1.10 x Win32 floor", fig["ratio"], 1.10, " x")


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
    written = {}

    def job(count, program):
        conf = os.path.join(data, "dos-%d-%s.conf" % (count, program))
        with open(conf, "w") as f:
            f.write("[sdl]\noutput=surface\n[cpu]\ncore=normal\ncycles=fixed %d\n[dosbox]\nmemsize=4\n"
                    "[autoexec]\nmount c %s\nc:\n%s C:\\ > NUL\nexit\n" % (DOS_CYCLES, homes[count], program))
        index = os.path.join(homes[count], "PHONE.IDX")

        def go():
            os.path.exists(index) and os.remove(index)
            r = run(build, ["--no-tty"], ["dosbox", "-conf", conf, "-noconsole"], env)
            with open(index, "rb") as f:
                index_bytes = written[program, count] = f.read()
            if len(index_bytes) != 4 + 12 * count:
                raise SystemExit("%s under DOSBox wrote %d bytes of PHONE.IDX" % (program, len(index_bytes)))
            return r
        return go

    count = max(3, args.rounds // 20)
    print("DOS under DOSBox (cycles=fixed %d, normal core), per everyday record: wall time of a run over %d records"
          " less the median of the same program's 0-record runs, floor and phoneidx back to back in each round;"
          " medians of the rounds' own values" % (DOS_CYCLES, n))
    jobs = []
    for c in (0, n):
        jobs.append(("floor %d" % c, job(c, "DOSFLOOR")))
        jobs.append(("phoneidx %d" % c, job(c, "PHONEIDX")))

    def figures_of(res):
        def per(who):
            start = statistics.median(r["wall"] for r in res["%s 0" % who])
            return [(r["wall"] - start) / n * 1e6 for r in res["%s %d" % (who, n)]]
        f, p = per("floor"), per("phoneidx")
        return {"floor": Figure(f), "phoneidx": Figure(p), "ratio": Figure([b / a for a, b in zip(f, p)])}
    _, fig = measured("dosbox", count, jobs, figures_of, {"ratio": 1.25})
    checks.add("PHONE.IDX of %d records under DOSBox is the keys' definition" % n,
               written["PHONEIDX", n] == expected_index(os.path.join(homes[n], "USERS.BBS")),
               "every byte compared with zlib's CRC-32")
    print("    floor %.1f us, phoneidx %.1f us, %.3f x (%s)" % (
        fig["floor"].value, fig["phoneidx"].value, fig["ratio"].value, fig["ratio"].spread("%.3f")))
    checks.figure("DOS under DOSBox per record <= 1.25 x int 21h floor", fig["ratio"], 1.25, " x")


def expected_dups(users_path):
    """dups' groups as "number,record" lines, from a table of every number:
    largest group first, then by number, members in record order."""
    groups = {}
    with open(users_path, "rb") as f:
        k = 0
        while True:
            rec = f.read(RECORD)
            if len(rec) < RECORD:
                break
            seen = set()
            for off in (387, 403):
                digits = bytes(b for b in rec[off + 1:off + 1 + rec[off]] if 0x30 <= b <= 0x39)
                if digits and digits not in seen:
                    seen.add(digits)
                    groups.setdefault(digits, []).append((k, rec))
            k += 1
    rows = ["number,record"]
    shared = sorted((g for g in groups.items() if len(g[1]) >= 2), key=lambda g: (-len(g[1]), g[0]))
    for digits, members in shared:
        rows += ["%s,%d" % (digits.decode(), k + 1) for k, rec in members]
    return rows


def dups_groups(csv):
    """The "number,record" of each line of dups' CSV."""
    return [",".join(line.split(",")[:2]) for line in csv.replace("\r\n", "\n").splitlines()]


def dups(args, build, data, checks):
    n = 100000
    home = make_bbs(build, data, "dups-%d" % n, n)
    with open(os.path.join(home, "PHONE.IDX"), "wb") as f:
        f.write(expected_index(os.path.join(home, "USERS.BBS")))
    query = os.path.join(build, "phoneidx-query")
    csv = subprocess.run([query, "--csv", "dups", home], check=True, capture_output=True).stdout.decode("latin1")
    checks.add("dups of %d records is every number's own table" % n,
               dups_groups(csv) == expected_dups(os.path.join(home, "USERS.BBS")), "numbers and records compared")
    walls = [plain(build, [query, "dups", home])["wall"] for _ in range(max(3, args.rounds // 10))]
    fig = Figure(walls)
    print("dups over %d records (POSIX, a table): %.3f s (%s)" % (n, fig.value, fig.spread("%.3f")))
    checks.figure("dups over %d records on POSIX <= 1 s" % n, fig, 1.0, " s")

    com = os.path.join(args.dos, "PHONEQRY.COM")
    if not (shutil.which("dosbox") and os.path.exists(com)):
        print("dups under DOSBox: skipped (needs dosbox and the dos preset's build)")
        return
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    for count in (2000, 20000):
        folder = make_bbs(build, data, "dos-%d" % count, count, dir_string="C:\\")
        shutil.copy(com, folder)
        with open(os.path.join(folder, "PHONE.IDX"), "wb") as f:
            f.write(expected_index(os.path.join(folder, "USERS.BBS")))

        def wall(command):
            conf = os.path.join(data, "dos-dups-%d.conf" % count)
            with open(conf, "w") as f:
                f.write("[sdl]\noutput=surface\n[cpu]\ncore=normal\ncycles=fixed %d\n[dosbox]\nmemsize=4\n"
                        "[autoexec]\nmount c %s\nc:\nPHONEQRY %s > OUT.TXT\nexit\n" % (DOS_CYCLES, folder, command))
            return run(build, ["--no-tty"], ["dosbox", "-conf", conf, "-noconsole"], env)["wall"]
        start = statistics.median(wall("--version") for _ in range(3))
        times = [wall("--csv dups C:\\") - start for _ in range(3)]
        with open(os.path.join(folder, "OUT.TXT"), "rb") as f:
            out = f.read().decode("latin1")
        checks.add("PHONEQRY dups of %d records under DOSBox is every number's own table" % count,
                   dups_groups(out) == expected_dups(os.path.join(folder, "USERS.BBS")),
                   "numbers and records compared")
        print("dups over %d records under DOSBox (cycles=fixed %d): %.2f s (runs %s)" % (
            count, DOS_CYCLES, statistics.median(times), ", ".join("%.2f" % t for t in times)))


def ticks():
    """Clock ticks of each processor so far, from /proc/stat: (busy, all)."""
    out = {}
    with open("/proc/stat") as f:
        for line in f:
            m = re.match(r"^cpu(\d+) (.*)$", line)
            if m:
                v = [int(x) for x in m.group(2).split()[:8]]  # to steal time; guest time is in user time
                out[int(m.group(1))] = (sum(v) - v[3] - v[4], sum(v))
    return out


def quietest_cpu():
    """The processor that was idlest over a moment: every run is kept on it,
    so that the programs compared share one core (processors of a virtual
    machine need not be equally fast) and the others' load moves elsewhere."""
    allowed = os.sched_getaffinity(0)
    a = ticks()
    subprocess.run(["sleep", "0.5"])
    b = ticks()
    return min((c for c in allowed if c in a and c in b), key=lambda c: b[c][0] - a[c][0])


def load_since(before):
    """How busy the machine was since before = (ticks(), os.times()): the
    other processors, and the work on this one that was not the bench's nor
    that of a run it waited for (a Wine server's is such work)."""
    then, then_own = before
    now, own = ticks(), os.times()
    cpu, = os.sched_getaffinity(0)
    others = [c for c in now if c != cpu and c in then]
    busy = sum(now[c][0] - then[c][0] for c in others) / max(1, sum(now[c][1] - then[c][1] for c in others))
    ours = sum(own[:4]) - sum(then_own[:4])  # seconds, the bench and the runs it waited for
    tick = os.sysconf("SC_CLK_TCK")
    here = (now[cpu][0] - then[cpu][0]) / tick - ours
    span = max(1e-9, (now[cpu][1] - then[cpu][1]) / tick)
    return "the other processors %.0f%% busy, other work %.0f%% of processor %d" % (
        100 * busy, max(0.0, 100 * here / span), cpu)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--windows", default="build-windows")
    parser.add_argument("--dos", default="build-dos")
    parser.add_argument("--rounds", type=int, default=100, help="rounds per record (others scale with it)")
    parser.add_argument("--records", type=int, default=20000, help="records of a timed run per record")
    parser.add_argument("--dos-records", type=int, default=20000)
    parser.add_argument("--cpu", type=int, help="the processor to run on (default: the idlest)")
    parser.add_argument("--keep", help="a file to write every timed run's measurements to (JSON)")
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
    counts(args, build, data, checks)
    per_record(args, build, data, checks)
    whole_runs(args, build, data, checks)
    terminal(args, build, data, checks)
    wine(args, build, data, checks)
    dosbox(args, build, data, checks)
    dups(args, build, data, checks)
    if args.keep:
        with open(args.keep, "w") as f:
            json.dump(KEPT, f)
    return 1 if checks.report() else 0


if __name__ == "__main__":
    sys.exit(main())
