// Collation: the platform comparison per dialect at both sensitivities,
// search, begins-with and ends-with, the two LIKE algorithms and the ASCII
// fast walk of EqualString_Like, wildcards, and the current manager of a
// thread.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/foundation/VStringTestAccess.h"
#include "toolbox/foundation/VCollator.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VCompareOptions.h"
#include "tests/support/TaskRunner.h"

namespace vemo {
namespace {

// Counts code units up to the terminating zero, so a table text cannot hold a zero unit, and a
// null pointer must not be passed.
int32 Length(const char16_t* text)
{
    return static_cast<int32>(std::char_traits<char16_t>::length(text));
}

// Uses EXPECT rather than ASSERT because an ASSERT can only return from a void function. The
// result can therefore be null after a reported failure, and a caller that goes on to use it runs
// into that null.
VRefPtr<VIntlMgr> Manager(uint32 dialect)
{
    VRefPtr<VIntlMgr> manager(VIntlMgr::Create(dialect, dialect, 1));
    EXPECT_NE(manager.Get(), nullptr) << dialect;
    return manager;
}

// A collator of the dialect whose option byte has the bit that makes middle
// wildcards ordinary characters.
class IgnoringMiddleCollator : public VCollator {
public:
    explicit IgnoringMiddleCollator(VCollator* system)
        : VCollator(system->GetDialectCode(), kOptionIgnoreWildCharInMiddle), fSystem(system)
    {
    }
    int32 CompareString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength, bool sensitive) const override
    {
        return fSystem->CompareString(a, aLength, b, bLength, sensitive);
    }
    bool EqualString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength, bool sensitive) const override
    {
        return fSystem->EqualString(a, aLength, b, bLength, sensitive);
    }
    int32 FindString(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength, bool sensitive,
                     int32* matchLength) const override
    {
        return fSystem->FindString(text, textLength, pattern, patternLength, sensitive, matchLength);
    }
    int32 ReversedFindString(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength,
                             bool sensitive, int32* matchLength) const override
    {
        return fSystem->ReversedFindString(text, textLength, pattern, patternLength, sensitive, matchLength);
    }
    // The clone borrows the same wrapped collator instead of cloning it, so both objects depend on
    // the lifetime of that one. The new object belongs to the caller.
    VCollator* Clone() const override { return new IgnoringMiddleCollator(fSystem); }
    void GetStringComparisonAlgorithmSignature(VString& signature) const override
    {
        fSystem->GetStringComparisonAlgorithmSignature(signature);
    }

private:
    // Held as a plain pointer and not released here, so whoever supplies it must keep it alive
    // longer than this object and its clones.
    VCollator* fSystem;
};

