"""Holds peoffset-cli against its floor, floor_o2a (bench/floor/floor_o2a.c, the simplest honest converter
that gives the same plain o2a lines), in one run on the same input, and prints the figures and ratios:

  (a) ten million values through o2a into a reader (a pipe into cat), the companion and the floor;
  (b) the same into /dev/null;
  (c) --json and --lines on the same values, against plain o2a; and beside them --lines on YARA-like
      lines (VALUE:$id: data) of the same values, which carry seven times the bytes;
  (d) with --old-cli PATH, an older build of the companion beside the new one, on every figure.

First it checks that the floor's output is byte-identical to the companion's on every value of the run
and on a crafted file (overlapping raw ranges, names that need escaping, a wrapping PE32 address), and
that --lines and --json give the plain answers on a sample; it exits with status 1 if not. Times are the
best of several runs taken in turn (each command once, then each again, so that a change in the
machine's load falls on all alike): the wall time from the start of the feeder to the end of the reader,
and the converter's own CPU time (user + system, from wait4). The aims are printed beside the ratios;
a benchmark measures, so a ratio past its aim does not fail the run.

  floor_bench.py --cli PATH --floor PATH --work DIR [--old-cli PATH] [--values N] [--runs N] [--quick]"""

import argparse
import json
import os
import random
import struct
import subprocess
import sys
import time

FILES = [
    ("notepad.exe (PE32)", "/usr/lib/i386-linux-gnu/wine/i386-windows/notepad.exe"),
    ("systemd-bootx64.efi (PE32+)", "/usr/lib/systemd/boot/efi/systemd-bootx64.efi"),
]
SEED = 20261222
DISTINCT = 1000000  # distinct values; a run of more repeats them in the same order
YARA_RESTS = ("$title: N\\x00o\\x00t\\x00e\\x00p\\x00a\\x00d\\x00", "$ini: w\\x00i\\x00n\\x00.\\x00i\\x00n\\x00i\\x00")
SAMPLE = 200000  # lines of the --lines and --json checks
AIMS = {"reader": 1.5, "devnull": 2.0, "format": 1.3, "old": 1.0}
CHUNK = 1 << 20


def section_table(path):
    """(PointerToRawData, SizeOfRawData, VirtualAddress) of each entry, read as the loader finds them."""
    with open(path, "rb") as f:
        data = f.read(1 << 16)
    lfanew = struct.unpack_from("<I", data, 0x3C)[0]
    count, = struct.unpack_from("<H", data, lfanew + 6)
    optional, = struct.unpack_from("<H", data, lfanew + 20)
    start = lfanew + 24 + optional
    table = []
    for i in range(count):
        va, raw_size, raw_start = struct.unpack_from("<III", data, start + 40 * i + 12)
        table.append((raw_start, raw_size, va))
    return table


def value_texts(path, count):
    """The distinct values of a run: raw offsets spread over the sections (each entry with raw data as
    likely as any other), in the forms users give them: 0x and lower case as YARA prints them, bare lower
    and upper case."""
    # An entry whose range reaches 2^32 holds nothing, and one at VirtualAddress 0 maps its first byte to
    # RVA 0, no match.
    ranges = [(s, n) for s, n, va in section_table(path) if n > 0 and s + n < 1 << 32 and va != 0]
    rng = random.Random(SEED)
    forms = ("0x%x", "0x%x", "%x", "%X")
    distinct = []
    for _ in range(min(count, DISTINCT)):
        start, size = rng.choice(ranges)
        distinct.append(rng.choice(forms) % (start + rng.randrange(size)))
    return distinct


def write_inputs(work, tag, distinct, count):
    """count values, the distinct ones over and over, one a line; and the same as YARA-like lines."""
    values = os.path.join(work, tag + "-values.txt")
    yara = os.path.join(work, tag + "-yara.txt")
    plain_lines = [t + "\n" for t in distinct]
    yara_lines = ["%s:%s\n" % (t, YARA_RESTS[i % 2]) for i, t in enumerate(distinct)]
    with open(values, "w") as v, open(yara, "w") as y:
        for done in range(0, count, len(distinct)):
            v.write("".join(plain_lines[:count - done]))
            y.write("".join(yara_lines[:count - done]))
    return values, yara


