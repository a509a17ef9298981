// VString comparison and search: linguistic (through the current task's
// collator) and raw, search and replace, similarity, and the comparisons of
// the value interface.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/foundation/VStringTestAccess.h"
#include "toolbox/foundation/VCollator.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VCompareOptions.h"

namespace vemo {
namespace {

// The packed form of a text: its count, then its code units.
std::vector<char> Pack(const VString& text)
{
    // Four bytes hold the count and two hold each code unit, so "abc" takes 10 bytes. The vector
    // owns them, so a caller must keep it alive while its data() is in use.
    std::vector<char> data(4 + 2 * static_cast<size_t>(text.GetLength()));
    text.WriteToPtr(data.data(), false, 0);
    return data;
}

TEST(VStringCompare, LinguisticTable)
{
    struct Row {
        const char* a;
        const char* b;
        bool diacritical;
        bool equal;
        CompareResult order;
    };
    // With diacritical false, differences of case and accent do not count; with true they decide
    // when the base letters agree. So "résumé" equals "RESUME" in the loose row and comes after
    // "resume" in the strict one. A text that is a proper prefix of the other is the smaller. The
    // equal column must be true in exactly the CR_EQUAL rows.
    const Row rows[] = {
        {"true", "TRUE", false, true, CR_EQUAL},
        {"true", "TRUE", true, false, CR_SMALLER},  // lower case sorts first
        {"résumé", "RESUME", false, true, CR_EQUAL},
        {"résumé", "resume", true, false, CR_BIGGER},
        {"abc", "abd", false, false, CR_SMALLER},
        {"", "", true, true, CR_EQUAL},
        {"", "a", true, false, CR_SMALLER},
        {"a", "", true, false, CR_BIGGER},
        {"ab", "abc", false, false, CR_SMALLER},
    };
    for (const Row& row : rows) {
        const VString a(row.a);
        const VString b(row.b);
        EXPECT_EQ(a.EqualToString(b, row.diacritical), row.equal) << row.a << " / " << row.b;
        EXPECT_EQ(a.CompareToString(b, row.diacritical), row.order) << row.a << " / " << row.b;
    }
}

TEST(VStringCompare, BeginsEndsFind)
{
    const VString text("Hello World");
    EXPECT_TRUE(text.BeginsWith(VString("hello"), false));
    EXPECT_FALSE(text.BeginsWith(VString("hello"), true));
    EXPECT_TRUE(text.BeginsWith(VString(), true));
    EXPECT_TRUE(text.EndsWith(VString("WORLD"), false));
    EXPECT_FALSE(text.EndsWith(VString("Hello"), false));
    // "ab" occurs twice here, and the occurrence at 1 must not hide the one that reaches the end.
    EXPECT_TRUE(VString("abab").EndsWith(VString("ab"), true));

    struct Row {
        const char* pattern;
        int32 start;
        bool diacritical;
        int32 found;
    };
    // Positions count from 1 and 0 means not found. In "Hello World" the letter "o" stands at 5
    // and 8, so a search from 6 gives 8. An empty pattern is found where the search starts. A
    // start below 1 or beyond the text gives 0.
    const Row rows[] = {
        {"o", 1, true, 5},  {"o", 6, true, 8},   {"O", 1, true, 0},          {"O", 1, false, 5},
        {"", 3, true, 3},   {"d", 11, true, 11}, {"x", 1, true, 0},          {"o", 0, true, 0},
        {"o", 13, true, 0}, {"o", -5, true, 0},  {"o", 0x7FFFFFFF, true, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(text.Find(VString(row.pattern), row.start, row.diacritical), row.found)
            << row.pattern << " from " << row.start;
    }
}

TEST(VStringCompare, LikeTable)
{
    struct Row {
        const char* text;
        const char* pattern;
        bool match;
    };
    // '@' stands for any run of characters, including none, so "abc@" matches "abc". In "a@c@e"
    // against "abcde" the first '@' takes "b" and the second "d". The loop passes false for
    // diacritical, which is why "ABC" matches "abc".
    const Row rows[] = {
        {"abcde", "a@c@e", true}, {"abcdef", "@def", true}, {"abcdef", "abc@", true}, {"", "@", true},
        {"anything", "@", true},  {"abc", "a@x", false},    {"abc", "abc", true},     {"ABC", "abc", true},
        {"abc", "abcd", false},   {"abc", "abc@", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(VString(row.text).EqualToString_Like(VString(row.pattern), false), row.match)
            << row.text << " like " << row.pattern;
    }
    EXPECT_FALSE(VString("ABC").EqualToString_Like(VString("abc"), true));
    EXPECT_EQ(VString("abd").CompareToString_Like(VString("abc"), true), CR_BIGGER);
    EXPECT_EQ(VString("abb").CompareToString_Like(VString("abc"), true), CR_SMALLER);
}

TEST(VStringCompare, RawTable)
{
    // Raw order follows the code unit values: 'Z' is 0x5A and 'a' is 0x61, so the capital comes
    // first.
    EXPECT_EQ(VString("Z").CompareToStringRaw(VString("a")), CR_SMALLER);
    EXPECT_EQ(VString("a").CompareToStringRaw(VString("a")), CR_EQUAL);
    EXPECT_EQ(VString("ab").CompareToStringRaw(VString("a")), CR_BIGGER);
    // The RawCase form ignores case for 'A' and 'a' but keeps 'É' and 'é' apart, as the next line
    // shows.
    EXPECT_EQ(VString("A").CompareToStringRawCase(VString("a")), CR_EQUAL);
    EXPECT_NE(VString("É").CompareToStringRawCase(VString("é")), CR_EQUAL);
    // Texts that differ after a U+0000 are different.
    const UniChar withNul1[] = {u'a', 0, u'b'};
    const UniChar withNul2[] = {u'a', 0, u'c'};
    // The length is passed because the texts hold a zero unit. They agree up to and including it,
    // so 'b' against 'c' in the third place decides.
    EXPECT_EQ(VString(withNul1, 3).CompareToStringRaw(VString(withNul2, 3)), CR_SMALLER);
    EXPECT_FALSE(VString(withNul1, 3).EqualToStringRaw(VString(withNul2, 3)));

    EXPECT_TRUE(VString().EqualToUSASCIICString(""));
    EXPECT_FALSE(VString("abc").EqualToUSASCIICString("ab"));
    EXPECT_FALSE(VString("ab").EqualToUSASCIICString("abc"));
    EXPECT_TRUE(VString("abc").EqualToUSASCIICString("abc"));

    EXPECT_TRUE(VString("abc").BeginsWithRawString(VString()));
    EXPECT_TRUE(VString("abc").BeginsWithRawString(VString("ab")));
    EXPECT_FALSE(VString("abc").BeginsWithRawString(VString("abcd")));
    EXPECT_TRUE(VString("abc").EndsWithRawString(VString("bc")));
    EXPECT_FALSE(VString("abc").EndsWithRawString(VString("Bc")));
}

TEST(VStringCompare, FindRawTable)
{
    const VString banana("banana");
    struct Row {
        const char* pattern;
        int32 start;
        int32 found;
    };
    // "ana" stands at 2 and, overlapping, at 4. A search from 3 therefore gives 4, and from 5 only
    // "na" is left, so the answer is 0. With a start of 0x7FFFFFFF, adding the pattern's length
    // would overflow an int32.
    const Row rows[] = {
        {"ana", 1, 2}, {"ana", 3, 4}, {"ana", 5, 0}, {"ana", 0, 0},     {"", 2, 2},
        {"a", 6, 6},   {"a", 7, 0},   {"nan", 1, 3}, {"bananas", 1, 0}, {"ana", 0x7FFFFFFF, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(banana.FindRawString(VString(row.pattern), row.start), row.found) << row.pattern << " " << row.start;

    // A pattern of 256 units or more takes its table from the heap.
    std::string haystack(3000, 'a');
    haystack += "b";
    std::string needle(300, 'a');
    needle += "b";
    // The haystack has 3001 units and the needle 301, and each has its only "b" at the end. The
    // match can therefore start only at 3001 - 301 + 1 = 2701.
    EXPECT_EQ(VString(haystack.c_str()).FindRawString(VString(needle.c_str()), 1), 2701);
    // Overlapping borders.
    EXPECT_EQ(VString("aabaabaaab").FindRawString(VString("aaab"), 1), 7);
    // At position 1 four units agree and the fifth does not. The "ab" matched last is also the
    // start of the pattern, so the search may move on by only two units; a larger step would miss
    // the match at 3.
    EXPECT_EQ(VString("abababc").FindRawString(VString("ababc"), 1), 3);
}

TEST(VStringCompare, FindUniChar)
{
    const VString banana("banana");
    EXPECT_EQ(banana.FindUniChar(u'a', 6, true), 6);
    EXPECT_EQ(banana.FindUniChar(u'a', 5, true), 4);
    EXPECT_EQ(banana.FindUniChar(u'a', 7, false), 0);
    // The last argument chooses the direction, true being backwards. A forward search takes this
    // start below 1 as the beginning and finds the "a" at 2, whereas Find and FindRawString answer
    // 0 for such a start.
    EXPECT_EQ(banana.FindUniChar(u'a', -3, false), 2);
    EXPECT_EQ(banana.FindUniChar(u'b', 3, true), 1);
    EXPECT_EQ(VString().FindUniChar(u'a', 1, false), 0);
}

TEST(VStringCompare, ExchangeRawTable)
{
    struct Row {
        const char* text;
        const char* pattern;
        const char* replacement;
        int32 start;
        int32 maxCount;
        const char* result;
        int32 replaced;
    };
    // The search goes on behind a replaced match, so "aaaa" holds two matches of "aa" and not
    // three. From 3 with a limit of 2, "banana" keeps its first "a" and changes those at 4 and 6.
    // An empty pattern, a limit of 0 or a start outside the text changes nothing and reports 0.
    const Row rows[] = {
        {"aaaa", "aa", "b", 1, 10, "bb", 2},
        {"aaaa", "aa", "b", 1, 1, "baa", 1},
        {"banana", "a", "xyz", 3, 2, "banxyznxyz", 2},
        {"banana", "a", "xyz", 1, 10, "bxyznxyznxyz", 3},
        {"banana", "an", "AN", 1, 10, "bANANa", 2},
        {"banana", "an", "", 1, 10, "ba", 2},
        {"banana", "x", "y", 1, 10, "banana", 0},
        {"banana", "a", "b", 1, 0, "banana", 0},
        {"banana", "", "b", 1, 10, "banana", 0},
        {"banana", "a", "b", 0, 10, "banana", 0},
        {"banana", "a", "b", 8, 10, "banana", 0},
        {"banana", "a", "b", 7, 10, "banana", 0},
        {"a.b.c", ".", "::", 1, 0x7FFFFFFF, "a::b::c", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " / " + row.pattern + " / " + row.replacement);
        VString text(row.text);
        const VString shared(text);
        // -1 cannot be a result, so an expected 0 proves that the call stores its count even when
        // nothing is replaced.
        int32 replaced = -1;
        text.ExchangeRawString(VString(row.pattern), VString(row.replacement), row.start, row.maxCount, &replaced);
        EXPECT_EQ(U8(text), row.result);
        EXPECT_EQ(replaced, row.replaced);
        EXPECT_EQ(U8(shared), row.text);
    }
    // The pattern or the replacement may be the string itself.
    VString self("abc");
    // The pattern is the whole text, so there is one match. Its units must stay readable while the
    // text that holds them is being replaced.
    self.ExchangeRawString(self, VString("x"));
    EXPECT_EQ(U8(self), "x");
}

TEST(VStringCompare, ExchangeUniChar)
{
    VString text("banana");
    text.SetDirty(false);
    text.Exchange(u'a', u'o', 3, 2);
    EXPECT_EQ(U8(text), "banono");
    // Exchanging "a" at 4 and 6 has changed the text but not the dirty flag, so a caller that
    // needs the flag must set it.
    EXPECT_FALSE(text.IsDirty());
    text.Exchange(u'o', u'u', 10, 5);
    EXPECT_EQ(U8(text), "banono");
    text.Exchange(u'o', u'u', 0, 5);
    EXPECT_EQ(U8(text), "banono");
    const VString shared(text);
    text.Exchange(u'n', u'm');
    EXPECT_EQ(U8(text), "bamomo");
    EXPECT_EQ(U8(shared), "banono");
}

TEST(VStringCompare, ExchangeLinguisticTable)
{
    struct Row {
        const char* text;
        const char* pattern;
        const char* replacement;
        int32 start;
        int32 maxCount;
        bool diacritical;
        const char* result;
    };
    // Loose matching lets "A" find "a", and "E" find both "é" and "É". The replacement goes in as
    // given, so "élan Élan" becomes "elan elan". A start of 0 or beyond the text, a limit of 0 or
    // an empty pattern changes nothing.
    const Row rows[] = {
        {"Banana", "A", "o", 1, 10, false, "Bonono"}, {"Banana", "A", "o", 1, 10, true, "Banana"},
        {"Banana", "a", "o", 3, 1, true, "Banona"},   {"élan Élan", "E", "e", 1, 10, false, "elan elan"},
        {"banana", "a", "o", 0, 10, true, "banana"},  {"banana", "a", "o", 1, 0, true, "banana"},
        {"banana", "", "o", 1, 10, true, "banana"},   {"banana", "a", "o", 100, 10, true, "banana"},
    };
    for (const Row& row : rows) {
        VString text(row.text);
        text.Exchange(VString(row.pattern), VString(row.replacement), row.start, row.maxCount, row.diacritical);
        EXPECT_EQ(U8(text), row.result) << row.text << " / " << row.pattern;
    }
    // A collator given by the caller is used.
    VCollator* collator = VTask::GetCurrentIntlManager()->GetCollator();
    VString text("aXa");
    text.Exchange(VString("x"), VString("-"), 1, 10, false, collator);
    EXPECT_EQ(U8(text), "a-a");
}

TEST(VStringCompare, ExchangeLinguisticFailureKeepsTheText)
{
    VTask::FlushErrors();
    VString text("banana banana banana");
    const VString pattern("a");
    const VString replacement("a much longer replacement");
    {
        // The result's first block can be had; growing it cannot.
        VStringTestAccess::FailAllocations failing(1);
        // Nine matches are each replaced by 25 units, so the 20 units would become 20 - 9 + 9 * 25
        // = 236, which forces the result to grow.
        text.Exchange(pattern, replacement, 1, 100, true);
    }
    // A failure halfway must not leave some matches replaced.
    EXPECT_EQ(U8(text), "banana banana banana");
    EXPECT_EQ(VTask::GetLastError(), VE_STRING_ALLOC_FAILED);
    VTask::FlushErrors();
}

// The expected values fit the longest common subsequence divided by the longer length: "abcd" and
// "ab" share 2 of 4 units, "ab" and "ba" share 1 of 2. If one text is empty the answer is 0.0.
TEST(VStringCompare, SimilarTable)
{
    EXPECT_DOUBLE_EQ(VString("abc").SimilarToString(VString("abc")), 1.0);
    EXPECT_DOUBLE_EQ(VString("abcd").SimilarToString(VString("ab")), 0.5);
    EXPECT_DOUBLE_EQ(VString("abcd").SimilarToString(VString()), 0.0);
    EXPECT_DOUBLE_EQ(VString().SimilarToString(VString("ab")), 0.0);
    EXPECT_DOUBLE_EQ(VString("ab").SimilarToString(VString("ba")), 0.5);
}

TEST(VStringCompare, ValueComparisons)
{
    const VString abcdef("abcdef");
    const VString abc("abc");
    const VString upper("ABCDEF");
    EXPECT_EQ(abcdef.CompareBeginingToSameKind(&abc, true), CR_EQUAL);
    EXPECT_EQ(abcdef.CompareToSameKind(&abc, true), CR_BIGGER);
    EXPECT_TRUE(abcdef.EqualToSameKind(&upper, false));
    EXPECT_FALSE(abcdef.EqualToSameKind(&upper, true));
    EXPECT_EQ(abcdef.CompareTo(abc, true), CR_BIGGER);
    EXPECT_TRUE(abcdef.EqualTo(upper, false));

    const auto packedAbcdef = Pack(abcdef);
    const auto packedAbc = Pack(abc);
    // The two names ask opposite questions: IsTheBegining whether this string starts the packed
    // text, CompareBegining whether the packed text starts this string.
    EXPECT_EQ(abc.IsTheBeginingToSameKindPtr(packedAbcdef.data(), true), CR_EQUAL);
    EXPECT_EQ(abcdef.CompareBeginingToSameKindPtr(packedAbc.data(), true), CR_EQUAL);
    EXPECT_EQ(abc.CompareToSameKindPtr(packedAbcdef.data(), true), CR_SMALLER);
    // Swap makes the packed text the left operand, which turns the smaller of the line above into
    // bigger.
    EXPECT_EQ(abc.Swap_CompareToSameKindPtr(packedAbcdef.data(), true), CR_BIGGER);
    EXPECT_TRUE(upper.EqualToSameKindPtr(packedAbcdef.data(), false));

    const VString pattern("a@f");
    const auto packedPattern = Pack(pattern);
    EXPECT_TRUE(abcdef.EqualToSameKind_Like(&pattern, true));
    EXPECT_EQ(abcdef.CompareToSameKind_Like(&pattern, true), CR_EQUAL);
    EXPECT_TRUE(abcdef.EqualToSameKindPtr_Like(packedPattern.data(), true));
    EXPECT_EQ(abcdef.CompareToSameKindPtr_Like(packedPattern.data(), true), CR_EQUAL);
    // The Swap forms take the packed text as the text, this string as the
    // pattern.
    EXPECT_TRUE(pattern.Swap_EqualToSameKindPtr_Like(packedAbcdef.data(), true));
    EXPECT_EQ(pattern.Swap_CompareToSameKindPtr_Like(packedAbcdef.data(), true), CR_EQUAL);

    VCompareOptions options;
    EXPECT_EQ(options.GetIntlMgr(), VTask::GetCurrentIntlManager());
    EXPECT_DOUBLE_EQ(options.GetEpsilon(), 1e-6);
    EXPECT_TRUE(abcdef.EqualToSameKindWithOptions(&upper, options));
    options.SetDiacritical(true);
    EXPECT_FALSE(abcdef.EqualToSameKindWithOptions(&upper, options));
    // One options object serves to the end, so the settings add up: from here strict and
    // begins-with hold together.
    options.SetBeginsWith(true);
    EXPECT_EQ(abc.CompareToSameKindWithOptions(&abcdef, options), CR_SMALLER);
    EXPECT_EQ(abcdef.CompareToSameKindWithOptions(&abc, options), CR_EQUAL);
    // The packed form asks whether this string starts the other text, so "abc" against "abcdef" is
    // equal here although the call with a value gave smaller.
    EXPECT_EQ(abc.CompareToSameKindPtrWithOptions(packedAbcdef.data(), options), CR_EQUAL);
    // Begins-with goes off before like goes on, so the checks that follow are about like alone,
    // still strict.
    options.SetBeginsWith(false);
    options.SetLike(true);
    EXPECT_EQ(abcdef.CompareToSameKindWithOptions(&pattern, options), CR_EQUAL);
    EXPECT_TRUE(abcdef.EqualToSameKindPtrWithOptions(packedPattern.data(), options));
    EXPECT_EQ(pattern.Swap_CompareToSameKindPtrWithOptions(packedAbcdef.data(), options), CR_EQUAL);
}

TEST(VCollator, Primitives)
{
    VIntlMgr* manager = VIntlMgr::Create(1036, 1036, 1);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetDialectCode(), 1036u);
    // This collator comes from the manager and is not released here, unlike the objects that Clone
    // and Create return.
    VCollator* collator = manager->GetCollator();
    const std::u16string abab = u"abab";
    int32 length = -1;
    // The result is a position counted from 1, and length receives the number of units matched.
    // The last "ab" in "abab" starts at 3.
    EXPECT_EQ(collator->ReversedFindString(abab.data(), 4, u"ab", 2, true, &length), 3);
    EXPECT_EQ(length, 2);
    EXPECT_TRUE(collator->EndsWithString(abab.data(), 4, u"ab", 2, true, &length));
    EXPECT_EQ(length, 2);
    EXPECT_FALSE(collator->BeginsWithString(abab.data(), 4, u"ba", 2, true, nullptr));
    EXPECT_EQ(collator->FindString(abab.data(), 4, u"", 0, true, &length), 1);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(collator->FindString(u"", 0, u"a", 1, true, &length), 0);

    // Middle wildcards ignored.
    VCollator* ignoring = collator->Clone();
    EXPECT_EQ(ignoring->GetWildChar(), u'@');
    const std::u16string abc = u"abc";
    // Only an '@' at either end is a wildcard for this call. Inside "a@c" it is an ordinary
    // character, so "abc" does not match, while "@b@" does.
    EXPECT_EQ(ignoring->_CompareString_Like_IgnoreWildCharInMiddle(abc.data(), 3, u"a@c", 3, true) == 0, false);
    EXPECT_EQ(ignoring->_CompareString_Like_IgnoreWildCharInMiddle(abc.data(), 3, u"@b@", 3, true), 0);
    EXPECT_EQ(ignoring->_CompareString_Like_IgnoreWildCharInMiddle(abc.data(), 3, u"@@", 2, true), 0);
    ignoring->SetWildChar(u'*');
    EXPECT_TRUE(ignoring->EqualString_Like(abc.data(), 3, u"a*", 2, true));
    // With '*' as the wildcard, '@' is an ordinary character until Reset brings it back.
    EXPECT_FALSE(ignoring->EqualString_Like(abc.data(), 3, u"a@", 2, true));
    ignoring->Reset();
    EXPECT_TRUE(ignoring->EqualString_Like(abc.data(), 3, u"a@", 2, true));
    ignoring->Release();

    VIntlMgr* copy = manager->Clone();
    EXPECT_NE(copy->GetCollator(), collator);
    copy->Release();
    manager->Release();

    VIntlMgr* hungarian = VIntlMgr::Create(1033, 1038, 1);
    // The collator's dialect is the first argument of Create, 1033, and not the second.
    EXPECT_EQ(hungarian->GetCollator()->GetDialectCode(), 1033u);
    hungarian->Release();
}

}  // namespace
}  // namespace vemo