// Runs four calls per row and expects exactly -1, 0 or 1, not merely the right sign. A platform
// result of another size would have to be normalized before it gets here.
TEST(VCollator, ComparisonTablePerDialect)
{
    struct Row {
        uint32 dialect;
        const char16_t* a;
        const char16_t* b;
        int32 sensitive;    // CompareString with case and diacritics
        int32 insensitive;  // and without
    };
    // The two result columns separate kinds of difference. A pair such as cote and côte gives -1
    // then 0, because only the accent differs; ä against z in the Swedish rows gives 1 in both,
    // because the letters themselves differ.
    const Row rows[] = {
        // Case and diacritics count only when asked.
        {1033, u"résumé", u"RESUME", 1, 0},
        {1033, u"résumé", u"resume", 1, 0},
        {1033, u"true", u"TRUE", -1, 0},  // lower case first
        {1033, u"abc", u"abd", -1, -1},
        {1033, u"abd", u"abc", 1, 1},
        {1033, u"ab", u"abc", -1, -1},
        {1033, u"a", u"B", -1, -1},  // letters before case
        {1033, u"Zebra", u"apple", 1, 1},
        // Widths are ignored at both sensitivities.
        {1033, u"\uFF21\uFF22", u"AB", 0, 0},
        // Canonically equivalent texts are equal.
        {1033, u"e\u0301", u"\u00E9", 0, 0},
        // French: e and é differ only by the accent.
        {1036, u"\u00E9l\u00E8ve", u"eleve", 1, 0},
        {1036, u"cote", u"c\u00F4te", -1, 0},
        // German: ä is an a with an accent, ß is ss.
        {1031, u"\u00E4", u"a", 1, 0},
        {1031, u"\u00C4pfel", u"Apfel", 1, 0},
        {1031, u"Stra\u00DFe", u"Strasse", 1, 0},
        {1031, u"\u00E4", u"z", -1, -1},
        // Swedish: ä is a letter of its own after z, with or without accents.
        {1053, u"\u00E4", u"z", 1, 1},
        {1053, u"\u00E4", u"a", 1, 1},
        {1053, u"\u00E5", u"\u00E4", -1, -1},
        // Spanish: ñ is a letter of its own after n; English sorts it as n.
        {1034, u"\u00F1a", u"nb", 1, 1},
        {1033, u"\u00F1a", u"nb", -1, -1},
        // Empty texts.
        {1033, u"", u"", 0, 0},
        {1033, u"", u"a", -1, -1},
        {1033, u"a", u"", 1, 1},
    };
    for (const Row& row : rows) {
        const VRefPtr<VIntlMgr> manager = Manager(row.dialect);
        // Stops the whole test, not just this row, because the calls below dereference the
        // manager.
        ASSERT_NE(manager.Get(), nullptr);
        // The texts are converted with U8 because a stream does not print char16_t strings as
        // readable text. The dialect goes first since the same pair can appear under two dialects,
        // as ña and nb do.
        const std::string label = std::to_string(row.dialect) + ": " + U8(VString(row.a)) + " / " + U8(VString(row.b));
        const int32 aLength = Length(row.a);
        const int32 bLength = Length(row.b);
        EXPECT_EQ(manager->CompareString(row.a, aLength, row.b, bLength, true), row.sensitive) << label;
        EXPECT_EQ(manager->CompareString(row.a, aLength, row.b, bLength, false), row.insensitive) << label;
        // The expected equality is derived from the comparison columns, which ties the two methods
        // together: équal texts must be exactly those that compare as 0. For résumé and RESUME
        // this means false with case and diacritics, true without.
        EXPECT_EQ(manager->EqualString(row.a, aLength, row.b, bLength, true), row.sensitive == 0) << label;
        EXPECT_EQ(manager->EqualString(row.a, aLength, row.b, bLength, false), row.insensitive == 0) << label;
    }
}

TEST(VCollator, TextsThatCannotBeComparedAreNotEqual)
{
    const VRefPtr<VIntlMgr> manager = Manager(1033);
    // A plain pointer into the manager, so the manager variable must stay in scope for as long as
    // the collator is used.
    VCollator* collator = manager->GetCollator();
    // A text without units to read cannot be made into a platform string.
    EXPECT_FALSE(collator->EqualString(nullptr, 3, u"abc", 3, false));
    EXPECT_FALSE(collator->EqualString(u"abc", 3, nullptr, 3, true));
    // Two unreadable sides of the same length are still not equal to each other, so a shortcut
    // that compares only pointers and lengths would fail here.
    EXPECT_FALSE(collator->EqualString(nullptr, 2, nullptr, 2, false));
    // Only a nonzero result is required. Which side sorts first when one cannot be read is left
    // open, so callers should not rely on the sign.
    EXPECT_NE(collator->CompareString(nullptr, 3, u"abc", 3, false), 0);
    EXPECT_NE(collator->CompareString(u"abc", 3, nullptr, 3, false), 0);
    EXPECT_FALSE(collator->EqualString(u"abc", -1, u"abc", 3, false));
    // Also covers a null matchLength: a caller that does not want the length of the match may
    // leave it out.
    EXPECT_EQ(collator->FindString(nullptr, 3, u"a", 1, false, nullptr), 0);
    // An empty text needs no units.
    EXPECT_TRUE(collator->EqualString(nullptr, 0, u"", 0, true));
    // The null pointer with length 0 sorts as the empty text does, before any letter, which gives
    // the same -1 as the empty row in the comparison table.
    EXPECT_EQ(collator->CompareString(nullptr, 0, u"a", 1, true), -1);
}