def output_of(argv, input_path):
    with open(input_path, "rb") as stdin:
        done = subprocess.run(argv, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode, done.stdout


def same_streams(argv_a, argv_b, input_path):
    """Whether two commands write the same bytes for the same input, compared as they come; and the
    exit status of each."""
    with open(input_path, "rb") as ia, open(input_path, "rb") as ib:
        a = subprocess.Popen(argv_a, stdin=ia, stdout=subprocess.PIPE)
        b = subprocess.Popen(argv_b, stdin=ib, stdout=subprocess.PIPE)
        same = True
        offset = 0
        while True:
            pa = a.stdout.read(CHUNK)
            pb = b.stdout.read(CHUNK)
            if pa != pb:
                same = False
                at = next((i for i in range(min(len(pa), len(pb))) if pa[i] != pb[i]), min(len(pa), len(pb)))
                print("  the outputs differ at byte %d" % (offset + at), file=sys.stderr)
                break
            if not pa:
                break
            offset += len(pa)
        a.stdout.close()
        b.stdout.close()
        return same, a.wait(), b.wait()


def crafted_image(pe32_plus):
    """A small image that the floor must get right as the companion does: raw ranges that overlap (the
    first entry decides; past its VirtualSize, a later entry's bytes), one that maps to RVA 0, one that
    reaches 2^32, names with a space, a backslash, a byte past ASCII, an empty one and one of 8 bytes,
    and an ImageBase that makes PE32 addresses wrap past 2^32 (for PE32+, one of 44 bits)."""
    sections = [  # name, VirtualSize, VirtualAddress, SizeOfRawData, PointerToRawData
        (b".text", 0x100, 0x1000, 0x400, 0x400),
        (b"a b", 0x300, 0x3000, 0x300, 0x600),  # inside .text's raw range past its VirtualSize
        (b"back\\sl", 0, 0x5000, 0x200, 0xA00),  # VirtualSize 0 reads as SizeOfRawData
        (b"\xe4d", 0x200, 0x0, 0x200, 0xC00),  # maps 0xC00 to RVA 0: no match there
        (b"", 0x100, 0x7000, 0x100, 0xE00),
        (b"abcdefgh", 0x100, 0x8000, 0x100, 0xFFFFFF00),  # reaches 2^32: holds nothing
        (b"abcdefgh", 0x700, 0x9000, 0x700, 0xC00),  # holds what the three before it hold too
    ]
    lfanew = 0x40
    optional_size = 0xF0 if pe32_plus else 0xE0
    table_at = lfanew + 24 + optional_size
    image = bytearray(0x1400)
    image[0:2] = b"MZ"
    struct.pack_into("<I", image, 0x3C, lfanew)
    image[lfanew:lfanew + 4] = b"PE\0\0"
    struct.pack_into("<HH", image, lfanew + 4, 0x8664 if pe32_plus else 0x14C, len(sections))
    struct.pack_into("<H", image, lfanew + 20, optional_size)
    struct.pack_into("<H", image, lfanew + 24, 0x20B if pe32_plus else 0x10B)
    if pe32_plus:
        struct.pack_into("<Q", image, lfanew + 0x30, 0x7FF612300000)
    else:
        struct.pack_into("<I", image, lfanew + 0x34, 0xFFFFC000)
    struct.pack_into("<II", image, lfanew + 24 + 56, 0xA000, 0x400)  # SizeOfImage, SizeOfHeaders
    for i, (name, vsize, va, raw_size, raw_start) in enumerate(sections):
        struct.pack_into("<8sIIII", image, table_at + 40 * i, name, vsize, va, raw_size, raw_start)
    return bytes(image)


def check_crafted(cli, floor, work):
    """Every offset of the crafted files, in four forms: the floor gives the companion's line wherever
    the companion converts, and "VALUE: not converted" wherever it does not."""
    ok = True
    for pe32_plus in (False, True):
        path = os.path.join(work, "crafted-pe32%s.exe" % ("plus" if pe32_plus else ""))
        with open(path, "wb") as f:
            f.write(crafted_image(pe32_plus))
        forms = ("0x%x", "%X", "0X%x", "%08x")
        offsets = list(range(0x1500)) + list(range(0xFFFFFEF0, 1 << 32))
        texts = [forms[v % 4] % v for v in offsets] + ["", "0x", "x1", "0x0x1", "123456789", "0x1g"]
        values = os.path.join(work, "crafted-values.txt")
        with open(values, "w") as f:
            f.write(" ".join(texts) + "\n")
        _, want = output_of([cli, path, "o2a"], values)
        _, got = output_of([floor, path], values)
        want_lines = want.decode("latin-1").splitlines()
        got_lines = got.decode("latin-1").splitlines()
        texts = [t for t in texts if t]
        if len(want_lines) != len(texts) or len(got_lines) != len(texts):
            print("  crafted file: %d lines from the companion, %d from the floor, for %d values"
                  % (len(want_lines), len(got_lines), len(texts)), file=sys.stderr)
            ok = False
            continue
        for text, w, g in zip(texts, want_lines, got_lines):
            converted = not w.startswith(text + ":")
            if (converted and g != w) or (not converted and g != text + ": not converted"):
                print("  crafted file: value %s: companion %r, floor %r" % (text, w, g), file=sys.stderr)
                ok = False
                break
    return ok


def check_outputs(cli, floor, path, values, yara, count):
    """The floor and the companion agree byte for byte on every value; --lines and --json give the
    plain answers (a sample)."""
    same, cli_status, floor_status = same_streams([cli, path, "o2a"], [floor, path], values)
    ok = same and cli_status == 0 and floor_status == 0
    if cli_status != 0 or floor_status != 0:
        print("  exit status: companion %d, floor %d (0: every value converted)" % (cli_status, floor_status),
              file=sys.stderr)
    sample = os.path.join(os.path.dirname(values), "sample.txt")
    sample_yara = sample + ".yara"
    with open(values) as v, open(sample, "w") as s:
        for _ in range(min(count, SAMPLE)):
            s.write(v.readline())
    with open(yara) as y, open(sample_yara, "w") as s:
        for _ in range(min(count, SAMPLE)):
            s.write(y.readline())
    _, plain = output_of([cli, path, "o2a"], sample)
    plain_lines = plain.decode().splitlines()
    rests = [line.split(":", 1)[1] for line in open(sample_yara).read().splitlines()]
    want = "".join("%s\t%s\n" % (p, r) for p, r in zip(plain_lines, rests))
    status, lines = output_of([cli, "--lines", path, "o2a"], sample_yara)
    if status != 0 or lines.decode() != want:
        print("  --lines on the YARA-like lines does not give the plain answers and the rest", file=sys.stderr)
        ok = False
    status, objects = output_of([cli, "--json", path, "o2a"], sample)
    for p, o in zip(plain_lines, objects.decode().splitlines()):
        record = json.loads(o)
        if "%s %s %s" % (record["value"], record["result"], record["name"]) != p:
            print("  --json gives %s where the plain line is %s" % (o, p), file=sys.stderr)
            ok = False
            break
    return ok


def timed_run(argv, input_path, into_reader):
    """Wall seconds from the feeder's start to the reader's end, and the converter's CPU seconds. (Its
    peak resident size from wait4 would count the Python process it was started from.)"""
    start = time.perf_counter()
    feeder = subprocess.Popen(["cat", input_path], stdout=subprocess.PIPE)
    with open(os.devnull, "wb") as null:
        converter = subprocess.Popen(argv, stdin=feeder.stdout, stdout=subprocess.PIPE if into_reader else null)
        feeder.stdout.close()
        reader = None
        if into_reader:
            reader = subprocess.Popen(["cat"], stdin=converter.stdout, stdout=null)
            converter.stdout.close()
        _, status, usage = os.wait4(converter.pid, 0)
        converter.returncode = os.waitstatus_to_exitcode(status)
        if reader is not None:
            reader.wait()
        feeder.wait()
    wall = time.perf_counter() - start
    if converter.returncode != 0:
        raise SystemExit("floor_bench: %s exited with %d" % (" ".join(argv), converter.returncode))
    return wall, usage.ru_utime + usage.ru_stime


def measure(commands, runs):
    """Each command once a round, runs rounds; the best wall and CPU time of each: the machine's load only
    ever adds time, and on a shared virtual machine it moved medians of five by a third from one run of
    the benchmark to the next."""
    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, (argv, input_path, into_reader) in commands.items():
            times[name].append(timed_run(argv, input_path, into_reader))
    return {name: (min(t[0] for t in ts), min(t[1] for t in ts)) for name, ts in times.items()}


def ratio_line(label, num, den, aim=None):
    wall = num[0] / den[0]
    cpu = num[1] / den[1]
    if aim is None:
        return "  %-62s wall %5.2f  cpu %5.2f   (no aim: other input)" % (label, wall, cpu)
    verdict = "holds" if wall <= aim else "not yet"
    return "  %-62s wall %5.2f  cpu %5.2f   aim <= %.1f (wall): %s" % (label, wall, cpu, aim, verdict)


def bench_file(label, path, args, work):
    tag = "pe%d" % FILES.index((label, path))
    values, yara = write_inputs(work, tag, value_texts(path, args.values), args.values)
    print("%s: %s, %d values (%d distinct), best of %d runs" % (label, path, args.values,
                                                                  min(args.values, DISTINCT), args.runs))
    if not check_outputs(args.cli, args.floor, path, values, yara, args.values):
        print("floor_bench: the floor and the companion disagree on %s" % path, file=sys.stderr)
        return False
    print("  checked: the floor's output is byte-identical to the companion's on all %d values;" % args.values)
    print("  --lines and --json give the plain answers on the first %d" % min(args.values, SAMPLE))
    builds = [("new", args.cli)] + ([("old", args.old_cli)] if args.old_cli else [])
    commands = {}
    for into_reader, dest in ((True, "reader"), (False, "devnull")):
        commands[("floor", dest)] = ([args.floor, path], values, into_reader)
        for build, cli in builds:
            commands[(build + " plain", dest)] = ([cli, path, "o2a"], values, into_reader)
            commands[(build + " --json", dest)] = ([cli, "--json", path, "o2a"], values, into_reader)
            commands[(build + " --lines", dest)] = ([cli, "--lines", path, "o2a"], values, into_reader)
            commands[(build + " --lines-yara", dest)] = ([cli, "--lines", path, "o2a"], yara, into_reader)
    result = measure(commands, args.runs)
    names = {"floor": "floor_o2a", "plain": "peoffset-cli o2a", "--json": "peoffset-cli --json o2a",
             "--lines": "peoffset-cli --lines o2a (the same values)",
             "--lines-yara": "peoffset-cli --lines o2a (YARA-like lines)"}
    print("  %-58s %16s   %16s" % ("", "into a reader", "into /dev/null"))
    print("  %-58s %8s %7s   %8s %7s" % ("", "wall s", "cpu s", "wall s", "cpu s"))
    for name in dict.fromkeys(n for n, _ in commands):
        build, _, mode = name.partition(" ")
        text = names["floor"] if name == "floor" else "%s%s" % (names[mode], " (old build)" if build == "old" else "")
        r, d = result[(name, "reader")], result[(name, "devnull")]
        print("  %-58s %8.3f %7.3f   %8.3f %7.3f" % (text, r[0], r[1], d[0], d[1]))
    per_value = result[("new plain", "reader")][1] / args.values * 1e9
    floor_per_value = result[("floor", "reader")][1] / args.values * 1e9
    print("  CPU per value: companion %.0f ns, floor %.0f ns" % (per_value, floor_per_value))
    print("  ratios (the companion's wall and CPU time over the other's):")
    print(ratio_line("companion / floor, into a reader", result[("new plain", "reader")],
                     result[("floor", "reader")], AIMS["reader"]))
    print(ratio_line("companion / floor, into /dev/null", result[("new plain", "devnull")],
                     result[("floor", "devnull")], AIMS["devnull"]))
    for mode in ("--json", "--lines"):
        for dest, where in (("reader", "into a reader"), ("devnull", "into /dev/null")):
            print(ratio_line("%s / plain o2a, %s" % (mode, where), result[("new " + mode, dest)],
                             result[("new plain", dest)], AIMS["format"]))
    # YARA's lines carry seven times the bytes of bare values in and out: a figure beside the aims.
    for dest, where in (("reader", "into a reader"), ("devnull", "into /dev/null")):
        print(ratio_line("--lines on YARA-like lines / plain o2a, %s" % where, result[("new --lines-yara", dest)],
                         result[("new plain", dest)]))
    if args.old_cli:
        print("  new build / old build (aim: no figure worse than before):")
        for mode in ("plain", "--json", "--lines", "--lines-yara"):
            for dest, where in (("reader", "into a reader"), ("devnull", "into /dev/null")):
                print(ratio_line("%s, %s" % (names[mode], where), result[("new " + mode, dest)],
                                 result[("old " + mode, dest)], AIMS["old"]))
    print()
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--old-cli", default=os.environ.get("OLD_CLI") or None)
    parser.add_argument("--values", type=int, default=None)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--quick", action="store_true", help="a million values instead of ten million")
    args = parser.parse_args()
    if args.values is None:
        args.values = 1000000 if args.quick else 10000000
    if not check_crafted(args.cli, args.floor, args.work):
        print("floor_bench: the floor and the companion disagree on the crafted files", file=sys.stderr)
        return 1
    print("checked: the floor gives the companion's line for every offset of two crafted files that converts")
    print("(overlapping raw ranges, escaped names, a wrapping PE32 address, a PE32+ ImageBase of 44 bits)")
    print()
    ok = True
    for label, path in FILES:
        if os.path.exists(path):
            ok = bench_file(label, path, args, args.work) and ok
        else:
            print("%s: %s is not on this machine, skipped" % (label, path))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
