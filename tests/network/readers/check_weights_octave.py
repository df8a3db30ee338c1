#!/usr/bin/env python3
"""Loads the weights files that @SaveWeights writes with the MATLAB loader
"readwij.m" that it writes beside them, run in GNU Octave, and checks that
the loader builds the matrices the file describes.

Usage: check_weights_octave.py <solvane binary>

Each case runs one script in a scratch folder. The file it saves is parsed
here, strictly by its line format, into the fan-in vector and the zero-padded
matrices of presynaptic neurons, weights and delays; Octave then runs the
loader in the same folder and writes what it built as raw doubles. The two
must agree exactly: every weight is compared as the double that its written
text stands for. Where the network comes from a weights file given here, the
saved file must also hold that file's network: the same synapses and delays,
and weights that round to the same floats.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

OCTAVE = shutil.which("octave")
if OCTAVE is None:
    # Without Octave this check cannot run: skipped (77) on a machine that
    # lacks it, a failure where the readers are required (CI installs it).
    print("octave not available")
    sys.exit(1 if os.environ.get("SOLVANE_REQUIRE_READERS") else 77)

# A network read from a file: ragged fan-ins with an empty row, the last
# neuron as a presynaptic neuron, weights that the 15-digit format writes
# with an exponent (tiny, huge, subnormal as float), negative weights and
# zero, delays 1 to 3.
HAND = """5
3 0 4 1 2
4 0 2

0 1 2 3
4
3 3
1e-07 -0.25 0

3e+38 1.5e-40 0.1 2.5
-10000000000
1e-45 0.4

1 3 2

2 1 3 1
1
3 2
"""

# The same kind of network without a delay section: its delays are one step.
HAND_NO_DELAYS = """5
3 0 4 1 2
4 0 2

0 1 2 3
4
3 3
1e-07 -0.25 0

3e+38 1.5e-40 0.1 2.5
-10000000000
1e-45 0.4
"""

# name, script, input files, number of loader outputs, delay section expected
CASES = [
    ("random network with delays 1 to 4",
     "@SetVar( ni 12 Con 0.5 )\n"
     "@CreateNetwork( -mindelay 1 -maxdelay 4 -dist uniform -low 0.05 -high 0.95 )\n"
     "@SaveWeights( -to w.dat -MFiles )\n",
     {}, 5, True),
    # Weights near 0 are written with an exponent.
    ("random network without delays",
     "@SetVar( ni 12 Con 0.5 )\n"
     "@CreateNetwork( -dist normal -mean 0.001 -std 0.01 -low 0 -high 0.1 )\n"
     "@SaveWeights( -to w.dat -MFiles )\n",
     {}, 3, False),
    ("network read from a weights file",
     "@SetVar( ni 5 )\n"
     "@CreateNetwork( -connfrom hand.dat )\n"
     "@SaveWeights( -to w.dat -MFiles )\n",
     {"hand.dat": HAND}, 5, True),
    # Without a delay section the delay output holds 1 wherever a weight
    # stands, with four outputs and with five.
    ("random network without delays, five outputs",
     "@SetVar( ni 12 Con 0.5 )\n"
     "@CreateNetwork( -dist uniform -low 0.05 -high 0.95 )\n"
     "@SaveWeights( -to w.dat -MFiles )\n",
     {}, 5, False),
    ("network without delays read from a weights file, four outputs",
     "@SetVar( ni 5 )\n"
     "@CreateNetwork( -connfrom hand.dat )\n"
     "@SaveWeights( -to w.dat -MFiles )\n",
     {"hand.dat": HAND_NO_DELAYS}, 4, False),
    # Every row is empty: the matrices have no columns.
    ("network without synapses",
     "@SetVar( ni 4 Con 0 )\n"
     "@CreateNetwork( )\n"
     "@SaveWeights( -to w.dat -MFiles )\n",
     {}, 3, False),
]

LOADER_OUTPUTS = ["FanInCon", "cInMatrix", "wInMatrix", "aInMatrix", "numNeurons"]

UNSIGNED = re.compile(r"[0-9]+")
WEIGHT = re.compile(r"-?([0-9]+(\.[0-9]*)?|\.[0-9]+)(e[-+][0-9]+)?")


class FileFault(Exception):
    pass


def to_float(x):
    """The single-precision value nearest to x, as a double."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def values(line, pattern, where):
    """The values of one line written as "value value ... " (each value
    followed by one blank), as texts."""
    tokens = line.split(" ")
    if tokens[-1] != "":
        raise FileFault("%s: %r does not end each value with a blank" % (where, line))
    tokens = tokens[:-1]
    for t in tokens:
        if not pattern.fullmatch(t):
            raise FileFault("%s: %r is not a value of this section" % (where, t))
    return tokens


