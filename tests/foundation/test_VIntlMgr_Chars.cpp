// The intl manager's character questions: classes, case mapping, words,
// whole-word searches, bidirectional runs and the Mac Roman class tests.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/foundation/VStringTestAccess.h"
#include "toolbox/foundation/VBidiRun.h"
#include "toolbox/foundation/VCollator.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VMemory.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/values/VCompareOptions.h"

namespace vemo {
namespace {

using Ranges = std::vector<std::pair<int32, int32>>;

VString U16(const char16_t* text)
{
    return VString(text);
}

// IsDigit is wider than CharDigitValue: 0x0662 and 0x00B2 belong to the digit class, yet their
// value is -1 and only u'0' to u'9' give a number here. Symbols such as u'$' and u'+' fall in no
// class, so a unit that is neither letter, digit nor space need not be punctuation.
TEST(VIntlMgrChars, ClassTable)
{
    struct Row {
        UniChar c;
        bool alpha;
        bool digit;
        bool punctuation;
        bool space;
    };
    const Row rows[] = {
        {u'A', true, false, false, false},    {u'z', true, false, false, false},
        {0x00E9, true, false, false, false},  {0x0416, true, false, false, false},
        {0x1E00, true, false, false, false},  {0x00AA, true, false, false, false},
        {0x4E00, true, false, false, false},  {0x9FA5, true, false, false, false},
        {0x4E01, false, false, false, false},  // the CJK block is listed by its ends only
        {0xAC00, true, false, false, false},  {0xAC01, false, false, false, false},
        {0x00D7, false, false, false, false}, {0x00F7, false, false, false, false},
        {u'0', false, true, false, false},    {u'9', false, true, false, false},
        {0x00B2, false, true, false, false},  {0x2460, false, true, false, false},
        {0x0662, false, true, false, false},  {0xFF10, false, true, false, false},
        {u'@', false, false, true, false},    {0x00BF, false, false, true, false},
        {u'!', false, false, true, false},    {u'_', false, false, true, false},
        {u'$', false, false, false, false},   {u'^', false, false, false, false},
        {u'+', false, false, false, false},   {0x3001, false, false, true, false},
        {u' ', false, false, false, true},    {0x00A0, false, false, false, true},
        {0x2000, false, false, false, true},  {0x200B, false, false, false, true},
        {0x3000, false, false, false, true},  {u'\t', false, false, false, false},
        {0x200C, false, false, false, false}, {0, false, false, false, false},
        {0xFFFF, false, false, false, false}, {0xFFDC, true, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.c));
        EXPECT_EQ(VIntlMgr::IsAlpha(row.c), row.alpha);
        EXPECT_EQ(VIntlMgr::IsDigit(row.c), row.digit);
        EXPECT_EQ(VIntlMgr::IsPunctuation(row.c), row.punctuation);
        EXPECT_EQ(VIntlMgr::IsSpace(row.c, false), row.space);
        EXPECT_EQ(VIntlMgr::IsSpace(row.c, true), row.space);
    }
    for (UniChar c = u'0'; c <= u'9'; ++c)
        EXPECT_EQ(VIntlMgr::CharDigitValue(c), c - u'0');
    EXPECT_EQ(VIntlMgr::CharDigitValue(0x0662), -1);
    EXPECT_EQ(VIntlMgr::CharDigitValue(u'a'), -1);
    EXPECT_EQ(VIntlMgr::CharDigitValue(0x00B2), -1);
}

// The table built for a mask starts with the number of ranges and the mean of their first units,
// followed by the first and last unit of each range, both inclusive. The caller owns the table and
// frees it with VMemory::DisposePtr.
TEST(VIntlMgrChars, RangeTables)
{
    // A class map with two ranges and a lone unit.
    std::vector<uint8> classMap(0x10000, 0);
    for (int c = 10; c <= 20; ++c)
        classMap[c] = 0x1;
    // Carries two bits, so this unit has to appear in the table for 0x1 and also in the one for
    // 0x2.
    classMap[100] = 0x3;
    // The last unit of the map: its range has to be closed at the end of the scan, with no next
    // unit to end it.
    classMap[0xFFFF] = 0x1;
    uint16* table = VIntlMgr::_FillOneRangesArray(classMap.data(), 0x1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 3);
    // 10 + 100 + 65535 is 65645, and a third of that, rounded down, is 21881. A lone unit counts
    // as a range whose first and last are equal.
    EXPECT_EQ(table[1], (10 + 100 + 0xFFFF) / 3);
    const uint16 expected[] = {10, 20, 100, 100, 0xFFFF, 0xFFFF};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(table[2 + i], expected[i]) << i;
    for (const int c : {9, 21, 99, 101, 0xFFFE, 0})
        EXPECT_FALSE(VIntlMgr::_CharTest(static_cast<UniChar>(c), table)) << c;
    for (const int c : {10, 15, 20, 100, 0xFFFF})
        EXPECT_TRUE(VIntlMgr::_CharTest(static_cast<UniChar>(c), table)) << c;
    VMemory::DisposePtr(table);

    table = VIntlMgr::_FillOneRangesArray(classMap.data(), 0x2);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table[1], 100);
    VMemory::DisposePtr(table);

