#!/usr/bin/env python3
"""Times the command's splits at the outline and by size against a burst.

    bench/chapters_corpus.py ROREZIDE PDF...

For every PDF: burst, chapters at levels 1 and 2, and chunks --max-size
1M and 10M, each the best of three runs into a fresh directory (in /dev/shm
when there is one), with the files written, the largest file's bytes, the
bytes in all and the time as a multiple of the burst's. Status 3 (a page
larger than the limit) counts as a success; the pages named are counted.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time


def timed(cmd, out):
    best = None
    for _ in range(3):
        shutil.rmtree(out, ignore_errors=True)
        t = time.perf_counter()
        r = subprocess.run(cmd, capture_output=True, text=True)
        d = time.perf_counter() - t
        if r.returncode not in (0, 3):
            sys.exit("failed: %s\n%s" % (" ".join(cmd), r.stderr))
        best = d if best is None else min(best, d)
    sizes = [os.path.getsize(os.path.join(out, f)) for f in os.listdir(out)]
    shutil.rmtree(out, ignore_errors=True)
    return best, len(sizes), max(sizes), sum(sizes), r.stderr.count(" alone makes a file")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    rorezide = sys.argv[1]
    base = "/dev/shm" if os.path.isdir("/dev/shm") else None
    with tempfile.TemporaryDirectory(dir=base) as work:
        out = os.path.join(work, "out")
        for pdf in sys.argv[2:]:
            print(os.path.basename(pdf))
            burst = None
            runs = [("burst", ["burst", pdf, out])]
            runs += [("chapters L%d" % n, ["chapters", pdf, out, "--level", str(n)]) for n in (1, 2)]
            runs += [("max-size %s" % s, ["chunks", pdf, "--max-size", s, out]) for s in ("1M", "10M")]
            for name, args in runs:
                t, files, largest, total, over = timed([rorezide, "-q"] + args, out)
                burst = burst or t
                print("  %-13s %7.3f s  x%4.2f  %5d files, largest %10d bytes, %11d in all%s"
                      % (name, t, t / burst, files, largest, total,
                         ", %d pages over the limit" % over if over else ""))


if __name__ == "__main__":
    main()
