"""Times peoffset-cli, pefile (fast_load=True), LIEF (through lief_o2a, a small C++ program) and pev's
ofs2rva converting 1, 1,000 and 100,000 raw offsets to addresses on a small DLL, a 20 MiB DLL and a 2 GiB
file with a valid header, and prints the figures, their ratios and whether the aims hold. Each tool runs
as a user would run it: peoffset-cli, the pefile script and lief_o2a once for the whole list (offsets
in a file on standard input, as a shell's "< FILE" gives them), ofs2rva once per value; and each one's
output goes through a pipe into a reader that takes every line, as a user's script does. Wall-clock
times include process start; the best of several runs, taken in turn, is kept for the short ones.
peoffset-cli --lines runs on the same offsets as YARA prints them and on the bare offsets; --structure,
--exports and both run on the same offsets as plain answers; then ten million values, for time and peak
memory."""

import os
import random
import shutil
import subprocess
import sys
import time

import pefile

WINE_DLLS = "/usr/lib/i386-linux-gnu/wine/i386-windows"
COUNTS = (1, 1000, 100000)
REPEATS = 7  # runs of each measurement under a second; the best is kept
LOOKUP_REPEATS = 21  # runs of the lookups' measurement: CPU times of a few ms need a median of many
SEED = 20261222
# A line of YARA's match list (yara -s) without its offset.
YARA_REST = ":$title: N\\x00o\\x00t\\x00e\\x00p\\x00a\\x00d\\x00"
MANY = (1000000, 10000000)  # the values of the memory runs

PEFILE_SCRIPT = r"""
import sys, pefile
pe = pefile.PE(sys.argv[1], fast_load=True)
base = pe.OPTIONAL_HEADER.ImageBase
out = []
for text in sys.stdin.read().split():
    rva = pe.get_rva_from_offset(int(text, 16))
    out.append("%s %08X" % (text, base + rva) if rva is not None else "%s: none" % text)
sys.stdout.write("\n".join(out) + "\n")
"""


def make_files(work):
    small = os.path.join(WINE_DLLS, "version.dll")
    large = os.path.join(WINE_DLLS, "wined3d.dll")
    huge = os.path.join(work, "huge-2GiB.dll")
    # The small DLL's bytes, then a sparse tail up to 2 GiB: a valid header on a file of 2 GiB.
    shutil.copyfile(small, huge)
    os.truncate(huge, 2 << 30)
    return [("small DLL", small), ("20 MiB DLL", large), ("2 GiB file", huge)]


def offsets_for(path, count):
    """count offsets drawn from the raw ranges of the file's sections, the same for every tool."""
    pe = pefile.PE(path, fast_load=True)
    ranges = [(s.PointerToRawData, s.SizeOfRawData) for s in pe.sections if s.SizeOfRawData > 0]
    rng = random.Random(SEED)
    picks = []
    for _ in range(count):
        start, size = rng.choice(ranges)
        picks.append("0x%x" % (start + rng.randrange(size)))
    return picks