    // No unit has this bit. The table still exists and has to be freed, and its mean is 0, so the
    // builder must not divide by a count of zero.
    table = VIntlMgr::_FillOneRangesArray(classMap.data(), 0x4);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 0);
    EXPECT_FALSE(VIntlMgr::_CharTest(100, table));
    VMemory::DisposePtr(table);

    // The stored tables answer the same from either end.
    EXPECT_TRUE(VIntlMgr::_FillRangesArrays());
}

TEST(VIntlMgrChars, CaseMappingTable)
{
    struct Row {
        const char16_t* text;
        bool upper;
        const char16_t* mapped;
    };
    const Row rows[] = {
        {u"stra\u00DFe", true, u"STRASSE"},  // German sharp s becomes two letters
        {u"STRASSE", false, u"strasse"},
        {u"\u1E9E", false, u"\u00DF"},                                      // capital sharp s
        {u"\u039F\u0394\u039F\u03A3", false, u"\u03BF\u03B4\u03BF\u03C2"},  // final sigma
        {u"\u03A3\u039F\u03A6\u039F\u03A3", false, u"\u03C3\u03BF\u03C6\u03BF\u03C2"},
        {u"\u03C3\u03BF\u03C6\u03BF\u03C2", true, u"\u03A3\u039F\u03A6\u039F\u03A3"},
        // No language rules: I and i map as in English, also for Turkish.
        {u"I", false, u"i"},
        {u"i", true, u"I"},
        {u"\u0131", true, u"I"},         // dotless i
        {u"\u0130", false, u"i\u0307"},  // capital I with dot
        {u"\uFB01", true, u"FI"},        // ligature
        {u"\u00C9cole", false, u"\u00E9cole"},
        {u"\u00E9cole", true, u"\u00C9COLE"},
        {u"abc123!", true, u"ABC123!"},
        {u"\U0001D400", false, u"\U0001D400"},  // no case
        {u"\U00010400", false, u"\U00010428"},  // Deseret, outside the basic plane
    };
    for (const Row& row : rows) {
        VString text(row.text);
        VIntlMgr::ToUpperLowerCase(text, false, row.upper);
        EXPECT_EQ(U8(text), U8(U16(row.mapped))) << U8(U16(row.text));
    }
    VString empty;
    VIntlMgr::ToUpperLowerCase(empty, false, false);
    EXPECT_TRUE(empty.IsEmpty());

    // Long texts, and texts that grow past the first buffer.
    std::u16string longText;
    std::u16string longUpper;
    for (int i = 0; i < 400; ++i) {
        longText += u"\u00DF";
        longUpper += u"SS";
    }
    VString text(longText.c_str());
    VIntlMgr::ToUpperLowerCase(text, false, true);
    EXPECT_EQ(text.GetLength(), 800);
    EXPECT_EQ(U8(text), U8(VString(longUpper.c_str())));
    std::u16string ligatures(300, u'\uFB03');  // ffi: three letters each
    text.FromUniString(ligatures.data(), static_cast<int32>(ligatures.size()));
    VIntlMgr::ToUpperLowerCase(text, false, true);
    EXPECT_EQ(text.GetLength(), 900);
    std::u16string shortLigatures(200, u'\uFB03');  // 600 units: beyond the stack buffer
    text.FromUniString(shortLigatures.data(), static_cast<int32>(shortLigatures.size()));
    VIntlMgr::ToUpperLowerCase(text, false, true);
    EXPECT_EQ(text.GetLength(), 600);
    // Units count from 1, so 600 is the last one, the final letter of the last FFI.
    EXPECT_EQ(text.GetUniChar(600), u'I');
}

