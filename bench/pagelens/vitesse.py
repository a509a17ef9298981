#!/usr/bin/env python3
"""Seconds per page and peak memory of pagelens on scanned PDFs, beside
tesseract's command-line tool on the same pages rendered at 200 dpi.

Peak memory is the resident set high-water mark of the child process; it
must not grow with the number of pages (each page is freed before the next).

Usage: vitesse.py BUILD_DIR [PAGES...]   (default pages: 2 20)
"""
import os, resource, subprocess, sys, tempfile, time, pathlib

here = pathlib.Path(__file__).resolve().parent


def run(cmd):
    """Wall time and peak RSS (MiB) of one child process."""
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        os.execvp(cmd[0], cmd)
    _, status, usage = os.wait4(pid, 0)
    return time.monotonic() - start, usage.ru_maxrss / 1024.0, os.waitstatus_to_exitcode(status)


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/release")
    counts = [int(n) for n in sys.argv[2:]] or [2, 20]
    samples = build / "pagelens/samples/pagelens-echantillons"
    pagelens = build / "pagelens/pagelens"
    text = here / "textes" / "atelier.txt"
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        print(f"{'pages':>5} {'pagelens s/page':>16} {'peak MiB':>9} {'tesseract s/page':>17} {'peak MiB':>9}")
        for n in counts:
            pdf = work / f"scan-{n}.pdf"
            subprocess.run([str(samples), "scan", str(pdf), str(text), "--degrade", "--pages", str(n)], check=True)
            seconds, peak, code = run([str(pagelens), str(pdf)])
            if code != 0:
                print(f"pagelens failed with status {code}")
            prefix = work / f"page-{n}"
            subprocess.run(["pdftoppm", "-r", "200", "-gray", "-png", str(pdf), str(prefix)], check=True)
            tess_seconds, tess_peak = 0.0, 0.0
            for page in sorted(work.glob(f"page-{n}-*.png")):
                s, p, _ = run(["tesseract", str(page), "-", "-l", "fra+eng+deu"])
                tess_seconds += s
                tess_peak = max(tess_peak, p)
            print(f"{n:>5} {seconds / n:>16.2f} {peak:>9.1f} {tess_seconds / n:>17.2f} {tess_peak:>9.1f}")


if __name__ == "__main__":
    main()
