// The preprocessing filters on a page-sized bitmap, beside leptonica's own
// scaling as the peer. Read as ratios.
#include "pagelens/Pretraitement.h"
#include "pagelens/samples/Echantillons.h"
#include "platform/pagelens/ImageFilters.h"

#include <allheaders.h>
#include <benchmark/benchmark.h>

namespace {

namespace ech = pagelens::echantillons;

// Draws and degrades the page once, at the first call, so that the cases here work on the same
// pixels.
const vemo::platform::Image& page()
{
    // A page 1000 pixels wide: it is enlarged 1.5 times, the common case of a
    // phone photo of a receipt.
    static const vemo::platform::Image image = [] {
        std::vector<ech::LigneTexte> lignes;
        // Thirty lines, 24 apart: the second value runs from 60 to 60 + 24 x 29 = 756, below the
        // 780 given to dessinerTexte.
        for (int i = 0; i < 30; ++i)
            lignes.push_back({40, 60.0 + 24 * i, 12, "Ligne de texte ordinaire pour mesurer les filtres"});
        vemo::platform::Image im = ech::dessinerTexte(lignes, 360, 780, 200);
        ech::degrader(im, ech::Defauts{0.45, 0.8, 0.3, 0.004, 1.2, 3});
        return im;
    }();
    return image;
}

void BM_LanczosScale(benchmark::State& state)
{
    // The filters are made once, outside the loop, so their set-up is not timed.
    const auto filtres = vemo::platform::makeImageFilters();
    for (auto _ : state)
        benchmark::DoNotOptimize(filtres->lanczosScale(page(), 1.5f, 1.0f));
}
BENCHMARK(BM_LanczosScale)->Unit(benchmark::kMillisecond);

void BM_LeptonicaScaleGeneral(benchmark::State& state)
{
    const vemo::platform::Image& im = page();
    PIX* pix = pixCreate(im.width, im.height, 8);
    // Leptonica works on its own PIX format, so the page is copied pixel by pixel into an 8-bit
    // one before the timing starts.
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            pixSetPixel(pix, x, y, im.row(y)[x]);
    for (auto _ : state) {
        // The same factor of 1.5 in both directions; the zeros turn sharpening off, leaving the
        // scaling alone.
        PIX* scaled = pixScaleGeneral(pix, 1.5f, 1.5f, 0.0f, 0);
        benchmark::DoNotOptimize(scaled);
        // Each call returns a new PIX that the caller owns; without this the memory would grow
        // with every iteration.
        pixDestroy(&scaled);
    }
    pixDestroy(&pix);
}
BENCHMARK(BM_LeptonicaScaleGeneral)->Unit(benchmark::kMillisecond);

void BM_DocumentEnhance(benchmark::State& state)
{
    const auto filtres = vemo::platform::makeImageFilters();
    // The conversion by toFilterImage is inside the loop, so its cost is part of this figure.
    for (auto _ : state)
        benchmark::DoNotOptimize(filtres->documentEnhance(vemo::platform::toFilterImage(page()), 1.0f));
}
BENCHMARK(BM_DocumentEnhance)->Unit(benchmark::kMillisecond);

void BM_Pretraiter(benchmark::State& state)
{
    const auto filtres = vemo::platform::makeImageFilters();
    for (auto _ : state)
        benchmark::DoNotOptimize(pagelens::pretraiter(page(), *filtres));
}
BENCHMARK(BM_Pretraiter)->Unit(benchmark::kMillisecond);

}  // namespace