// On entry length is the capacity in units, and on return the length the mapped text needs, even
// if it did not fit. A caller can compare the two to see whether a larger buffer is needed.
TEST(VIntlMgrChars, PlatformCaseMappingBuffer)
{
    const std::u16string source = u"stra\u00DFe";
    // One unit more than the capacity given, so that the last one shows a write beyond it.
    UniChar buffer[4] = {u'x', u'x', u'x', u'x'};
    int32 length = 3;
    EXPECT_TRUE(XMacIntlMgr::ToUpperLowerCase(source.data(), 6, buffer, length, true));
    EXPECT_EQ(length, 7);        // the mapped length, more than the buffer holds
    EXPECT_EQ(buffer[3], u'x');  // nothing written past the capacity
    length = 0;
    EXPECT_TRUE(XMacIntlMgr::ToUpperLowerCase(source.data(), 0, buffer, length, true));
    EXPECT_EQ(length, 0);
}

// Each range is a start counted from 1 and a length. In the first row the apostrophe at 2 parts l
// from the word at 3 to 5; 2024 begins at 7, and ok at 13 after the comma and space. Letters and
// digits share a word, as in a1b2.
TEST(VIntlMgrChars, WordBoundariesTable)
{
    struct Row {
        const char16_t* text;
        Ranges words;
    };
    const Row rows[] = {
        {u"l'\u00E9t\u00E9 2024, ok", {{1, 1}, {3, 3}, {7, 4}, {13, 2}}},
        {u"", {}},
        {u"  ", {}},
        {u"one", {{1, 3}}},
        {u"a1b2", {{1, 4}}},
        {u"  two  words ", {{3, 3}, {8, 5}}},
        // Line breaks, tabs and other control units end words.
        {u"line one\r\nline\ttwo\n", {{1, 4}, {6, 3}, {11, 4}, {16, 3}}},
        {u"a\u0001b", {{1, 1}, {3, 1}}},
        {u"x.y-z", {{1, 1}, {3, 1}, {5, 1}}},
        {u"caf\u00E9 na\u00EFve", {{1, 4}, {6, 5}}},
        // CJK ideographs and Hangul syllables are letters.
        {u"\u4E2D\u6587 \u6587\u5B57", {{1, 2}, {4, 2}}},
        {u"abc\u4E01def", {{1, 7}}},
        {u"\uD55C\uAD6D\uC5B4 ok", {{1, 3}, {5, 2}}},
        // Other symbols are not.
        {u"a\u00D7b", {{1, 1}, {3, 1}}},
    };
    for (const Row& row : rows) {
        Ranges words = {{99, 99}};
        words.clear();
        EXPECT_TRUE(VIntlMgr::GetWordBoundariesWithOptions(U16(row.text), words, 1)) << U8(U16(row.text));
        EXPECT_EQ(words, row.words) << U8(U16(row.text));
    }
    Ranges words;
    // This option value is refused with false and the list stays empty, whereas an empty text
    // succeeds with no words.
    EXPECT_FALSE(VIntlMgr::GetWordBoundariesWithOptions(VString("some words"), words, 0x2));
    EXPECT_TRUE(words.empty());
    EXPECT_TRUE(VIntlMgr::GetWordBoundariesWithOptions(VString(true), words, 1));
    EXPECT_TRUE(words.empty());
    EXPECT_TRUE(VIntlMgr::_IsItaDeadChar(u' '));
    EXPECT_TRUE(VIntlMgr::_IsItaDeadChar(0x001F));
    EXPECT_FALSE(VIntlMgr::_IsItaDeadChar(u'a'));
    EXPECT_FALSE(VIntlMgr::_IsItaDeadChar(u'7'));
    // Not a dead character, although IsAlpha denies that it is a letter. Word splitting agrees
    // with this answer, so abc, this ideograph and def make one word of seven units.
    EXPECT_FALSE(VIntlMgr::_IsItaDeadChar(0x4E01));
}

