"""Runs benchmark programs of two builds in turn and prints the table of
their figures before and after, with the machine's load (scripts/bench-compare
builds the two and calls this).

A program of bench/ ends its run with one line per benchmark:

  <name>  <ratio>  (ours <time> <unit>, reference <time> <unit>)
  <name>  ours <time> us..., reference <time> us, ratio <ratio>
  <name>  ratio <ratio>  ours <time> <unit>, wxHtmlWindow <time> <unit>...
  ours (the sheaf)  <n> MB   /   hand-written SQL (...)  <n> MB

Each run gives one figure per benchmark (already the median of its
repetitions); the table shows the median over the runs.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time

RATIO = re.compile(
    r"^\s+(\S+)\s+([\d.]+)\s+\(ours\s+([\d.]+) (\w+), reference\s+([\d.]+) (\w+)\)")
FAR_APART = re.compile(
    r"^\s+(BM_\S+)\s+ours\s+([\d.]+) us.*reference\s+([\d.]+) us, ratio ([\d.]+)")
BESIDE_WXHTML = re.compile(
    r"^\s+(BM_\S+)\s+ratio\s+([\d.]+)\s+ours\s+([\d.]+) (\w+), wxHtmlWindow\s+([\d.]+) (\w+)")
KEPT_OURS = re.compile(r"^\s+ours \(the sheaf\)\s+([\d.]+) MB")
KEPT_THEIRS = re.compile(r"^\s+hand-written SQL \(the exact id_ds\)\s+([\d.]+) MB")


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def figures(text):
    """{name: (ratio, ours, reference, unit)} of one program's output."""
    found = {}
    kept = {}
    for line in text.splitlines():
        m = RATIO.match(line)
        if m:
            found[m.group(1)] = (float(m.group(2)), float(m.group(3)), float(m.group(5)),
                                 m.group(4))
            continue
        m = FAR_APART.match(line)
        if m:
            found[m.group(1)] = (float(m.group(4)), float(m.group(2)), float(m.group(3)), "us")
            continue
        m = BESIDE_WXHTML.match(line)
        if m:
            found[m.group(1)] = (float(m.group(2)), float(m.group(3)), float(m.group(5)),
                                 m.group(4))
            continue
        m = KEPT_OURS.match(line)
        if m:
            kept["ours"] = float(m.group(1))
        m = KEPT_THEIRS.match(line)
        if m:
            kept["theirs"] = float(m.group(1))
    if "ours" in kept and "theirs" in kept and kept["theirs"] > 0:
        found["Memory kept, frequent enumeration"] = (kept["ours"] / kept["theirs"],
                                                      kept["ours"], kept["theirs"], "MB")
    return found


def command(program):
    """The widget's programs need a display: without one they get Xvfb."""
    name = os.path.basename(program)
    if (name.startswith("bench_vesk_") or name == "bench_program") and \
            not os.environ.get("DISPLAY"):
        return ["env", "GDK_BACKEND=x11", "xvfb-run", "-a", "-s",
                "-screen 0 1280x1024x24", program]
    return [program]


def run(program, arguments, log):
    before = load_average()
    started = time.time()
    with open(log, "w") as out:
        result = subprocess.run(command(program) + arguments, stdout=out,
                                stderr=subprocess.STDOUT)
    after = load_average()
    with open(log) as f:
        text = f.read()
    if result.returncode != 0:
        sys.exit("%s failed (exit %d); its output is in %s" % (program, result.returncode, log))
    return figures(text), [before, after], time.time() - started


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--base", required=True)
    parser.add_argument("--before", required=True)
    parser.add_argument("--after", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("programs", nargs="+")
    argv = sys.argv[1:]
    arguments = []
    if "--" in argv:
        arguments = argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    options = parser.parse_args(argv)
    os.makedirs(options.out, exist_ok=True)

    sides = {"before": options.before, "after": options.after}
    samples = {}  # (program, name) -> side -> [figure tuples]
    order = []
    loads = []
    for number in range(1, options.runs + 1):
        turn = ["before", "after"] if number % 2 == 1 else ["after", "before"]
        for program in options.programs:
            for side in turn:
                log = os.path.join(options.out, "%s-%s-%d.txt" % (program, side, number))
                found, load, seconds = run(os.path.join(sides[side], program), arguments, log)
                loads.extend(load)
                print("run %d/%d  %-22s %-6s %6.0f s  load %.2f -> %.2f" %
                      (number, options.runs, program, side, seconds, load[0], load[1]),
                      flush=True)
                for name, figure in found.items():
                    key = (program, name)
                    if key not in samples:
                        samples[key] = {"before": [], "after": []}
                        order.append(key)
                    samples[key][side].append(figure)

    print()
    print("Before: %s (the engine of the base, with these benchmarks); after: this tree." %
          options.base[:12])
    print("Each figure: the median over %d interleaved runs of each run's median; "
          "[low-high] the spread of ours over the runs; 'slower' marks a row whose median "
          "after is above the highest before (a row either side lacks is left out)." %
          options.runs)
    print("Machine load (1-minute average) during the runs: min %.2f, median %.2f, max %.2f "
          "(%d CPUs)" % (min(loads), median(loads), max(loads), os.cpu_count()))
    print()
    header = "%-46s %8s %8s   %12s %12s %12s   %s" % (
        "", "before", "after", "ours before", "ours after", "reference",
        "spread before / after")
    program = None
    for key in order:
        if key[0] != program:
            program = key[0]
            print(program + " (ratio of ours to the reference)")
            print(header)
        before = samples[key]["before"]
        after = samples[key]["after"]
        if not before or not after:
            continue
        unit = after[0][3]
        ours_before = [f[1] for f in before]
        ours_after = [f[1] for f in after]
        slower = median(ours_after) > max(ours_before)
        print("  %-44s %8.2f %8.2f   %9.2f %-2s %9.2f %-2s %9.2f %-2s   "
              "[%.2f-%.2f] / [%.2f-%.2f]%s" %
              (key[1], median([f[0] for f in before]), median([f[0] for f in after]),
               median(ours_before), unit, median(ours_after), unit,
               median([f[2] for f in after]), unit, min(ours_before), max(ours_before),
               min(ours_after), max(ours_after), "  slower" if slower else ""))


if __name__ == "__main__":
    main()
