#!/usr/bin/python3
"""Reads the analysis files of @Train and @Test with numpy.loadtxt and checks
that every field lands in a column of its own, with the values the run must
give.

Usage: check_analysis_numpy.py <solvane binary>

The network has 10000 synapses, one of them with weight 0 and none that
learns (mu 0), so FracZeroWij is 1/10000 after every trial: the float
nearest 1e-4, written "9.999999747e-05", wider than its field of 14. A
value run into the one before it makes the line unreadable.
"""
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
except ImportError as missing:
    # Without numpy this check cannot run: skipped (77) on a machine that
    # lacks it, a failure where the readers are required (CI installs it).
    print("numpy not available: %s" % missing)
    sys.exit(1 if os.environ.get("SOLVANE_REQUIRE_READERS") else 77)

NEURONS = 100
TRIALS = 3
STEPS = 7
TRAIN_FIELDS = ["Trial", "AveTrainAct", "AvgWij", "AvgWij0", "FracZeroWij", "SumWij", "SumOf0s", "Num0s",
                "sumPyrToInternrnWt", "numPyrToInternrnWt0"]

SCRIPT = """@SetVar( ni %d mu 0 )
@CreateNetwork( -connfrom w.dat )
@LoadData( -to S -from s.txt )
@Train( -name S -trials %d -analysis train.txt )
@Test( -name S -time %d -analysis test.txt )
""" % (NEURONS, TRIALS, STEPS)


def weights_file():
    """Every neuron takes input from all neurons with weight 0.5, except
    that the first synapse of neuron 0 has weight 0."""
    lines = [str(NEURONS), ("%d " % NEURONS) * NEURONS]
    pres = " ".join(str(p) for p in range(NEURONS)) + " "
    lines += [pres] * NEURONS
    for j in range(NEURONS):
        weights = ["0.5"] * NEURONS
        if j == 0:
            weights[0] = "0"
        lines.append(" ".join(weights) + " ")
    return "\n".join(lines) + "\n"


def sequence_file():
    """Three patterns of ten neurons each."""
    rows = []
    for p in range(3):
        rows.append("".join("1" if 10 * p <= n < 10 * p + 10 else "0" for n in range(NEURONS)))
    return "\n".join(rows) + "\n"


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="solvane-analysis-") as scratch:
        for name, text in (("script", SCRIPT), ("w.dat", weights_file()), ("s.txt", sequence_file())):
            with open(os.path.join(scratch, name), "w") as f:
                f.write(text)
        run = subprocess.run([binary, "script"], cwd=scratch, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        if run.returncode != 0:
            print("solvane failed with status %d:\n%s" % (run.returncode, run.stderr.decode("latin-1")))
            return 1
        train_path = os.path.join(scratch, "train.txt")
        test_path = os.path.join(scratch, "test.txt")
        with open(train_path) as f:
            train_text = f.read()
        # The run is one whose FracZeroWij fills its field of 14.
        if "9.999999747e-05" not in train_text:
            failures.append("train.txt: FracZeroWij is not the 15-character 9.999999747e-05:\n" + train_text)

        header = train_text.split("\n", 1)[0].split()
        if header != TRAIN_FIELDS:
            failures.append("train.txt: header %r" % header)
        try:
            train = np.loadtxt(train_path, skiprows=1, ndmin=2)
            test = np.loadtxt(test_path, ndmin=2)
        except ValueError as fault:
            print("numpy.loadtxt cannot read the analysis files: %s\n%s" % (fault, train_text))
            return 1
        if train.shape != (TRIALS, len(TRAIN_FIELDS)):
            failures.append("train.txt: shape %s, expected %s" % (train.shape, (TRIALS, len(TRAIN_FIELDS))))
        else:
            synapses = NEURONS * NEURONS
            want = {
                "Trial": np.arange(1, TRIALS + 1),
                "AvgWij": np.full(TRIALS, 0.5),
                "AvgWij0": np.full(TRIALS, float(np.float32(np.float32(0.5 * (synapses - 1)) / synapses))),
                "FracZeroWij": np.full(TRIALS, float(np.float32(1.0 / synapses))),
                "SumOf0s": np.zeros(TRIALS),
                "Num0s": np.ones(TRIALS),
            }
            for field, values in want.items():
                column = train[:, TRAIN_FIELDS.index(field)]
                # Ten significant digits are written: compare to that.
                if not np.allclose(column, values, rtol=1e-9, atol=0):
                    failures.append("train.txt: column %s is %r, expected %r" % (field, column, values))

        if test.shape != (STEPS, 2):
            failures.append("test.txt: shape %s, expected %s" % (test.shape, (STEPS, 2)))
        elif not np.array_equal(test[:, 0], np.arange(1, STEPS + 1)) or not np.all((test[:, 1] >= 0) &
                                                                                  (test[:, 1] <= 1)):
            failures.append("test.txt: columns\n%r" % test)
    if failures:
        print("\n".join(failures))
        return 1
    print("numpy.loadtxt reads one column per field of both analysis files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
