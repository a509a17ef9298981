#!/usr/bin/env python3
"""Character error rate of pagelens against tesseract's command-line tool.

For each French text of textes/, makes a scanned PDF (clean, then degraded:
faded ink on grey shaded paper, specks, blur, slight skew), runs
  - pagelens on the PDF (which renders each page at 200 dpi itself), and
  - tesseract on the same page rendered at 200 dpi by pdftoppm,
and compares both with the known text. Whitespace is normalised (runs of
white space count as one space) before the edit distance is taken.

Usage: precision.py BUILD_DIR   (e.g. build/release)
"""
import os, subprocess, sys, tempfile, unicodedata, pathlib

here = pathlib.Path(__file__).resolve().parent


def normalise(text):
    text = unicodedata.normalize("NFC", text).replace("\u2019", "'")
    return " ".join(text.split())


def distance(a, b):
    if len(a) < len(b):
        a, b = b, a
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def cer(hypothesis, reference):
    ref = normalise(reference)
    return distance(normalise(hypothesis), ref) / max(1, len(ref))


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/release")
    samples = build / "pagelens/samples/pagelens-echantillons"
    pagelens = build / "pagelens/pagelens"
    totals = {}
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        print(f"{'text':<12} {'scan':<9} {'pagelens':>9} {'tess fra':>9} {'tess fra+eng+deu':>17}")
        for text in sorted((here / "textes").glob("*.txt")):
            for kind in ("clean", "degraded"):
                pdf = work / f"{text.stem}-{kind}.pdf"
                ref = work / f"{text.stem}-{kind}.ref"
                cmd = [str(samples), "scan", str(pdf), str(text), "--reference", str(ref), "--graine", "11"]
                if kind == "degraded":
                    cmd.append("--degrade")
                subprocess.run(cmd, check=True)
                reference = ref.read_text().replace("\f", "")
                ours = subprocess.run([str(pagelens), str(pdf)], capture_output=True, text=True).stdout
                png = work / f"{text.stem}-{kind}"
                subprocess.run(["pdftoppm", "-r", "200", "-gray", "-png", str(pdf), str(png)], check=True)
                bare = {}
                for langs in ("fra", "fra+eng+deu"):
                    out = ""
                    for page in sorted(work.glob(f"{text.stem}-{kind}-*.png")):
                        out += subprocess.run(["tesseract", str(page), "-", "-l", langs], capture_output=True,
                                              text=True).stdout
                    bare[langs] = cer(out, reference)
                ours_cer = cer(ours, reference)
                print(f"{text.stem:<12} {kind:<9} {ours_cer:>9.2%} {bare['fra']:>9.2%} {bare['fra+eng+deu']:>17.2%}")
                t = totals.setdefault(kind, [0, 0, 0, 0])
                t[0] += ours_cer; t[1] += bare["fra"]; t[2] += bare["fra+eng+deu"]; t[3] += 1
        for kind, t in totals.items():
            print(f"{'mean':<12} {kind:<9} {t[0]/t[3]:>9.2%} {t[1]/t[3]:>9.2%} {t[2]/t[3]:>17.2%}")


if __name__ == "__main__":
    main()
