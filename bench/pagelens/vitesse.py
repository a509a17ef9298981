#!/usr/bin/env python3
"""Time, processor time and peak memory of pagelens beside the bare tools,
in the same run:
  - degraded scanned PDFs of 2, 20 and 40 pages: pagelens on the PDF, and
    its peer: pdftoppm rendering it at 200 dpi as grey PGM pictures (no
    encoding to speak of), then tesseract's command-line tool on every page
    (French, English and German, as pagelens reads them; French alone on the
    first page for comparison);
  - blank documents: empty pages, and scans of bare paper;
  - a large image: a 10000 x 10000 colour PNG, beside tesseract on the same
    picture in grey (the engine's own memory) and in colour.

Peak memory is the resident set high-water mark of the child process; it
must not grow with the number of pages (each page is freed before the next).
Processor time is user plus system time of the child; the tool's is that of
pdftoppm and of every tesseract run.

Usage: vitesse.py BUILD_DIR [PAGES...]   (default pages: 2 20 40)
"""
import os, subprocess, sys, tempfile, time, pathlib

here = pathlib.Path(__file__).resolve().parent


class Run:
    def __init__(self, wall, cpu, peak, code):
        self.wall, self.cpu, self.peak, self.code = wall, cpu, peak, code


def run(cmd):
    """Wall time, processor time (s) and peak RSS (MiB) of one child process."""
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        os.execvp(cmd[0], cmd)
    _, status, usage = os.wait4(pid, 0)
    return Run(time.monotonic() - start, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0,
               os.waitstatus_to_exitcode(status))


def check(r, what):
    if r.code != 0:
        print(f"{what} failed with status {r.code}")
    return r


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/release")
    counts = [int(n) for n in sys.argv[2:]] or [2, 20, 40]
    samples = str(build / "pagelens/samples/pagelens-echantillons")
    pagelens = str(build / "pagelens/pagelens")
    text = here / "textes" / "atelier.txt"
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        print("Degraded scans, per page (wall and processor seconds, peak MiB); tool = pdftoppm (PGM) + tesseract")
        print(f"{'pages':>5} | {'pagelens':>6} {'cpu':>6} {'MiB':>6} | {'render':>6} {'tess':>6} {'cpu':>6} "
              f"{'MiB':>6} {'fra MiB':>7} | {'cpu/tool':>8} {'wall/tool':>9} {'MiB/tess':>8}")
        for n in counts:
            pdf = work / f"scan-{n}.pdf"
            subprocess.run([samples, "scan", str(pdf), str(text), "--degrade", "--pages", str(n)], check=True)
            ours = check(run([pagelens, str(pdf)]), "pagelens")
            prefix = work / f"page-{n}"
            render = check(run(["pdftoppm", "-r", "200", "-gray", str(pdf), str(prefix)]), "pdftoppm")
            tess_wall = tess_cpu = tess_peak = 0.0
            pages = sorted(work.glob(f"page-{n}-*.pgm"))
            for page in pages:
                r = check(run(["tesseract", str(page), "-", "-l", "fra+eng+deu"]), "tesseract")
                tess_wall += r.wall
                tess_cpu += r.cpu
                tess_peak = max(tess_peak, r.peak)
            fra = check(run(["tesseract", str(pages[0]), "-", "-l", "fra"]), "tesseract").peak
            for page in pages:
                page.unlink()
            print(f"{n:>5} | {ours.wall / n:>6.2f} {ours.cpu / n:>6.2f} {ours.peak:>6.1f} | "
                  f"{render.wall / n:>6.2f} {tess_wall / n:>6.2f} {tess_cpu / n:>6.2f} {tess_peak:>6.1f} {fra:>7.1f} | "
                  f"{ours.cpu / (render.cpu + tess_cpu):>8.2f} {ours.wall / (render.wall + tess_wall):>9.2f} "
                  f"{ours.peak / tess_peak:>8.2f}")

        print()
        print("Blank documents, per page")
        print(f"{'document':<28} {'pages':>5} {'pagelens s':>10} {'cpu s':>6} {'MiB':>6} {'render s':>8}")
        for label, n, extra in (("empty pages", 200, []), ("scans of bare paper", 50, ["--scan"])):
            pdf = work / f"blanc-{n}.pdf"
            subprocess.run([samples, "blanc", str(pdf), str(n)] + extra, check=True)
            ours = check(run([pagelens, str(pdf)]), "pagelens")
            render = check(run(["pdftoppm", "-r", "200", "-gray", str(pdf), str(work / "blanc")]), "pdftoppm")
            for page in work.glob("blanc-*.pgm"):
                page.unlink()
            print(f"{label:<28} {n:>5} {ours.wall / n:>10.4f} {ours.cpu / n:>6.4f} {ours.peak:>6.1f} "
                  f"{render.wall / n:>8.4f}")

        print()
        side = 10000
        pixels = side * side
        colour, grey = work / "grande.png", work / "grande-gris.png"
        subprocess.run([samples, "grande", str(colour), str(here / "textes" / "voyage.txt"), str(side)], check=True)
        subprocess.run([samples, "grande", str(grey), str(here / "textes" / "voyage.txt"), str(side), "--gris"],
                       check=True)
        ours = check(run([pagelens, str(colour)]), "pagelens")
        engine = check(run(["tesseract", str(grey), "-", "-l", "fra+eng+deu"]), "tesseract")
        tool = check(run(["tesseract", str(colour), "-", "-l", "fra+eng+deu"]), "tesseract")
        print(f"Large image, {side} x {side} colour PNG")
        print(f"  pagelens            {ours.wall:6.2f} s {ours.cpu:6.2f} cpu s {ours.peak:7.1f} MiB")
        print(f"  tesseract, grey     {engine.wall:6.2f} s {engine.cpu:6.2f} cpu s {engine.peak:7.1f} MiB")
        print(f"  tesseract, colour   {tool.wall:6.2f} s {tool.cpu:6.2f} cpu s {tool.peak:7.1f} MiB")
        print(f"  pagelens beyond the engine's own: "
              f"{(ours.peak - engine.peak) * 1024 * 1024 / pixels:.2f} bytes a pixel")


if __name__ == "__main__":
    main()