def pad(rows, width):
    return [row + [0.0] * (width - len(row)) for row in rows]


def parse_saved(text):
    """The matrices that a saved weights file describes, read strictly by
    its line format: the neuron count, the fan-ins, then one line per
    neuron of presynaptic neurons, of weights and, if present, of delays."""
    if not text.endswith("\n"):
        raise FileFault("the file does not end with a line end")
    lines = text[:-1].split("\n")
    if not UNSIGNED.fullmatch(lines[0]):
        raise FileFault("line 1: %r is not the neuron count" % lines[0])
    n = int(lines[0])
    if len(lines) not in (2 + 2 * n, 2 + 3 * n):
        raise FileFault("%d lines, expected %d or %d for %d neurons" % (len(lines), 2 + 2 * n, 2 + 3 * n, n))
    fanin = [int(t) for t in values(lines[1], UNSIGNED, "line 2")]
    if len(fanin) != n:
        raise FileFault("line 2: %d fan-ins for %d neurons" % (len(fanin), n))

    def section(first, pattern):
        rows = []
        for j in range(n):
            where = "line %d" % (first + j + 1)
            row = values(lines[first + j], pattern, where)
            if len(row) != fanin[j]:
                raise FileFault("%s: %d values for fan-in %d" % (where, len(row), fanin[j]))
            rows.append(row)
        return rows

    pres = [[float(t) for t in row] for row in section(2, UNSIGNED)]
    weight_texts = section(2 + n, WEIGHT)
    # Each weight is a float written with 15 significant digits.
    for j, row in enumerate(weight_texts):
        for t in row:
            if "%.15g" % to_float(float(t)) != t:
                raise FileFault("line %d: weight %r is not a float written with 15 significant digits"
                                % (3 + n + j, t))
    weights = [[float(t) for t in row] for row in weight_texts]
    has_delays = len(lines) == 2 + 3 * n
    if has_delays:
        delays = [[float(t) for t in row] for row in section(2 + 2 * n, UNSIGNED)]
        if any(d < 1 for row in delays for d in row):
            raise FileFault("a delay below 1")
    else:
        # A file without delays is read as delays of one step.
        delays = [[1.0] * c for c in fanin]
    width = max(fanin + [0])
    return has_delays, {
        "FanInCon": [[float(c)] for c in fanin],
        "cInMatrix": pad(pres, width),
        "wInMatrix": pad(weights, width),
        "aInMatrix": pad(delays, width),
        "numNeurons": [[float(n)]],
    }


def parse_source(text):
    """The network a hand-written weights file (no comments) gives: its
    presynaptic neurons and delays, its weights rounded to float."""
    tokens = text.split()
    pos = 0

    def take(count):
        nonlocal pos
        pos += count
        return tokens[pos - count:pos]

    n = int(take(1)[0])
    fanin = [int(t) for t in take(n)]
    pres = [[float(t) for t in take(c)] for c in fanin]
    weights = [[to_float(float(t)) for t in take(c)] for c in fanin]
    if pos < len(tokens):
        delays = [[float(t) for t in take(c)] for c in fanin]
    else:
        delays = [[1.0] * c for c in fanin]
    width = max(fanin + [0])
    return {
        "FanInCon": [[float(c)] for c in fanin],
        "cInMatrix": pad(pres, width),
        "wInMatrix": pad(weights, width),
        "aInMatrix": pad(delays, width),
        "numNeurons": [[float(n)]],
    }