def read_through_pipe(command, stdin_path):
    """Runs command with the file at stdin_path as its standard input (as a shell's "< FILE" gives it)
    and reads its output from a pipe, line by line, as a script reads a tool's answers; gives the
    number of lines read, and the command's own CPU time (user + system) in seconds."""
    with open(stdin_path, "rb") as stdin:
        process = subprocess.Popen(command, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        lines = sum(1 for _ in process.stdout)
        process.stdout.close()
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
    return lines, usage.ru_utime + usage.ru_stime


def timed_together(commands, repeats=REPEATS, cpu=None):
    """The best time of each (command, input path, expected lines), the runs taken in turn, so that a
    change in the machine's load falls on every command alike; a command stops repeating once a run
    takes more than a second. With cpu a list, it gets each command's median CPU time too."""
    best = [None] * len(commands)
    used = [[] for _ in commands]
    for _ in range(repeats):
        for i, (command, stdin_path, expected_lines) in enumerate(commands):
            if best[i] is not None and best[i] > 1.0:
                continue
            started = time.perf_counter()
            lines, seconds = read_through_pipe(command, stdin_path)
            elapsed = time.perf_counter() - started
            if lines != expected_lines:
                sys.exit("%s gave %d lines for %d values" % (command[0], lines, expected_lines))
            best[i] = elapsed if best[i] is None else min(best[i], elapsed)
            used[i].append(seconds)
    if cpu is not None:
        cpu.extend(sorted(u)[len(u) // 2] for u in used)
    return best


def write_input(work, name, text):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def time_ofs2rva(path, values_path):
    # xargs starts one ofs2rva per value without a shell in between.
    started = time.perf_counter()
    read_through_pipe(["xargs", "-n", "1", "-I", "{}", "ofs2rva", "{}", path], values_path)
    return time.perf_counter() - started


def answers(command, offsets):
    out = subprocess.run(command, input="\n".join(offsets) + "\n", capture_output=True, text=True).stdout
    return [line.split()[:2] for line in out.splitlines()]


def agree(cli, lief, path, offsets):
    """How many of the offsets pefile and LIEF map to the same address as peoffset-cli."""
    ours = answers([cli, path, "o2a"], offsets)
    theirs = answers([sys.executable, "-c", PEFILE_SCRIPT, path], offsets)
    liefs = answers([lief, path], offsets)
    return (sum(1 for x, y in zip(ours, theirs) if x == y), sum(1 for x, y in zip(ours, liefs) if x == y))


def peak_run(command_line):
    """Runs a shell pipeline whose one timed program is marked {time}; gives its seconds and peak
    resident size in MiB, as GNU time measures them (its line is the last on standard error)."""
    marked = command_line.replace("{time}", "/usr/bin/time -f '%e %M'")
    result = subprocess.run(["bash", "-c", marked], capture_output=True, text=True)
    seconds, kib = result.stderr.split()[-2:]
    return float(seconds), int(kib) / 1024


def fmt(seconds):
    if seconds is None:
        return "-"
    return "%.0f ms" % (seconds * 1000) if seconds < 10 else "%.1f s" % seconds


def ratio(a, b):
    return "-" if a is None or b is None else "%.1f" % (a / b)


def main():
    cli, lief, work = sys.argv[1], sys.argv[2], sys.argv[3]
    quick = "--quick" in sys.argv[4:]
    files = make_files(work)
    print("machine: %d cores, %s" % (os.cpu_count(), cpu_model()))
    print("peoffset-cli: %s" % cli)
    print()
    print("| file | values | peoffset-cli | --lines (YARA) | pefile | LIEF | ofs2rva | pefile / cli "
          "| LIEF / cli | ofs2rva / cli |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    times = {}
    for label, path in files:
        for count in COUNTS:
            offsets = offsets_for(path, count)
            text = write_input(work, "values.txt", "\n".join(offsets) + "\n")
            yara = write_input(work, "yara.txt", "".join(o + YARA_REST + "\n" for o in offsets))
            ours, lines, bare, theirs, liefs = timed_together([
                ([cli, path, "o2a"], text, count),
                ([cli, "--lines", path, "o2a"], yara, count),
                ([cli, "--lines", path, "o2a"], text, count),
                ([sys.executable, "-c", PEFILE_SCRIPT, path], text, count),
                ([lief, path], text, count),
            ])
            pev = None if quick and count > 1000 else time_ofs2rva(path, text)
            times[(label, count)] = (ours, lines, theirs, liefs, bare)
            print("| %s | %d | %s | %s | %s | %s | %s | %s | %s | %s |" % (
                label, count, fmt(ours), fmt(lines), fmt(theirs), fmt(liefs), fmt(pev), ratio(theirs, ours),
                ratio(liefs, ours), ratio(pev, ours)), flush=True)
    print()
    top = COUNTS[-1]
    for label, _ in files:
        ours, lines, theirs, liefs, bare = times[(label, top)]
        print("%s at %d values: pefile / cli %.1f (aim: at least 10), LIEF / cli %.1f (aim: above 1), "
              "--lines / plain %.2f on the same values, %.2f on YARA's lines (aim: at most 1.5)" %
              (label, top, theirs / ours, liefs / ours, bare / ours, lines / ours))
    for label, path in files:
        text = write_input(work, "values.txt", "\n".join(offsets_for(path, top)) + "\n")
        # The cost of a lookup is the companion's own CPU time: the wall time also holds the reader's
        # work on the longer lines, which at 100,000 values takes about as long as the companion's.
        cpu = []
        plain, structure, exports, both = timed_together([
            ([cli, path, "o2a"], text, top),
            ([cli, "--structure", path, "o2a"], text, top),
            ([cli, "--exports", path, "o2a"], text, top),
            ([cli, "--structure", "--exports", path, "o2a"], text, top),
        ], LOOKUP_REPEATS, cpu)
        print("%s at %d values, CPU time (median of %d): --structure / plain %.2f, --exports / plain %.2f "
              "(aim: at most 1.3), both / plain %.2f; wall time (best): %.2f, %.2f, %.2f" %
              (label, top, LOOKUP_REPEATS, cpu[1] / cpu[0], cpu[2] / cpu[0], cpu[3] / cpu[0], structure / plain,
               exports / plain, both / plain))
    for count in COUNTS:
        size_ratio = times[("2 GiB file", count)][0] / times[("small DLL", count)][0]
        print("peoffset-cli, 2 GiB file / small DLL at %d values: %.2f (aim: at most 1.5)" % (count, size_ratio))
    small = files[0][1]
    for count in MANY:
        plain = peak_run("yes 0x1a2b | head -n %d | {time} %s %s o2a | cat >/dev/null" % (count, cli, small))
        yara = peak_run("yes '0x1a2b%s' | head -n %d | {time} %s --lines %s o2a | cat >/dev/null" %
                        (YARA_REST, count, cli, small))
        print("%d values piped through: %.2f s, peak %.1f MiB; with --lines on YARA's lines: %.2f s, "
              "peak %.1f MiB" % (count, plain[0], plain[1], yara[0], yara[1]), flush=True)
    for label, path in files:
        offsets = offsets_for(path, 1000)
        with_pefile, with_lief = agree(cli, lief, path, offsets)
        print("agreement on %s: pefile %d, LIEF %d of %d offsets" % (label, with_pefile, with_lief, len(offsets)))


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


if __name__ == "__main__":
    main()
