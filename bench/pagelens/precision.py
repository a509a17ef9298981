#!/usr/bin/env python3
"""Character error rate of pagelens against tesseract's command-line tool,
in the same run.

For each French text of textes/, makes scanned PDFs of several kinds:
  - clean: 300 dpi pictures of black text on white paper;
  - degraded: faded ink on grey shaded paper, specks, blur, slight skew;
  - poor scans (the "pauvre" kinds): 100 dpi pictures, grey ink on grey
    paper, about one degree of skew, blur and grain, in several fonts,
    sizes, contrasts and grains;
then runs
  - pagelens on the PDF (which renders each page at 200 dpi itself), and
  - tesseract on the same pages rendered at 200 dpi by pdftoppm, with French
    alone and with French, English and German (the languages pagelens reads),
and compares both with the known text. Whitespace is normalised (runs of
white space count as one space) before the edit distance is taken.
Last, poor-scan documents of 2, 20 and 40 pages are read the same way.

tesseract runs on one thread here: its text does not depend on it, and
the run is shorter on a busy machine (vitesse.py times it as it comes).

Usage: precision.py BUILD_DIR [--pagelens PROGRAM] [--pages N...] [--sans-outil]
  (e.g. build/release; --pagelens reads with another build of the program;
  --sans-outil leaves tesseract out and prints dashes in its columns)
"""
import argparse, json, os, subprocess, tempfile, unicodedata, pathlib

here = pathlib.Path(__file__).resolve().parent

# Each kind of scan: its name and the options of the sample maker.
KINDS = [
    ("clean", []),
    ("degraded", ["--degrade"]),
    ("pauvre serif 11", ["--pauvre"]),
    ("pauvre serif 10 pale", ["--pauvre", "--taille", "10", "--encre", "0.45"]),
    ("pauvre sans 10", ["--pauvre", "--police", "DejaVu Sans", "--taille", "10"]),
    ("pauvre roman 12 grain", ["--pauvre", "--police", "Nimbus Roman", "--taille", "12", "--bruit", "0.03"]),
    ("pauvre sans 10 grain", ["--pauvre", "--police", "Nimbus Sans", "--taille", "10", "--bruit", "0.03"]),
    ("pauvre bookman 11 dark", ["--pauvre", "--police", "URW Bookman", "--encre", "0.4", "--papier", "0.75"]),
    ("pauvre serif 11 shade", ["--pauvre", "--encre", "0.2", "--papier", "0.7", "--ombre", "0.35"]),
    ("pauvre serif 11 specks", ["--pauvre", "--taches", "0.004"]),
    ("pauvre sans 11 specks", ["--pauvre", "--police", "DejaVu Sans", "--taches", "0.006"]),
    ("pauvre serif 16 short", ["--pauvre", "--taille", "16", "--largeur", "170"]),
    ("pauvre sans 18 short", ["--pauvre", "--police", "DejaVu Sans", "--taille", "18", "--largeur", "150"]),
]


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


def cer(hypotheses, references):
    """The error rate over pages: the edit distances page by page over the length of the reference."""
    errors = length = 0
    for i, reference in enumerate(references):
        ref = normalise(reference)
        errors += distance(normalise(hypotheses[i] if i < len(hypotheses) else ""), ref)
        length += len(ref)
    return errors / max(1, length)


def references(path):
    return path.read_text().split("\f\n")


def ours(pagelens, pdf, count):
    """The text pagelens reads on each page (from its JSON records, which carry the page number)."""
    out = subprocess.run([pagelens, str(pdf), "--json"], capture_output=True, text=True).stdout
    pages = [""] * count
    for record in json.loads(out)["lignes"] if out.strip() else []:
        if 1 <= record["page"] <= count:
            pages[record["page"] - 1] += record["texte"] + " "
    return pages


