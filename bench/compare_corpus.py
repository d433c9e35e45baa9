#!/usr/bin/env python3
"""Compares two builds of the rorezide command on a folder of real PDFs.

    bench/compare_corpus.py OLD_ROREZIDE NEW_ROREZIDE DIR [--burst] [--qpdf]

For every PDF in DIR: the middle third of its pages (rorezide range) with
each build, timed, with the bytes written and what the output carries of
the document's navigation and form as qpdf and poppler read them: outline
items, outline items leading to a page of the output, named destinations,
page labels and form fields. With --burst, every file is also burst by
both builds (time and bytes); with --qpdf too, also by qpdf copying
streams as they are (--split-pages --object-streams=disable
--compress-streams=n --decode-level=none), with the new build's bytes and
time as ratios of qpdf's. Prints one line per file and the totals; needs
qpdf and pdfinfo.
"""
import json
import os
import subprocess
import sys
import tempfile
import time


def run(cmd):
    return subprocess.run(cmd, capture_output=True, text=True)


def pages_of(path):
    out = run(["pdfinfo", path]).stdout
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 0


def timed(cmd):
    best = None
    for _ in range(3):
        t = time.perf_counter()
        r = subprocess.run(cmd, capture_output=True)
        d = time.perf_counter() - t
        if r.returncode != 0:
            return None
        best = d if best is None else min(best, d)
    return best


def nav_of(path):
    """(outline items, items leading to a page, named destinations, labels, fields)"""
    r = run(["qpdf", "--json=2", "--json-key=outlines", "--json-key=pagelabels",
             "--json-key=acroform", path])
    try:
        j = json.loads(r.stdout)
    except ValueError:
        return (0, 0, 0, 0, 0)
    items = leading = 0
    stack = list(j.get("outlines", []))
    while stack:
        it = stack.pop()
        items += 1
        if it.get("destpageposfrom1") is not None:
            leading += 1
        stack.extend(it.get("kids", []))
    dests = run(["pdfinfo", "-dests", path]).stdout.count("\n")
    dests = max(dests - 1, 0)
    labels = len(j.get("pagelabels", []))
    fields = len(j.get("acroform", {}).get("fields", []))
    return (items, leading, dests, labels, fields)


def dir_bytes(d):
    return sum(os.path.getsize(os.path.join(d, f)) for f in os.listdir(d))


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    old, new, folder = sys.argv[1:4]
    burst = "--burst" in sys.argv[4:]
    against_qpdf = "--qpdf" in sys.argv[4:]
    worst_bytes = (0.0, "")
    worst_time = (0.0, "")
    tmp = tempfile.mkdtemp(prefix="rorezide-compare-")
    totals = {"old_t": 0.0, "new_t": 0.0, "old_b": 0, "new_b": 0, "old_nav": [0] * 5,
              "new_nav": [0] * 5, "in_nav": [0] * 5, "bo_t": 0.0, "bn_t": 0.0, "bo_b": 0, "bn_b": 0}
    print("file pages | time old new | bytes old new | outline items (leading) old -> new"
          " | names old -> new | labels old -> new | fields old -> new")
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not name.endswith(".pdf"):
            continue
        n = pages_of(path)
        if n < 3:
            continue
        first, last = n // 3 + 1, 2 * n // 3
        outs = {}
        line = [f"{name[:48]} {n}"]
        for tag, exe in (("old", old), ("new", new)):
            out = os.path.join(tmp, tag + ".pdf")
            t = timed([exe, "-q", "range", path, str(first), str(last), out])
            if t is None:
                outs[tag] = None
                continue
            outs[tag] = (t, os.path.getsize(out), nav_of(out))
        if not outs.get("old") or not outs.get("new"):
            print(f"{name}: a build failed")
            continue
        o, w = outs["old"], outs["new"]
        totals["old_t"] += o[0]
        totals["new_t"] += w[0]
        totals["old_b"] += o[1]
        totals["new_b"] += w[1]
        for k in range(5):
            totals["old_nav"][k] += o[2][k]
            totals["new_nav"][k] += w[2][k]
        line.append(f"{o[0]:.3f} {w[0]:.3f} | {o[1]} {w[1]}")
        line.append(f"{o[2][0]}({o[2][1]}) -> {w[2][0]}({w[2][1]}) | {o[2][2]} -> {w[2][2]}"
                    f" | {o[2][3]} -> {w[2][3]} | {o[2][4]} -> {w[2][4]}")
        new_burst = (None, 0)
        if burst:
            for tag, exe in (("old", old), ("new", new)):
                d = os.path.join(tmp, "burst-" + tag)
                subprocess.run(["rm", "-rf", d])
                t = timed([exe, "-q", "burst", path, d])
                b = dir_bytes(d) if t is not None else 0
                totals["bo_t" if tag == "old" else "bn_t"] += t or 0
                totals["bo_b" if tag == "old" else "bn_b"] += b
                line.append(f"burst {tag} {t if t is None else round(t, 3)} s {b} B")
                if tag == "new":
                    new_burst = (t, b)
            if against_qpdf:
                d = os.path.join(tmp, "burst-qpdf")
                subprocess.run(["rm", "-rf", d])
                os.makedirs(d)
                t0 = time.perf_counter()
                r = subprocess.run(["qpdf", "--split-pages", "--object-streams=disable",
                                    "--compress-streams=n", "--decode-level=none", path,
                                    os.path.join(d, "p-%d.pdf")], capture_output=True)
                tq = time.perf_counter() - t0
                bq = dir_bytes(d)
                totals["q_t"] = totals.get("q_t", 0.0) + tq
                totals["q_b"] = totals.get("q_b", 0) + bq
                if r.returncode in (0, 3) and bq > 0 and new_burst[0]:
                    rb = new_burst[1] / bq
                    rt = new_burst[0] / tq
                    worst_bytes = max(worst_bytes, (rb, name))
                    worst_time = max(worst_time, (rt, name))
                    line.append(f"qpdf {tq:.3f} s {bq} B: bytes {rb:.3f}x, time {rt:.3f}x")
        print(" | ".join(line), flush=True)
    print()
    print(f"middle thirds: time {totals['old_t']:.2f} s -> {totals['new_t']:.2f} s, "
          f"bytes {totals['old_b']} -> {totals['new_b']}")
    labels = ("outline items", "items leading to a page", "named destinations",
              "label ranges", "form fields")
    for k, label in enumerate(labels):
        print(f"  {label}: {totals['old_nav'][k]} -> {totals['new_nav'][k]}")
    if burst:
        print(f"bursts: time {totals['bo_t']:.2f} s -> {totals['bn_t']:.2f} s, "
              f"bytes {totals['bo_b']} -> {totals['bn_b']}")
    if against_qpdf:
        print(f"qpdf bursts: {totals.get('q_t', 0):.2f} s, {totals.get('q_b', 0)} bytes; "
              f"largest bytes ratio {worst_bytes[0]:.3f} ({worst_bytes[1]}), "
              f"largest time ratio {worst_time[0]:.3f} ({worst_time[1]})")
    subprocess.run(["rm", "-rf", tmp])
    return 0


if __name__ == "__main__":
    sys.exit(main())
