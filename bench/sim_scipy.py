#!/usr/bin/env python3
"""Times what @Sim( -nosum ) computes on two firing sequences, written with
SciPy sparse matrices as a modeller would: a sparse product for the dot
products, the norms, the cosines, and a sort of every column for the three
winners of each x step. Both sequences have 4096 neurons with 5 % of them
active in each step.

    /usr/bin/python3 bench/sim_scipy.py [SOLVANE_BENCH]

With the path of the solvane_bench program it also runs BM_SimCommand, the
same work done by @Sim, and prints the two times side by side.
"""
import json
import os
import subprocess
import sys
import time

try:
    import numpy as np
    import scipy.sparse as sp
except ImportError as missing:
    sys.exit(f"sim_scipy.py: {missing}; it needs NumPy and SciPy "
             "(Debian: python3-numpy, python3-scipy, run with /usr/bin/python3)")

NEURONS = 4096
ACTIVE = 0.05
WINNERS = 3
STEPS = (1000, 5000)


def firing(steps, seed):
    rng = np.random.default_rng(seed)
    return sp.csr_matrix((rng.random((steps, NEURONS)) < ACTIVE).astype(np.float64))


def similarity(x, y):
    dots = (y @ x.T).toarray()  # entry (i, k): y step i with x step k
    x_norm = np.asarray(x.multiply(x).sum(axis=1)).ravel()
    y_norm = np.asarray(y.multiply(y).sum(axis=1)).ravel()
    scale = np.sqrt(np.outer(y_norm, x_norm))
    sim = np.divide(dots, scale, out=np.zeros_like(dots), where=scale > 0)
    order = np.argsort(-sim, axis=0, kind="stable")[:WINNERS]  # ties to the lowest y step
    return sim, order, np.take_along_axis(sim, order, axis=0)


def scipy_seconds(steps, repeats):
    x, y = firing(steps, 1), firing(steps, 2)
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        similarity(x, y)
        best = min(best, time.perf_counter() - start)
    return best


def solvane_seconds(program):
    if not (os.path.isfile(program) and os.access(program, os.X_OK)):
        sys.exit(f"sim_scipy.py: no benchmark program at {program}: solvane_bench is built only "
                 "when Google Benchmark is found at configure time (Debian: libbenchmark-dev; "
                 "install it and configure again), or run this script without an argument "
                 "to time SciPy alone")
    run = subprocess.run(
        [program, "--benchmark_filter=BM_SimCommand", "--benchmark_format=json"],
        capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"sim_scipy.py: {program} ended with status {run.returncode}:\n{run.stderr}")
    seconds = {}
    for entry in json.loads(run.stdout)["benchmarks"]:
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
        seconds[int(entry["name"].split("/")[1])] = entry["real_time"] * scale
    return seconds


def main():
    solvane = solvane_seconds(sys.argv[1]) if len(sys.argv) > 1 else {}
    print(f"{'steps':>6} {'SciPy s':>9} {'@Sim s':>9} {'SciPy/@Sim':>11}")
    for steps in STEPS:
        ours = solvane.get(steps)
        theirs = scipy_seconds(steps, 3 if steps <= 1000 else 2)
        if ours is None:
            print(f"{steps:>6} {theirs:>9.3f}")
        else:
            print(f"{steps:>6} {theirs:>9.3f} {ours:>9.3f} {theirs / ours:>10.1f}x")


if __name__ == "__main__":
    main()