TEST(VCollator, FindTable)
{
    const VRefPtr<VIntlMgr> manager = Manager(1033);
    VCollator* collator = manager->GetCollator();
    struct Row {
        const char16_t* text;
        const char16_t* pattern;
        bool sensitive;
        // Positions count from 1 and 0 means not found. In "Hello World" the first o has index 4,
        // so the expected value is 5.
        int32 found;
        // Counts units of the text, not of the pattern. Searching "Straße" for "ss" matches the
        // single unit ß at position 5, so the length is 1 although the pattern has 2.
        int32 length;
        // The start of the last occurrence, still counted from the front of the text: "ab" in
        // "abab" gives 3, not a distance from the end.
        int32 last;  // ReversedFindString
        int32 lastLength;
    };
    // An empty pattern is found at position 1 with length 0 in a text that has units, in both
    // directions, but is not found in an empty text. Code that loops over matches has to allow for
    // a hit of length 0.
    const Row rows[] = {
        {u"Hello World", u"o", true, 5, 1, 8, 1},
        {u"Hello World", u"O", true, 0, 0, 0, 0},
        {u"Hello World", u"O", false, 5, 1, 8, 1},
        {u"abab", u"ab", true, 1, 2, 3, 2},
        {u"aaa", u"aa", true, 1, 2, 2, 2},  // occurrences may overlap
        {u"r\u00E9sum\u00E9", u"E", false, 2, 1, 6, 1},
        {u"r\u00E9sum\u00E9", u"e", true, 0, 0, 0, 0},
        // The matched text may be longer or shorter than the pattern.
        {u"Stra\u00DFe", u"ss", false, 5, 1, 5, 1},
        {u"abc", u"", true, 1, 0, 1, 0},
        {u"", u"a", true, 0, 0, 0, 0},
        {u"", u"", true, 0, 0, 0, 0},
        {u"abc", u"abcd", true, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        const std::string label = U8(VString(row.text)) + " / " + U8(VString(row.pattern));
        // Starts at a value no row expects, so a search that leaves the length unwritten is
        // noticed. A miss must store 0.
        int32 length = -1;
        EXPECT_EQ(
            collator->FindString(row.text, Length(row.text), row.pattern, Length(row.pattern), row.sensitive, &length),
            row.found)
            << label;
        EXPECT_EQ(length, row.length) << label;
        // Set back because the forward search has just filled it. In the row for "o" both lengths
        // are 1, so a reverse search that wrote nothing would otherwise pass.
        length = -1;
        EXPECT_EQ(collator->ReversedFindString(row.text, Length(row.text), row.pattern, Length(row.pattern),
                                               row.sensitive, &length),
                  row.last)
            << label;
        EXPECT_EQ(length, row.lastLength) << label;
    }
}

TEST(VCollator, BeginsAndEndsWithTable)
{
    const VRefPtr<VIntlMgr> manager = Manager(1033);
    VCollator* collator = manager->GetCollator();
    struct Row {
        const char16_t* text;
        const char16_t* pattern;
        bool sensitive;
        bool begins;
        // The number of text units the pattern covers, 0 when it does not match. "Groß" begins
        // with "gross" over 4 units, although the pattern has 5.
        int32 beginLength;
        bool ends;
        int32 endLength;
    };
    // An empty pattern begins and ends even the empty text, with length 0. This differs from
    // FindString, which reports 0, not found, for the same pair.
    const Row rows[] = {
        {u"abab", u"ab", true, true, 2, true, 2},
        {u"abab", u"ba", true, false, 0, false, 0},
        {u"abab", u"", true, true, 0, true, 0},
        {u"Hello World", u"hello", false, true, 5, false, 0},
        {u"Hello World", u"hello", true, false, 0, false, 0},
        {u"Hello World", u"WORLD", false, false, 0, true, 5},
        {u"\u00C9cole", u"ecole", false, true, 5, true, 5},
        {u"Gro\u00DF", u"gross", false, true, 4, true, 4},
        {u"", u"a", true, false, 0, false, 0},
        {u"", u"", true, true, 0, true, 0},
    };
    for (const Row& row : rows) {
        const std::string label = U8(VString(row.text)) + " / " + U8(VString(row.pattern));
        int32 length = -1;
        EXPECT_EQ(collator->BeginsWithString(row.text, Length(row.text), row.pattern, Length(row.pattern),
                                             row.sensitive, &length),
                  row.begins)
            << label;
        EXPECT_EQ(length, row.beginLength) << label;
        // Set back so that the length left by BeginsWithString cannot stand in for one that
        // EndsWithString failed to write.
        length = -1;
        EXPECT_EQ(collator->EndsWithString(row.text, Length(row.text), row.pattern, Length(row.pattern), row.sensitive,
                                           &length),
                  row.ends)
            << label;
        EXPECT_EQ(length, row.endLength) << label;
    }
}

TEST(VCollator, LikeWithMiddleWildcardsTable)
{
    const VRefPtr<VIntlMgr> manager = Manager(1033);
    VCollator* collator = manager->GetCollator();
    // The table holds only while the option bit is clear. With the bit set, a pattern such as
    // "a@c@e" would be compared with its inner @ signs as ordinary characters and the rows would
    // no longer apply.
    ASSERT_EQ(collator->GetOptions() & VCollator::kOptionIgnoreWildCharInMiddle, 0);
    struct Row {
        const char16_t* text;
        const char16_t* pattern;
        bool sensitive;
        // Zero is a match; otherwise the sign tells on which side of the pattern the text sorts.
        // "abcab" against "a@c" gives -1: the leading a fits, but the text ends in b, which sorts
        // before the final c.
        int32 result;
    };
    const Row rows[] = {
        {u"abcde", u"a@c@e", true, 0},
        {u"abcdef", u"@def", true, 0},
        {u"abcdef", u"abc@", true, 0},
        {u"", u"@", true, 0},
        {u"anything", u"@", true, 0},
        {u"anything", u"@@@", true, 0},
        {u"abc", u"a@x", true, -1},
        {u"abd", u"abc", true, 1},
        {u"abb", u"abc", true, -1},
        {u"abc", u"abc", true, 0},
        {u"", u"", true, 0},
        {u"a", u"", true, 1},
        {u"xbc", u"a@", true, 1},      // the leading segment decides
        {u"abcabc", u"a@c", true, 0},  // the last occurrence of the final segment
        {u"abcab", u"a@c", true, -1},
        {u"ABCDE", u"a@c@e", false, 0},
        {u"ABCDE", u"a@c@e", true, 1},
        {u"\u00C9l\u00E8ve", u"el@", false, 0},
        {u"\u00C9l\u00E8ve", u"@VE", false, 0},
        {u"na\u00EFve caf\u00E9", u"@ve@cafe", false, 0},
    };
    for (const Row& row : rows) {
        const std::string label = U8(VString(row.text)) + " like " + U8(VString(row.pattern));
        EXPECT_EQ(
            collator->CompareString_Like(row.text, Length(row.text), row.pattern, Length(row.pattern), row.sensitive),
            row.result)
            << label;
        // The yes-or-no form must agree with the zero of the ordered form on every row, whichever
        // way it arrives at its answer.
        EXPECT_EQ(
            collator->EqualString_Like(row.text, Length(row.text), row.pattern, Length(row.pattern), row.sensitive),
            row.result == 0)
            << label;
    }
}

TEST(VCollator, LikeIgnoringMiddleWildcardsTable)
{
    const VRefPtr<VIntlMgr> manager = Manager(1033);
    // Declared after the manager and so destroyed before it, which keeps the borrowed collator
    // alive for the whole life of the wrapper.
    IgnoringMiddleCollator collator(manager->GetCollator());
    struct Row {
        const char16_t* text;
        const char16_t* pattern;
        int32 result;
    };
    // Only an @ at the very start or end is a wildcard here. When a pattern with both does not
    // match, the lengths decide the sign: against the 3 units of "@x@", "abc" is not longer and
    // gives -1, while "abcd" with 4 gives 1.
    const Row rows[] = {
        {u"abc", u"a@c", 1},  // a plain comparison with the @ inside: @ sorts before b
        {u"a@c", u"a@c", 0},  {u"abc", u"@b@", 0},     {u"abc", u"@x@", -1},
        {u"abcd", u"@x@", 1},  // longer than the pattern
        {u"abc", u"@@", 0},   {u"", u"@", 0},          {u"abcdef", u"abc@", 0},
        {u"abd", u"abc@", 1}, {u"abcdef", u"@def", 0}, {u"abcdeg", u"@def", 1},
        {u"de", u"@def", -1}, {u"xa@cx", u"@a@c@", 0},  // the @ in the middle is a character
        {u"abc", u"abc", 0},
    };
    for (const Row& row : rows) {
        const std::string label = U8(VString(row.text)) + " like " + U8(VString(row.pattern));
        // Sensitivity is fixed at true in this table, so the rows are all in one case and vary
        // only the position of the wildcards.
        EXPECT_EQ(collator.CompareString_Like(row.text, Length(row.text), row.pattern, Length(row.pattern), true),
                  row.result)
            << label;
        EXPECT_EQ(collator.EqualString_Like(row.text, Length(row.text), row.pattern, Length(row.pattern), true),
                  row.result == 0)
            << label;
    }
}

TEST(VCollator, EqualLikeFastWalk)
{
    const VRefPtr<VIntlMgr> manager = Manager(1033);
    VCollator* collator = manager->GetCollator();
    struct Row {
        const char16_t* text;
        const char16_t* pattern;
        bool sensitive;
        bool match;
    };
    // The rows probe the edges of the ASCII handling. The characters ^ (0x5E) and ` (0x60) lie
    // between Z and a, so folding the case of letters must leave them alone. A non-ASCII unit
    // after an equal ASCII prefix, on either side, must still make the texts unequal.
    const Row rows[] = {
        {u"ABC", u"abc", false, true},
        {u"ABC", u"abc", true, false},
        {u"a\u0001bc", u"abc", true, true},  // ignorable units are skipped
        {u"abc", u"a\u007Fbc", true, true},
        {u"abc\u001F", u"abc", true, true},
        {u"a\tbc", u"abc", true, false},  // a tab is not ignorable
        {u"abc", u"abc@", true, true},
        {u"abc", u"abc@@", true, true},
        {u"abc", u"abcd", true, false},
        {u"abcd", u"abc", true, false},
        {u"ab", u"@b", true, true},
        {u"xaby", u"x@y", true, true},
        {u"r\u00E9sum\u00E9", u"RESUME", false, true},  // non-ASCII: the full comparison
        {u"r\u00E9sum\u00E9", u"resume", true, false},
        {u"abc\u00E9", u"abc", true, false},
        {u"abc", u"abc\u00E9", true, false},
        {u"a^b", u"a^b", true, true},
        {u"a`b", u"A`B", false, true},
        {u"", u"", true, true},
        {u"", u"@", true, true},
        {u"", u"a", true, false},
    };
    for (const Row& row : rows) {
        const std::string label = U8(VString(row.text)) + " like " + U8(VString(row.pattern));
        EXPECT_EQ(
            collator->EqualString_Like(row.text, Length(row.text), row.pattern, Length(row.pattern), row.sensitive),
            row.match)
            << label;
    }
}

TEST(VCollator, WildcardCharacter)
{
    const VRefPtr<VIntlMgr> manager = Manager(1033);
    VCollator* collator = manager->GetCollator();
    EXPECT_EQ(VCollator::sDefaultWildChar, u'@');
    EXPECT_EQ(manager->GetWildChar(), u'@');
    // Set on the collator and read back through the manager, which shows that the manager keeps no
    // separate wildcard of its own.
    collator->SetWildChar(u'*');
    EXPECT_EQ(manager->GetWildChar(), u'*');
    EXPECT_TRUE(collator->EqualString_Like(u"abc", 3, u"a*", 2, true));
    // With * as the wildcard, @ is an ordinary character: "a@" no longer matches "abc" but does
    // match the literal text "a@".
    EXPECT_FALSE(collator->EqualString_Like(u"abc", 3, u"a@", 2, true));
    EXPECT_TRUE(collator->EqualString_Like(u"a@", 2, u"a@", 2, true));
    // A clone keeps the wildcard; Reset restores the default.
    VRefPtr<VCollator> clone(collator->Clone());
    ASSERT_NE(clone.Get(), nullptr);
    EXPECT_EQ(clone->GetWildChar(), u'*');
    // Reset acts on the collator object already handed out, so the pointer taken at the start is
    // still used below and must see the default again.
    manager->Reset();
    EXPECT_EQ(collator->GetWildChar(), u'@');
    EXPECT_TRUE(collator->EqualString_Like(u"abc", 3, u"a@", 2, true));
    // The clone has its own wildcard, so resetting the manager it was cloned from does not reach
    // it.
    EXPECT_EQ(clone->GetWildChar(), u'*');
}

// A side that cannot be read (null with code units, a negative length)
// never crashes and is never equal, as in the plain comparisons; a null
// pointer with no code units is the empty text.
TEST(VCollator, LikeWithUnreadableSides)
{
    const VRefPtr<VIntlMgr> manager = Manager(1033);
    const VCollator* collator = manager->GetCollator();
    // Lengths and labels are written out in each row, unlike in the other tables, because Length
    // and the text conversion need readable texts. The wildcard rows show the order of the rules:
    // "@" matches the null empty text, but not a null text that claims 3 units.
    const struct {
        const UniChar* text;
        int32 textLength;
        const UniChar* pattern;
        int32 patternLength;
        bool equal;
        const char* row;
    } rows[] = {
        {nullptr, 3, u"abc", 3, false, "null text with units"},
        {u"abc", 3, nullptr, 3, false, "null pattern with units"},
        {nullptr, 3, u"@", 1, false, "null text, wildcard pattern"},
        {u"abc", -1, u"abc", -1, false, "negative lengths"},
        {u"abc", -1, u"", 0, false, "negative text length"},
        {u"", 0, u"abc", -3, false, "negative pattern length"},
        {nullptr, 0, u"@", 1, true, "null empty text, wildcard"},
        {nullptr, 0, nullptr, 0, true, "both null and empty"},
        {nullptr, 0, u"a", 1, false, "null empty text, letter"},
    };
    for (const auto& r : rows) {
        // The expected answer is the same at both sensitivities, because whether a side can be
        // read does not depend on how it is compared.
        for (bool sensitive : {true, false})
            EXPECT_EQ(collator->EqualString_Like(r.text, r.textLength, r.pattern, r.patternLength, sensitive), r.equal)
                << r.row;
    }
}

TEST(VCollator, PatternsForBinarySearch)
{
    const VRefPtr<VIntlMgr> manager = Manager(1033);
    VCollator* collator = manager->GetCollator();
    struct Row {
        const char16_t* pattern;
        bool compatible;
    };
    // One wildcard at the very end is allowed, since texts that share a prefix lie next to each
    // other in sorted order. A leading @ scatters the matches, and "ab@@" is refused because of
    // its second wildcard. The kana rows fail only together with a wildcard, and the last row
    // shows that non-ASCII text as such is accepted.
    const Row rows[] = {
        {u"", true},
        {u"abc", true},
        {u"abc@", true},
        {u"a@c", false},
        {u"@abc", false},
        {u"ab@@", false},
        {u"\u30AB\u30BF@", false},  // Katakana
        {u"\u3072\u3089@", false},  // Hiragana
        {u"\uFF76@", false},        // halfwidth Katakana
        {u"\u30AB\u30BF", true},    // no wildcard
        {u"\u4E2D\u6587@", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(collator->IsPatternCompatibleWithDichotomyAndDiacritics(row.pattern, Length(row.pattern)),
                  row.compatible)
            << U8(VString(row.pattern));
    }
}

TEST(VCollator, ManagerForwardsByOptions)
{
    const VRefPtr<VIntlMgr> manager = Manager(1033);
    // One options object is changed step by step, so each expectation depends on the settings
    // before it. It starts without LIKE and without regard to case, which is why ABC and abc
    // compare as 0 first.
    VCompareOptions options;
    options.SetIntlMgr(manager.Get());
    EXPECT_EQ(manager->CompareString(u"ABC", 3, u"abc", 3, options), 0);
    options.SetDiacritical(true);
    EXPECT_NE(manager->CompareString(u"ABC", 3, u"abc", 3, options), 0);
    // The diacritical setting from above stays on. Therefore "ab@" matches "abcdef" but not
    // "ABCDEF", until the setting is cleared for the last check.
    options.SetLike(true);
    EXPECT_EQ(manager->CompareString(u"abcdef", 6, u"ab@", 3, options), 0);
    EXPECT_EQ(manager->CompareString(u"ABCDEF", 6, u"ab@", 3, options), 1);
    options.SetDiacritical(false);
    EXPECT_EQ(manager->CompareString(u"ABCDEF", 6, u"ab@", 3, options), 0);
}

TEST(VCollator, Signature)
{
    const VRefPtr<VIntlMgr> manager = Manager(1036);
    VString signature;
    manager->GetStringComparisonAlgorithmSignature(signature);
    const std::string text = U8(signature);
    // Searching backwards from position 0 can only match at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(text.rfind("system:", 0), 0u) << text;
    // The prefix "system:" has 7 characters, so something must follow it.
    EXPECT_GT(text.size(), 7u) << text;
    VString other;
    Manager(1033)->GetStringComparisonAlgorithmSignature(other);
    // The signature names the algorithm and not the dialect: managers for 1036 and 1033 must
    // report the same text.
    EXPECT_EQ(U8(other), text);
    // Filled beforehand to show that the call replaces the content instead of adding to it.
    VString keyword("left alone");
    manager->GetKewordAlgorithmSignature(keyword);
    EXPECT_EQ(U8(keyword), "AlphaNum");
}

TEST(VCollator, ThreadCurrentManager)
{
    // Captured by value below and used only as a reference point: the task compares its own
    // managers with it and never changes it.
    VIntlMgr* process = VTask::GetCurrentIntlManager();
    ASSERT_NE(process, nullptr);
    test::RunInTask([process] {
        // A new task starts with a copy of the process manager.
        VIntlMgr* start = VTask::GetCurrentIntlManager();
        // An ASSERT inside the lambda leaves only the lambda, so the check after the task still
        // runs.
        ASSERT_NE(start, nullptr);
        EXPECT_NE(start, process);
        EXPECT_EQ(start->GetDialectCode(), process->GetDialectCode());
        VTask::SetCurrentDialectCode(1036, 1);
        // Fetched again because changing the dialect replaces the manager. The pointer in start is
        // not used from here on, and french is likewise left alone after the next change.
        VIntlMgr* french = VTask::GetCurrentIntlManager();
        ASSERT_NE(french, nullptr);
        EXPECT_NE(french, process);
        EXPECT_EQ(french->GetDialectCode(), 1036u);
        EXPECT_EQ(french->GetCollator()->GetDialectCode(), 1036u);
        // The thread's text operations use it.
        VCompareOptions options;
        // No manager was set on these options, so a newly made object must pick up the current one
        // of the thread by itself.
        EXPECT_EQ(options.GetIntlMgr(), french);

        // A manager made for the current one's dialect is a copy of it whose
        // wildcard is back to the default.
        french->GetCollator()->SetWildChar(u'*');
        VRefPtr<VIntlMgr> copy(VIntlMgr::Create(1036, 1036, 1));
        ASSERT_NE(copy.Get(), nullptr);
        EXPECT_NE(copy.Get(), french);
        EXPECT_NE(copy->GetCollator(), french->GetCollator());
        EXPECT_EQ(copy->GetWildChar(), u'@');
        EXPECT_EQ(french->GetWildChar(), u'*');

        // Changing the dialect again replaces the manager.
        VTask::SetCurrentDialectCode(1031, 1);
        EXPECT_EQ(VTask::GetCurrentIntlManager()->GetDialectCode(), 1031u);
    });
    // Other tasks keep theirs.
    EXPECT_EQ(VTask::GetCurrentIntlManager(), process);
}

}  // namespace
}  // namespace vemo
