#!/usr/bin/env python3
"""Runs one script case: copies the case folder to a scratch directory, runs
solvane there, and compares standard output, standard error, the exit status
and every expected output file with what the case holds.

A case folder holds:
  script      the script to run (solvane is called with "script", and
              with "solvane" as its own name argv[0])
  args        optional: command-line arguments instead, one per line
  fsize       optional: a file-size limit in bytes for the run (as ulimit -f
              sets it), which solvane meets with SIGXFSZ at its default
  stdout_to   optional: where standard output goes instead of a pipe, one
              line: a device such as /dev/full, or a file name in the run
              folder, whose content is then compared with stdout (a file is
              held to the file-size limit as a pipe is not)
  stdout      expected standard output
  stderr      expected standard error
  status      expected exit status (default 0)
  expected/   optional: files the run must write, compared byte for byte
  anything else is an input file and is copied along.
The login name after "Last changed by " and the build date after
"Last compiled on: " are masked as "*" before comparing.

With --record as a third argument the case's stdout, stderr and status are
rewritten from the run (masked), and so are the files already listed in
expected/; check every recorded byte by hand before keeping it.
"""
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

MASKS = [
    (re.compile(rb"^Last changed by .*$", re.M), b"Last changed by *"),
    (re.compile(rb"^Last compiled on: .*$", re.M), b"Last compiled on: *"),
]
CASE_FILES = {"stdout", "stderr", "status", "expected", "args", "fsize", "stdout_to"}


def mask(data):
    for pattern, repl in MASKS:
        data = pattern.sub(repl, data)
    return data


def show_diff(label, want, got):
    lines = difflib.unified_diff(
        want.decode("latin-1").splitlines(keepends=True),
        got.decode("latin-1").splitlines(keepends=True),
        fromfile=label + " (expected)", tofile=label + " (actual)")
    text = "".join(lines)
    if not text:
        text = "byte difference: expected %r\n               actual   %r\n" % (want, got)
    sys.stdout.write(text if text.endswith("\n") else text + "\n")


def read(path, default=b""):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return default


def file_size_limit(case):
    """The function that sets the case's file-size limit in the child before
    solvane starts, or None when the case has none."""
    path = os.path.join(case, "fsize")
    if not os.path.exists(path):
        return None
    import resource
    with open(path, encoding="utf-8") as f:
        limit = int(f.read().strip())

    def set_limit():
        hard = resource.getrlimit(resource.RLIMIT_FSIZE)[1]
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, hard))

    return set_limit


def stdout_target(case, scratch):
    """The path that the case sends standard output to, and whether it is a
    file of the run folder (whose content is the output); (None, False) when
    standard output goes to a pipe."""
    path = os.path.join(case, "stdout_to")
    if not os.path.exists(path):
        return None, False
    with open(path, encoding="utf-8") as f:
        target = f.read().strip()
    if os.path.isabs(target):
        return target, False
    return os.path.join(scratch, target), True


def main():
    binary, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    record = len(sys.argv) > 3 and sys.argv[3] == "--record"
    failures = 0
    with tempfile.TemporaryDirectory(prefix="solvane-case-") as scratch:
        for entry in os.listdir(case):
            if entry in CASE_FILES:
                continue
            src = os.path.join(case, entry)
            if os.path.isdir(src):
                shutil.copytree(src, os.path.join(scratch, entry))
            else:
                shutil.copy2(src, os.path.join(scratch, entry))
        args_file = os.path.join(case, "args")
        if os.path.exists(args_file):
            with open(args_file, encoding="utf-8") as f:
                args = [line.rstrip("\n") for line in f if line.rstrip("\n") != ""]
        else:
            args = ["script"]
        target, target_is_output = stdout_target(case, scratch)
        stdout = open(target, "wb") if target else subprocess.PIPE
        # argv[0] is "solvane" whatever the build directory, since some
        # messages quote it. Python ignores SIGXFSZ itself; restore_signals
        # puts it back to its default in the child, as a shell leaves it, so
        # that solvane must deal with the signal on its own.
        try:
            run = subprocess.run(["solvane"] + args, executable=binary, cwd=scratch, stdin=subprocess.DEVNULL,
                                 stdout=stdout, stderr=subprocess.PIPE, timeout=300,
                                 restore_signals=True, preexec_fn=file_size_limit(case))
        finally:
            if target:
                stdout.close()
        if target:
            run.stdout = read(target) if target_is_output else b""
        if record:
            for name, got in (("stdout", run.stdout), ("stderr", run.stderr)):
                with open(os.path.join(case, name), "wb") as f:
                    f.write(mask(got))
            with open(os.path.join(case, "status"), "w") as f:
                f.write("%d\n" % run.returncode)
            expected_dir = os.path.join(case, "expected")
            for root, _, files in os.walk(expected_dir):
                for fname in files:
                    rel = os.path.relpath(os.path.join(root, fname), expected_dir)
                    got_path = os.path.join(scratch, rel)
                    if os.path.exists(got_path):
                        shutil.copy2(got_path, os.path.join(root, fname))
            return 0
        want_status = int(read(os.path.join(case, "status"), b"0").strip() or b"0")
        if run.returncode != want_status:
            print("exit status: expected %d, actual %d" % (want_status, run.returncode))
            failures += 1
        for name, got in (("stdout", run.stdout), ("stderr", run.stderr)):
            want = read(os.path.join(case, name))
            if mask(got) != mask(want):
                show_diff(name, mask(want), mask(got))
                failures += 1
        expected_dir = os.path.join(case, "expected")
        if os.path.isdir(expected_dir):
            for root, _, files in os.walk(expected_dir):
                for fname in sorted(files):
                    rel = os.path.relpath(os.path.join(root, fname), expected_dir)
                    want = read(os.path.join(root, fname))
                    got_path = os.path.join(scratch, rel)
                    if not os.path.exists(got_path):
                        print("file %s: not written" % rel)
                        failures += 1
                        continue
                    got = read(got_path)
                    if got != want:
                        show_diff("file " + rel, want, got)
                        failures += 1
    if failures:
        print("FAILED: %s" % case)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