// A match counts when it stands alone as a word, so the search must go on past matches inside
// other words: in catcat cat those at 1 and 4 fail and the one at 8 succeeds. Setting the
// diacritical option also makes case count, since CAT then no longer matches cat.
TEST(VIntlMgrChars, FindWordTable)
{
    VRefPtr<VIntlMgr> manager(VIntlMgr::Create(1033, 1033, 1));
    ASSERT_NE(manager.Get(), nullptr);
    struct Row {
        const char16_t* text;
        const char16_t* word;
        bool like;
        bool diacritical;
        bool found;
    };
    const Row rows[] = {
        {u"concatenate", u"cat", false, false, false},
        {u"the cat sat", u"cat", false, false, true},
        {u"cat", u"cat", false, false, true},
        {u"catcat cat", u"cat", false, false, true},  // the third occurrence counts
        {u"catcat", u"cat", false, false, false},
        {u"the CAT sat", u"cat", false, false, true},
        {u"the CAT sat", u"cat", false, true, false},
        {u"un caf\u00E9 noir", u"CAFE", false, false, true},
        {u"un caf\u00E9 noir", u"cafe", false, true, false},
        {u"(cat)", u"cat", false, false, true},
        {u"\u4E2D\u6587", u"\u4E2D", false, false, false},  // one word of two ideographs
        // With the LIKE flag a wildcard word is matched against each word.
        {u"the cat sat", u"c@t", true, false, true},
        {u"the coat sat", u"c@t", true, false, true},
        {u"concatenate", u"c@t", true, false, false},
        {u"the cat sat", u"s@", true, false, true},
        {u"the cat sat", u"c@t", false, false, false},  // without it @ is a character
        {u"", u"cat", false, false, false},
    };
    for (const Row& row : rows) {
        VCompareOptions options;
        options.SetIntlMgr(manager.Get());
        // With LIKE the pattern has to cover a whole word: c@t fits cat and coat, where @ stands
        // for one and for two letters, but not concatenate.
        options.SetLike(row.like);
        options.SetDiacritical(row.diacritical);
        EXPECT_EQ(manager->FindWord(U16(row.text), U16(row.word), options), row.found)
            << U8(U16(row.text)) << " / " << U8(U16(row.word));
    }
}

