"""Holds peoffset-cli --files over many files against the same hits over one file, in one run, and prints
the figures and the ratio beside its aim:

  (a) a thousand files (copies of one image, so that every hit converts in each) with a thousand hits
      each, as grep -b prints them ("PATH:OFFSET:match", with --decimal), in shuffled order;
  (b) the same hits, every line naming one of those files;
  (c) the thousand header reads: one line for each file;
  (d) for reference, the same hits without their paths (--lines FILE), the one-file command.

The aim: (a) at most 1.5 times (b) + (c). (b) writes the same bytes as (a), the path included, so the
ratio is the cost of many files over one; beside it the ratio to (d) + (c) is printed, which also holds
what --files costs per line over --lines. Then the peak resident size of (a) at a million and at four
million lines (each file named four times as often), which must be the same: memory does not grow with
the lines. Times are the best of several runs taken in turn (the machine's load only ever adds time):
the companion's own CPU time (user + system, from wait4) and the wall time, output into /dev/null. A benchmark measures, so a ratio past its
aim does not fail the run; a command that does not give one line per input line (counted once, before
the timed runs) does.

  files_bench.py --cli PATH --image PATH --work DIR [--files N] [--hits N] [--runs N]"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import time

from floor_bench import section_table

SEED = 20261225
AIM = 1.5


def raw_ranges(path):
    """(PointerToRawData, SizeOfRawData) of each entry with raw data that maps to an RVA other than 0."""
    return [(start, size) for start, size, va in section_table(path)
            if size > 0 and va != 0 and start + size < 1 << 32]


def make_inputs(image, work, file_count, hits):
    paths = []
    for i in range(file_count):
        path = os.path.join(work, "sample-%04d.exe" % i)
        shutil.copyfile(image, path)
        paths.append(path)
    ranges = raw_ranges(image)
    rng = random.Random(SEED)
    lines = []
    for path in paths:
        for _ in range(hits):
            start, size = rng.choice(ranges)
            lines.append((path, start + rng.randrange(size)))
    rng.shuffle(lines)
    inputs = {}

    def write(name, text_lines):
        inputs[name] = os.path.join(work, name + ".txt")
        with open(inputs[name], "w") as f:
            f.writelines(text_lines)

    write("many", ("%s:%d:match\n" % (p, o) for p, o in lines))
    write("one", ("%s:%d:match\n" % (paths[0], o) for _, o in lines))
    write("headers", ("%s:%d:match\n" % (p, ranges[0][0]) for p in paths))
    write("bare", ("%d:match\n" % o for _, o in lines))
    write("many4", ("%s:%d:match\n" % (p, o) for _ in range(4) for p, o in lines))
    # The copies and inputs just written go to disk now, not while the runs are timed.
    os.sync()
    return paths, inputs, len(lines)


def line_count(argv, input_path):
    """How many lines the command writes for the input."""
    with open(input_path, "rb") as stdin:
        process = subprocess.Popen(argv, stdin=stdin, stdout=subprocess.PIPE)
        lines = sum(chunk.count(b"\n") for chunk in iter(lambda: process.stdout.read(1 << 20), b""))
        process.stdout.close()
        process.wait()
    return lines


def timed(argv, input_path):
    """The run's CPU time and wall time in seconds, its output into /dev/null."""
    with open(input_path, "rb") as stdin, open(os.devnull, "wb") as null:
        started = time.perf_counter()
        process = subprocess.Popen(argv, stdin=stdin, stdout=null)
        _, _, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - started
    return usage.ru_utime + usage.ru_stime, wall


def peak_kib(argv, input_path):
    """The peak resident size, from GNU time (a child's own maximum: Python's at the fork would count)."""
    with open(input_path, "rb") as stdin:
        done = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdin=stdin, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
    return int(done.stderr.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--image", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--files", type=int, default=1000)
    parser.add_argument("--hits", type=int, default=1000)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()

    paths, inputs, lines_total = make_inputs(args.image, args.work, args.files, args.hits)
    cli = args.cli
    commands = [
        ("(a) --files, %d files, shuffled" % args.files, [cli, "--files", "--decimal", "o2a"], "many", lines_total),
        ("(b) --files, the same hits naming one file", [cli, "--files", "--decimal", "o2a"], "one", lines_total),
        ("(c) --files, one line for each file", [cli, "--files", "--decimal", "o2a"], "headers", args.files),
        ("(d) --lines FILE, the same hits without paths", [cli, "--lines", "--decimal", paths[0], "o2a"], "bare",
         lines_total),
    ]
    for name, argv, which, expected in commands:
        lines = line_count(argv, inputs[which])
        if lines != expected:
            sys.exit("files_bench: %s gave %d lines for %d" % (name, lines, expected))
    cpu = {name: [] for name, _, _, _ in commands}
    wall = {name: [] for name, _, _, _ in commands}
    for _ in range(args.runs):
        for name, argv, which, _ in commands:
            seconds, elapsed = timed(argv, inputs[which])
            cpu[name].append(seconds)
            wall[name].append(elapsed)
    print("%d files (copies of %s), %d hits each, %d lines; best of %d runs, output into /dev/null" %
          (args.files, args.image, args.hits, lines_total, args.runs))
    print()
    print("| | CPU | wall |")
    print("|---|---|---|")
    best = {}
    for name, _, _, _ in commands:
        best[name] = (min(cpu[name]), min(wall[name]))
        print("| %s | %.3f s | %.3f s |" % (name, best[name][0], best[name][1]))
    a, b, c, d = (best[name] for name, _, _, _ in commands)
    print()
    for column, label in ((0, "CPU"), (1, "wall")):
        ratio = a[column] / (b[column] + c[column])
        print("%s: (a) / ((b) + (c)) %.2f (aim: at most %.1f%s); (a) / ((d) + (c)) %.2f" %
              (label, ratio, AIM, "" if ratio <= AIM else ", not yet", a[column] / (d[column] + c[column])))
    many = [cli, "--files", "--decimal", "o2a"]
    once, four = peak_kib(many, inputs["many"]), peak_kib(many, inputs["many4"])
    print("peak resident size of (a): %d KiB at %d lines, %d KiB at %d lines%s" %
          (once, lines_total, four, 4 * lines_total,
           "" if four <= once * 1.05 + 256 else " (grows with the lines)"))


if __name__ == "__main__":
    main()