def bare(work, pdf, stem, languages):
    """The text tesseract reads on each page of the PDF rendered at 200 dpi, for each language set."""
    if not languages:
        return {}
    environment = dict(os.environ, OMP_THREAD_LIMIT="1")
    prefix = work / stem
    subprocess.run(["pdftoppm", "-r", "200", "-gray", "-png", str(pdf), str(prefix)], check=True)
    pages = sorted(work.glob(f"{stem}-*.png"), key=lambda p: int(p.stem.rsplit("-", 1)[1]))
    texts = {}
    for langs in languages:
        texts[langs] = [subprocess.run(["tesseract", str(page), "-", "-l", langs], capture_output=True,
                                       text=True, env=environment).stdout for page in pages]
    for page in pages:
        page.unlink()
    return texts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/release")
    parser.add_argument("--pagelens")
    parser.add_argument("--pages", type=int, nargs="*", default=[2, 20, 40])
    parser.add_argument("--sans-outil", action="store_true")
    options = parser.parse_args()
    build = pathlib.Path(options.build)
    samples = str(build / "pagelens/samples/pagelens-echantillons")
    pagelens = options.pagelens or str(build / "pagelens/pagelens")
    outil = not options.sans_outil
    rate = lambda r: f"{r:.2%}" if r is not None else "-"
    no = None
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        print(f"{'scan':<24} {'text':<8} {'pagelens':>9} {'tess fra':>9} {'tess fra+eng+deu':>17}")
        means = []
        for kind, args in KINDS:
            total = [0.0, 0.0 if outil else no, 0.0 if outil else no]
            texts = sorted((here / "textes").glob("*.txt"))
            for text in texts:
                stem = f"{text.stem}-{len(means)}"
                pdf, ref = work / f"{stem}.pdf", work / f"{stem}.ref"
                subprocess.run([samples, "scan", str(pdf), str(text), "--reference", str(ref), "--graine", "11"] + args,
                               check=True)
                reference = references(ref)
                read = ours(pagelens, pdf, len(reference))
                tool = bare(work, pdf, stem, ("fra", "fra+eng+deu") if outil else ())
                rates = [cer(read, reference)] + [cer(tool[l], reference) if outil else no
                                                  for l in ("fra", "fra+eng+deu")]
                print(f"{kind:<24} {text.stem:<8} {rate(rates[0]):>9} {rate(rates[1]):>9} {rate(rates[2]):>17}",
                      flush=True)
                total = [t + r if r is not None else no for t, r in zip(total, rates)]
            means.append((kind, [t / len(texts) if t is not None else no for t in total]))
        print()
        print(f"{'mean':<33} {'pagelens':>9} {'tess fra':>9} {'tess fra+eng+deu':>17}")
        for kind, m in means:
            print(f"{kind:<33} {rate(m[0]):>9} {rate(m[1]):>9} {rate(m[2]):>17}")
        poor = [m for kind, m in means if kind.startswith("pauvre")]
        if poor:
            m = [sum(v[i] for v in poor) / len(poor) if poor[0][i] is not None else no for i in range(3)]
            print(f"{'all poor scans':<33} {rate(m[0]):>9} {rate(m[1]):>9} {rate(m[2]):>17}")

        print()
        print("Poor scans (serif 11) of several pages")
        print(f"{'pages':>5} {'pagelens':>9} {'tess fra+eng+deu':>17}")
        text = here / "textes" / "atelier.txt"
        for n in options.pages:
            stem = f"long-{n}"
            pdf, ref = work / f"{stem}.pdf", work / f"{stem}.ref"
            subprocess.run([samples, "scan", str(pdf), str(text), "--pauvre", "--pages", str(n), "--reference",
                            str(ref), "--graine", "11"], check=True)
            reference = references(ref)
            read = ours(pagelens, pdf, len(reference))
            tool = bare(work, pdf, stem, ("fra+eng+deu",) if outil else ())
            theirs = cer(tool["fra+eng+deu"], reference) if outil else no
            print(f"{n:>5} {rate(cer(read, reference)):>9} {rate(theirs):>17}", flush=True)


if __name__ == "__main__":
    main()