// Ranges hold a start from 1 and the length found in the text, which can differ from the
// pattern's: ss finds the single sharp s at 5 with length 1. The search resumes behind each match,
// so aa in aaaa is found at 1 and 3 but not at 2. With all set to false it ends after the first
// match, and an empty pattern finds nothing.
TEST(VIntlMgrChars, FindStringsTable)
{
    VRefPtr<VIntlMgr> manager(VIntlMgr::Create(1033, 1033, 1));
    ASSERT_NE(manager.Get(), nullptr);
    struct Row {
        const char16_t* text;
        const char16_t* pattern;
        // A plain number and not the enum, so that a row can also pass a value such as 42.
        int32 mode;
        bool sensitive;
        bool all;
        Ranges found;
    };
    const Row rows[] = {
        {u"the cat sat", u"at", eFindWholeWords, false, true, {}},
        {u"the cat sat", u"at", eFindContains, false, true, {{6, 2}, {10, 2}}},
        {u"the cat sat", u"at", eFindEndsWord, false, true, {{6, 2}, {10, 2}}},
        {u"the cat sat", u"at", eFindStartsWord, false, true, {}},
        {u"the cat sat", u"at", 42, false, true, {{6, 2}, {10, 2}}},  // like mode 4
        {u"the cat sat", u"at", eFindContains, false, false, {{6, 2}}},
        {u"the cat sat", u"cat", eFindWholeWords, false, true, {{5, 3}}},
        {u"the cat sat", u"ca", eFindStartsWord, false, true, {{5, 2}}},
        {u"the cat sat", u"ca", eFindEndsWord, false, true, {}},
        {u"The the THE", u"the", eFindWholeWords, false, true, {{1, 3}, {5, 3}, {9, 3}}},
        {u"The the THE", u"the", eFindWholeWords, true, true, {{5, 3}}},
        {u"aaaa", u"aa", eFindContains, true, true, {{1, 2}, {3, 2}}},  // after each occurrence
        {u"Stra\u00DFe", u"ss", eFindContains, false, true, {{5, 1}}},
        {u"the cat", u"", eFindContains, false, true, {}},
        {u"", u"cat", eFindContains, false, true, {}},
    };
    for (const Row& row : rows) {
        // A leftover entry, to show that FindStrings empties the list even when nothing is found.
        Ranges found = {{99, 99}};
        manager->FindStrings(U16(row.text), U16(row.pattern), static_cast<EFindStringMode>(row.mode), row.sensitive,
                             found, row.all);
        EXPECT_EQ(found, row.found) << U8(U16(row.text)) << " / " << U8(U16(row.pattern)) << " mode " << row.mode;
    }
}

// The direction follows the base level alone: odd gives 1 and even gives 0, whatever script the
// text is in. One run covers the whole text, less a final return if that is to be ignored, so a
// lone return leaves a run of length 0 and not an empty list.
TEST(VIntlMgrChars, BidiRuns)
{
    struct Row {
        const char16_t* text;
        int32 baseLevel;
        bool ignoreFinalReturn;
        int32 length;
        int32 direction;
    };
    const Row rows[] = {
        {u"abc\r", 0, true, 3, 0},
        {u"abc\r", 0, false, 4, 0},
        {u"\u05E9\u05DC\u05D5\u05DD", 1, false, 4, 1},  // Hebrew: the base level decides
        {u"\u05E9\u05DC\u05D5\u05DD", 0, false, 4, 0},
        {u"abc", 3, false, 3, 1},
        {u"abc", 2, true, 3, 0},
        {u"\r", 1, true, 0, 1},
        {u"", 0, true, 0, 0},
    };
    for (const Row& row : rows) {
        // Filled beforehand with more entries than expected, so that the checks show both lists
        // are replaced and not added to.
        std::vector<VBidiRun> runs(3);
        std::vector<int32> levels = {7, 7};
        const std::u16string text(row.text);
        EXPECT_EQ(VIntlMgr::GetBidiRuns(text.data(), static_cast<int32>(text.size()), runs, levels, row.baseLevel,
                                        row.ignoreFinalReturn),
                  row.direction);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].GetFirst(), 0);
        EXPECT_EQ(runs[0].GetLength(), row.length);
        EXPECT_EQ(runs[0].GetReserved(), 0);
        EXPECT_EQ(runs[0].GetLevel(), row.direction);
        // Holds one 0 even where the run's own level is 1.
        EXPECT_EQ(levels, std::vector<int32>{0});
    }
    VString text;
    EXPECT_TRUE(VIntlMgr::TextLogicalToVisual(text, 0));
    text.FromCString("\r");
    EXPECT_TRUE(VIntlMgr::TextLogicalToVisual(text, 0));
    text.FromCString("abc");
    EXPECT_FALSE(VIntlMgr::TextLogicalToVisual(text, 1));
    EXPECT_EQ(U8(text), "abc");
}

