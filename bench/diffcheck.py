#!/usr/bin/env python3
"""Differential check: two builds of the rorezide command on the same files.

    bench/diffcheck.py OLD_ROREZIDE NEW_ROREZIDE [--bench ROREZIDE_BENCH]
                       [--burst-limit BYTES] [FILE_OR_DIR ...]

For a change that must not change any result (a faster reading of the same
files), build the commit before it in a separate worktree, for instance

    git worktree add --detach ../base main && cmake -S ../base -B ../base/build
    cmake --build ../base/build --target rorezide_cli

and run this script with that build's command and the new one. For every
file it runs, with each build:

  * rorezide count FILE: exit status, standard output and standard error;
  * rorezide range FILE 1 1 OUT and rorezide range FILE N N OUT (N the page
    count; only 1 1 when the file does not load, for its message): exit
    status, both streams and the bytes written;
  * rorezide burst FILE DIR for files of at most --burst-limit bytes
    (default 4 MB): exit status, both streams, and every file written, by
    name and bytes;

and reports every difference. The files: those named (directories are read
for their regular files, not recursively), the fuzz seeds and saved
regressions of this checkout, its examples, and with --bench the documents
the benchmark program and the test suite generate (rorezide_bench inputs
DIR: the fixture documents, the hostile documents of the bounds tests, the
benchmark's inputs). Exits 0 when nothing differs, 1 otherwise.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

TIMEOUT = 600


def run(cmd):
    try:
        p = subprocess.run(cmd, capture_output=True, timeout=TIMEOUT)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        return "timeout", b"", b""


def files_in(path):
    if os.path.isdir(path):
        return sorted(os.path.join(path, n) for n in os.listdir(path)
                      if os.path.isfile(os.path.join(path, n)))
    return [path] if os.path.isfile(path) else []


def read_tree(path):
    """Every regular file under path, by its name relative to path."""
    out = {}
    if os.path.isfile(path):
        with open(path, "rb") as f:
            return {"": f.read()}
    for root, _, names in os.walk(path):
        for n in names:
            full = os.path.join(root, n)
            with open(full, "rb") as f:
                out[os.path.relpath(full, path)] = f.read()
    return out


def job(cli, args, out):
    """Runs one job writing to out, returns what it gave and removes out."""
    result = run([cli] + args)
    written = read_tree(out) if os.path.exists(out) else None
    if os.path.isdir(out):
        shutil.rmtree(out)
    elif os.path.exists(out):
        os.remove(out)
    return result, written


def describe(a, b):
    (ra, wa), (rb, wb) = a, b
    notes = []
    for what, x, y in (("status", ra[0], rb[0]), ("stdout", ra[1], rb[1]),
                       ("stderr", ra[2], rb[2])):
        if x != y:
            notes.append("%s %r -> %r" % (what, x[:200] if isinstance(x, bytes) else x,
                                          y[:200] if isinstance(y, bytes) else y))
    if wa != wb:
        if wa is None or wb is None:
            notes.append("output %s -> %s" % ("none" if wa is None else "written",
                                              "none" if wb is None else "written"))
        else:
            names = sorted(set(wa) | set(wb))
            bad = [n for n in names if wa.get(n) != wb.get(n)]
            notes.append("output differs in %d of %d files (%s)" %
                         (len(bad), len(names), ", ".join(bad[:5])))
    return notes


def check_file(old, new, path, scratch, burst_limit, stats):
    out = os.path.join(scratch, "out.pdf")
    outdir = os.path.join(scratch, "burst")
    diffs = []

    def compare(label, args, target):
        a = job(old, args, target)
        b = job(new, args, target)
        stats["jobs"] += 1
        notes = describe(a, b)
        if notes:
            diffs.append("%s: %s" % (label, "; ".join(notes)))
        return b

    (status, stdout, _), _ = compare("count", ["count", path], out)
    pages = int(stdout.strip()) if status == 0 and stdout.strip().isdigit() else 0
    stats["pages"] += pages
    ranges = [(1, 1)] + ([(pages, pages)] if pages > 1 else [])
    for first, last in ranges:
        compare("range %d %d" % (first, last),
                ["-q", "range", path, str(first), str(last), out], out)
    if os.path.getsize(path) <= burst_limit:
        compare("burst", ["burst", path, outdir], outdir)
        stats["bursts"] += 1
    return diffs


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("paths", nargs="*")
    ap.add_argument("--bench", help="rorezide_bench, to write the generated documents")
    ap.add_argument("--burst-limit", type=int, default=4 << 20)
    args = ap.parse_intermixed_args()

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    scratch = tempfile.mkdtemp(prefix="rorezide-diffcheck-")
    files = []
    if args.bench:
        inputs = os.path.join(scratch, "inputs")
        if subprocess.run([args.bench, "inputs", inputs]).returncode != 0:
            sys.exit("diffcheck: %s could not write the generated documents" % args.bench)
        for sub in ("fixture", "hostile", "bench"):
            files += files_in(os.path.join(inputs, sub))
    for d in ("fuzz/seeds/pdf", "fuzz/regressions/fuzz_load", "fuzz/regressions/fuzz_split",
              "examples"):
        files += [f for f in files_in(os.path.join(root, d)) if not f.endswith("README")]
    for p in args.paths:
        files += files_in(p)

    stats = {"jobs": 0, "pages": 0, "bursts": 0}
    differing = 0
    try:
        for path in files:
            diffs = check_file(args.old, args.new, path, scratch, args.burst_limit, stats)
            if diffs:
                differing += 1
                print("DIFF %s" % path)
                for d in diffs:
                    print("     " + d)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d files, %d jobs compared (%d bursts), %d pages counted: %s" %
          (len(files), stats["jobs"], stats["bursts"], stats["pages"],
           "no difference" if differing == 0 else "%d files differ" % differing))
    sys.exit(0 if differing == 0 else 1)


if __name__ == "__main__":
    main()
