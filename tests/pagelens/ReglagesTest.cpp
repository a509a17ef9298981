/*
 * Checks how the command line becomes settings, and the small helpers that go with it: reading
 * whole numbers, telling a PDF by its name and removing an extension. They work on strings alone,
 * so the tests are tables of inputs and expected values and need no files. Bad options are never
 * reported: a misspelt one is ignored, and a bad page limit falls back to 0, which means no limit.
 */
#include "pagelens/Reglages.h"

#include <gtest/gtest.h>

namespace pagelens {
namespace {

TEST(Reglages, NoPathGivesNothing)
{
    EXPECT_FALSE(lireArguments({}));
    EXPECT_FALSE(lireArguments({"pagelens"}));
}

// An option counts only when the whole word matches, case included, so "--JSON" and "--json=1"
// change nothing. The full argument list, program name included, is kept in args.
TEST(Reglages, OptionsAreExactWordsAnywhere)
{
    struct Cas {
        std::vector<std::string> args;
        std::string chemin;
        bool json, brut, debug, force;
    };
    const Cas cas[] = {
        {{"p", "a.pdf"}, "a.pdf", false, false, false, false},
        {{"p", "a.pdf", "--json", "--brut", "--debug", "--force-ocr"}, "a.pdf", true, true, true, true},
        {{"p", "a.pdf", "--force-ocr", "--json"}, "a.pdf", true, false, false, true},
        // The path is always the first argument, even when it looks like an option.
        {{"p", "--json"}, "--json", true, false, false, false},
        {{"p", "a.png", "--JSON", "-json", "--json=1", "--Debug"}, "a.png", false, false, false, false},
    };
    for (const Cas& c : cas) {
        const std::optional<Reglages> r = lireArguments(c.args);
        ASSERT_TRUE(r);
        SCOPED_TRACE(c.args.size() > 2 ? c.args[2] : c.args[1]);
        EXPECT_EQ(r->chemin, c.chemin);
        EXPECT_EQ(r->sortieJSON, c.json);
        EXPECT_EQ(r->sansPretraitement, c.brut);
        EXPECT_EQ(r->debug, c.debug);
        EXPECT_EQ(r->forcerOCR, c.force);
        EXPECT_EQ(r->args, c.args);
    }
}

// Only the first --pages is looked at, even when its value is bad: "x" followed by a valid 7 still
// gives 0. A negative limit becomes 0 too. The largest 64-bit value is accepted, and one more
// gives 0 instead of being cut to the maximum.
TEST(Reglages, PagesOption)
{
    struct Cas {
        std::vector<std::string> args;
        std::int64_t maxPages;
    };
    const Cas cas[] = {
        {{"p", "a.pdf"}, 0},
        {{"p", "a.pdf", "--pages", "3"}, 3},
        {{"p", "a.pdf", "--pages", "+4"}, 4},
        {{"p", "a.pdf", "--pages", "0"}, 0},
        {{"p", "a.pdf", "--pages", "-2"}, 0},
        {{"p", "a.pdf", "--pages", "deux"}, 0},
        {{"p", "a.pdf", "--pages", "2x"}, 0},
        {{"p", "a.pdf", "--pages", " 2"}, 0},
        {{"p", "a.pdf", "--pages"}, 0},
        {{"p", "a.pdf", "--pages", "2", "--pages", "7"}, 2},
        {{"p", "a.pdf", "--pages", "x", "--pages", "7"}, 0},
        {{"p", "a.pdf", "--pages", "9223372036854775807"}, 9223372036854775807},
        {{"p", "a.pdf", "--pages", "9223372036854775808"}, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.args.size() > 3 ? c.args[3] : "(none)");
        EXPECT_EQ(lireArguments(c.args)->maxPages, c.maxPages);
    }
}

// The whole string must be an optional sign followed by digits, so a trailing space or a lone sign
// is refused. The lowest 64-bit value must pass, though its positive counterpart doesn't fit the
// type.
TEST(Reglages, DecimalIntegers)
{
    EXPECT_EQ(lireEntier("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(lireEntier("-0"), 0);
    EXPECT_EQ(lireEntier("007"), 7);
    for (const char* refuse : {"", "+", "-", "1.0", "1e3", "0x10", "--1", "12 "})
        EXPECT_FALSE(lireEntier(refuse)) << refuse;
}

// Only the last extension of the file name counts, in any case. A dot is needed, so "pdf" alone is
// no PDF, and an extension on a folder name is ignored.
TEST(Reglages, InputKindFromTheExtensionAlone)
{
    struct Cas {
        const char* chemin;
        bool pdf;
    };
    const Cas cas[] = {
        {"a.pdf", true},   {"A.PDF", true}, {"dossier/a.Pdf", true}, {"a.pdf.png", false},     {"a", false},
        {"a.pdfx", false}, {"pdf", false},  {"a.png", false},        {"dossier.pdf/a", false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(estCheminPdf(c.chemin), c.pdf) << c.chemin;
}

TEST(Reglages, PathWithoutExtension)
{
    EXPECT_EQ(cheminSansExtension("scan.pdf"), "scan");
    EXPECT_EQ(cheminSansExtension("/d/facture.2024.png"), "/d/facture.2024");
    // The dot belongs to the folder, so cutting at the last dot of the whole path would lose the
    // file name.
    EXPECT_EQ(cheminSansExtension("d.x/photo"), "d.x/photo");
}

}  // namespace
}  // namespace pagelens