// The second argument of IsAMacCharacter picks one of six classes by index, and kinds holds the
// expected answers in that order. The accented letters belong to classes 0 to 2 but not to 3 and
// 4, which do take A, z and the underscore; class 5 takes the digit 5 alone among these bytes.
TEST(VIntlMgrChars, MacRomanClasses)
{
    struct Row {
        uint8 byte;
        bool kinds[6];
    };
    const Row rows[] = {
        {0x09, {true, false, false, false, false, false}},  {0x0D, {true, false, false, false, false, false}},
        {0x0A, {false, false, false, false, false, false}}, {0x20, {true, false, false, false, false, false}},
        {0x7F, {false, false, false, false, false, false}}, {'A', {true, true, true, true, true, false}},
        {'z', {true, true, true, true, true, false}},       {'5', {true, true, false, true, false, true}},
        {'_', {true, true, true, true, true, false}},       {'-', {true, false, false, false, false, false}},
        {0x8E, {true, true, true, false, false, false}},  // é
        {0xAE, {true, true, true, false, false, false}},  // Æ
        {0xBE, {true, true, true, false, false, false}},  // æ
        {0xCB, {true, true, true, false, false, false}},  // À
        {0xCF, {true, true, true, false, false, false}},  // œ
        {0xD0, {true, false, false, false, false, false}},  {0xFF, {true, false, false, false, false, false}},
    };
    for (const Row& row : rows) {
        for (uint8 kind = 0; kind < 6; ++kind)
            EXPECT_EQ(VIntlMgr::IsAMacCharacter(row.byte, kind), row.kinds[kind]) << int(row.byte) << " " << int(kind);
        EXPECT_FALSE(VIntlMgr::IsAMacCharacter(row.byte, 6));
    }
}

TEST(VIntlMgrChars, ApostropheAndDots)
{
    struct Apostrophe {
        const char16_t* text;
        int32 position;
        int32 length;
        bool result;
    };
    // The position is the index of the apostrophe counted from 0, unlike the word ranges, which
    // count from 1. An h passes as a vowel, so l'homme is accepted. A length of 3 is refused even
    // with a vowel, as in l'a, and a text that ends at the apostrophe gives false although the
    // length claims more.
    const Apostrophe apostrophes[] = {
        {u"l'homme", 1, 7, true}, {u"l'Homme", 1, 7, true},  {u"l\u2019ami", 1, 5, true},
        {u"l'bc", 1, 4, false},   {u"l'a", 1, 3, false},     {u"lxhomme", 1, 7, false},
        {u"qu'il", 2, 4, true},   {u"l'homme", 0, 7, false}, {u"l'", 1, 4, false},
    };
    for (const Apostrophe& row : apostrophes) {
        EXPECT_EQ(VIntlMgr::_HasApostropheSecondFollowedByVowel(U16(row.text), row.position, row.length), row.result)
            << U8(U16(row.text)) << " " << row.position;
    }

    // Here start counts from 1, and a length that runs past the end is cut off there, as 100 is
    // for ab.c.
    struct Split {
        const char* text;
        int32 start;
        size_t length;
        bool keepDots;
        bool result;
        Ranges parts;
    };
    const Split splits[] = {
        {"a.b.c", 1, 5, false, true, {{1, 1}, {3, 1}, {5, 1}}},
        {"a.b.c", 1, 5, true, true, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        {"x www.site.org", 3, 12, false, true, {{3, 3}, {7, 4}, {12, 3}}},
        {"..a", 1, 3, false, true, {{3, 1}}},
        {"a..", 1, 3, true, true, {{1, 1}, {2, 1}, {3, 1}}},
        {"abc", 1, 3, true, false, {}},
        {"ab.cd", 1, 2, false, false, {}},  // only the range is walked
        {"ab.c", 1, 100, false, true, {{1, 2}, {4, 1}}},
    };
    for (const Split& row : splits) {
        Ranges parts;
        EXPECT_EQ(VIntlMgr::_SplitWordRangeOnDot(VString(row.text), row.start, row.length, parts, row.keepDots),
                  row.result)
            << row.text;
        EXPECT_EQ(parts, row.parts) << row.text;
    }
}

}  // namespace
}  // namespace vemo