def octave_load(folder, outputs):
    """Runs readwij.m in Octave on w.dat in folder; returns the matrices of
    its first `outputs` outputs, read back from raw doubles."""
    names = LOADER_OUTPUTS[:outputs]
    program = (
        "[%s] = readwij('w.dat');\n"
        "fid = fopen('loaded.bin', 'w');\n"
        "out = {%s};\n"
        "for k = 1:numel(out)\n"
        "  m = out{k};\n"
        "  fwrite(fid, [size(m)'; reshape(m.', [], 1)], 'double', 0, 'ieee-le');\n"
        "end\n"
        "fclose(fid);\n" % (", ".join(names), ", ".join(names)))
    run = subprocess.run([OCTAVE, "--no-gui", "--no-window-system", "--norc", "--no-history", "--quiet",
                          "--eval", program], cwd=folder, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    if run.returncode != 0:
        raise FileFault("octave failed with status %d:\n%s%s" % (run.returncode, run.stdout.decode("latin-1"),
                                                                 run.stderr.decode("latin-1")))
    with open(os.path.join(folder, "loaded.bin"), "rb") as f:
        data = f.read()
    doubles = struct.unpack("<%dd" % (len(data) // 8), data)
    loaded, pos = {}, 0
    for name in names:
        rows, cols = int(doubles[pos]), int(doubles[pos + 1])
        flat = doubles[pos + 2:pos + 2 + rows * cols]
        pos += 2 + rows * cols
        loaded[name] = [list(flat[r * cols:(r + 1) * cols]) for r in range(rows)]
    return loaded


def shape(m):
    return (len(m), len(m[0]) if m else 0)


def compare(label, got, want, failures):
    if shape(got) != shape(want):
        failures.append("%s: shape %s, expected %s" % (label, shape(got), shape(want)))
        return
    for r, (grow, wrow) in enumerate(zip(got, want)):
        for c, (g, w) in enumerate(zip(grow, wrow)):
            if g != w:
                failures.append("%s(%d,%d): %r, expected %r" % (label, r + 1, c + 1, g, w))
                return


def run_case(binary, case, failures):
    name, script, inputs, outputs, has_delays = case
    with tempfile.TemporaryDirectory(prefix="solvane-octave-") as scratch:
        with open(os.path.join(scratch, "script"), "w") as f:
            f.write(script)
        for fname, text in inputs.items():
            with open(os.path.join(scratch, fname), "w") as f:
                f.write(text)
        run = subprocess.run([binary, "script"], cwd=scratch, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        if run.returncode != 0:
            failures.append("%s: solvane failed with status %d:\n%s" % (name, run.returncode,
                                                                        run.stderr.decode("latin-1")))
            return
        if not os.path.exists(os.path.join(scratch, "readwij.m")):
            failures.append("%s: no readwij.m written" % name)
            return
        try:
            with open(os.path.join(scratch, "w.dat")) as f:
                saved_delays, want = parse_saved(f.read())
            if saved_delays != has_delays:
                raise FileFault("delay section %s" % ("missing" if has_delays else "written"))
            # 15 digits name a float uniquely: the saved weights, rounded
            # to float, are the network's.
            as_floats = dict(want, wInMatrix=[[to_float(w) for w in row] for row in want["wInMatrix"]])
            for fname, text in inputs.items():
                for key, matrix in parse_source(text).items():
                    compare("%s: saved %s against %s" % (name, key, fname), as_floats[key], matrix, failures)
            got = octave_load(scratch, outputs)
        except FileFault as fault:
            failures.append("%s: %s" % (name, fault))
            return
        for key in got:
            compare("%s: %s" % (name, key), got[key], want[key], failures)


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = []
    for case in CASES:
        run_case(binary, case, failures)
    if failures:
        print("\n".join(failures))
        return 1
    print("readwij.m loads every weights file as written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
