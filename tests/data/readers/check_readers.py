#!/usr/bin/python3
"""Reads the files that @SaveData writes with third-party readers: every
MATLAB level-4 file with scipy.io.loadmat, the text files meant for it with
numpy.loadtxt, and checks names, shapes and values.

Usage: check_readers.py <solvane binary> <inputs folder>

The inputs folder holds "script" and its input files. The script is run in a
scratch copy of the folder under the name "2.5", so that the string variable
InputFile holds a numeric text (no command can set a string variable yet).
A mismatch is a fault in the writer, not in the reader.
"""
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import numpy as np
    import scipy.io
except ImportError as missing:
    # Without the readers this check cannot run: skipped (77) on a machine
    # that lacks them, a failure where they are required (CI installs them).
    print("numpy/scipy not available: %s" % missing)
    sys.exit(1 if os.environ.get("SOLVANE_REQUIRE_READERS") else 77)

NEURONS = 3500  # the network size at start-up
# The inputs: s.txt holds the patterns {0, 2}, {}, {1}; m.txt the ragged rows
# [1 2 3], [4], [0.1 -2.5] (stored as floats).
SEQ_TRIPLETS = np.array([[1, 1, 1], [1, 3, 1], [3, 2, 1], [3, NEURONS, 0]], dtype=float)
SEQ_FULL = np.array([[1, 0, 1], [0, 0, 0], [0, 1, 0]], dtype=float)
ROWS = np.array([[1, 2, 3], [4, 0, 0], [float(np.float32(0.1)), -2.5, 0]])
CON = float(np.float32(0.1))  # the float variable Con

failures = []


def check(label, got, want):
    got = np.asarray(got)
    want = np.asarray(want)
    if got.shape != want.shape:
        failures.append("%s: shape %s, expected %s" % (label, got.shape, want.shape))
    elif got.dtype.kind in "US" or want.dtype.kind in "US":
        if not np.array_equal(got, want):
            failures.append("%s: %r, expected %r" % (label, got, want))
    elif not np.array_equal(got.astype(float), want.astype(float)):
        failures.append("%s: values\n%r\nexpected\n%r" % (label, got, want))


def load_mat(path):
    data = scipy.io.loadmat(path)
    return {k: v for k, v in data.items() if not k.startswith("__")}


def main():
    binary, inputs = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="solvane-readers-") as scratch:
        for entry in os.listdir(inputs):
            shutil.copy2(os.path.join(inputs, entry), scratch)
        os.rename(os.path.join(scratch, "script"), os.path.join(scratch, "2.5"))
        run = subprocess.run([binary, "2.5"], cwd=scratch, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        if run.returncode != 0:
            print("solvane failed with status %d:\n%s" % (run.returncode, run.stderr.decode("latin-1")))
            return 1

        def path(name):
            return os.path.join(scratch, name)

        # One record per file: the name is the data name, the shape and the
        # values those of the structure.
        singles = [
            ("seq.mat", "S", SEQ_TRIPLETS),
            ("seqfull.mat", "S", SEQ_FULL),
            ("mat.mat", "M", ROWS),
            ("ana.mat", "A", ROWS),
            ("ni.mat", "ni", [[NEURONS]]),
            ("con.mat", "Con", [[CON]]),
            ("text.mat", "LearningRuleType", np.array(["PostSyn"])),
            ("empty.mat", "riseFile", [[0]]),
            ("number.mat", "InputFile", [[2.5]]),
        ]
        for fname, name, want in singles:
            data = load_mat(path(fname))
            if list(data) != [name]:
                failures.append("%s: names %s, expected [%r]" % (fname, list(data), name))
                continue
            check("%s:%s" % (fname, name), data[name], want)

        # Records appended one after another form one file of named matrices.
        data = load_mat(path("all.mat"))
        want_all = {"S": SEQ_TRIPLETS, "M": ROWS, "A": ROWS, "ni": [[NEURONS]], "Con": [[CON]],
                    "LearningRuleType": np.array(["PostSyn"]), "riseFile": [[0]], "InputFile": [[2.5]]}
        if sorted(data) != sorted(want_all):
            failures.append("all.mat: names %s, expected %s" % (sorted(data), sorted(want_all)))
        for name, want in want_all.items():
            if name in data:
                check("all.mat:" + name, data[name], want)

        # Text files: the sequence's lines of triplets, the padded forms and
        # the variables load as plain numeric tables. Text holds 6 digits.
        full = np.zeros((3, NEURONS))
        full[0, 0] = full[0, 2] = full[2, 1] = 1
        texts = [
            ("seq.txt", SEQ_TRIPLETS),
            ("seqfull.txt", full),
            ("mat.txt", [[1, 2, 3], [4, 0, 0], [0.1, -2.5, 0]]),
            ("ana.txt", [[1, 2, 3], [4, 0, 0], [0.1, -2.5, 0]]),
            ("ni.txt", NEURONS),
            ("con.txt", 0.1),
        ]
        for fname, want in texts:
            check(fname, np.loadtxt(path(fname)), want)

    if failures:
        print("\n".join(failures))
        return 1
    print("all files read as written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
