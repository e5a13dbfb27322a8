"""Times peoffset-cli, pefile (fast_load=True) and pev's ofs2rva converting 1, 1,000 and 100,000 raw
offsets to addresses on a small DLL, a 20 MiB DLL and a 2 GiB file with a valid header, and prints the
figures and their ratios. Each tool runs as a user would run it: peoffset-cli and a pefile script once
for the whole list (offsets on standard input), ofs2rva once per value. Wall-clock times include process
start; the best of several runs is kept for the short ones."""

import os
import random
import shutil
import subprocess
import sys
import time

import pefile

WINE_DLLS = "/usr/lib/i386-linux-gnu/wine/i386-windows"
COUNTS = (1, 1000, 100000)
REPEATS = 5  # runs of each measurement under a second; the best is kept
SEED = 20261222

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


def timed(command, stdin_text, repeats):
    best = None
    for _ in range(repeats):
        started = time.perf_counter()
        subprocess.run(command, input=stdin_text, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=False, text=True)
        elapsed = time.perf_counter() - started
        best = elapsed if best is None else min(best, elapsed)
        if elapsed > 1.0:
            break
    return best


def time_ofs2rva(path, offsets):
    # xargs starts one ofs2rva per value without a shell in between.
    started = time.perf_counter()
    subprocess.run(["xargs", "-n", "1", "-I", "{}", "ofs2rva", "{}", path], input="\n".join(offsets) + "\n",
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False, text=True)
    return time.perf_counter() - started


def agree(cli, path, offsets):
    """How many of the offsets peoffset-cli and pefile map to the same address."""
    ours = subprocess.run([cli, path, "o2a"], input="\n".join(offsets), capture_output=True, text=True).stdout
    theirs = subprocess.run([sys.executable, "-c", PEFILE_SCRIPT, path], input="\n".join(offsets),
                            capture_output=True, text=True).stdout
    a = [line.split()[:2] for line in ours.splitlines()]
    b = [line.split()[:2] for line in theirs.splitlines()]
    return sum(1 for x, y in zip(a, b) if x == y)


def fmt(seconds):
    if seconds is None:
        return "-"
    return "%.0f ms" % (seconds * 1000) if seconds < 10 else "%.1f s" % seconds


def main():
    cli, work = sys.argv[1], sys.argv[2]
    quick = "--quick" in sys.argv[3:]
    files = make_files(work)
    print("machine: %d cores, %s" % (os.cpu_count(), cpu_model()))
    print("peoffset-cli: %s" % cli)
    print()
    header = "| file | values | peoffset-cli | pefile | ofs2rva | pefile / cli | ofs2rva / cli |"
    print(header)
    print("|---|---|---|---|---|---|---|")
    cli_times = {}
    for label, path in files:
        for count in COUNTS:
            offsets = offsets_for(path, count)
            text = "\n".join(offsets) + "\n"
            ours = timed([cli, path, "o2a"], text, REPEATS)
            theirs = timed([sys.executable, "-c", PEFILE_SCRIPT, path], text, REPEATS)
            pev = None if quick and count > 1000 else time_ofs2rva(path, offsets)
            cli_times[(label, count)] = ours
            print("| %s | %d | %s | %s | %s | %.1f | %s |" % (
                label, count, fmt(ours), fmt(theirs), fmt(pev), theirs / ours,
                "-" if pev is None else "%.1f" % (pev / ours)), flush=True)
    print()
    for count in COUNTS:
        ratio = cli_times[("2 GiB file", count)] / cli_times[("small DLL", count)]
        print("peoffset-cli, 2 GiB file / small DLL at %d values: %.2f" % (count, ratio))
    for label, path in files:
        offsets = offsets_for(path, 1000)
        print("agreement with pefile on %s: %d of %d offsets" % (label, agree(cli, path, offsets), len(offsets)))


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
