// VString editing: single code units, append, insert, remove, replace,
// truncate and sub-strings, with the positions callers may get wrong.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/foundation/VStringTestAccess.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {
namespace {

// edit runs three times for a row, on three different strings, so it must not carry state from one
// run to the next. before must be ASCII, because RunEdits uses its length in bytes as a count of
// units.
struct EditRow {
    const char* name;
    const char* before;
    std::function<void(VString&)> edit;
    const char* after;
};

void RunEdits(const EditRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const EditRow& row = rows[i];
        SCOPED_TRACE(row.name);
        // Each edit runs on an inline, an owned and a shared string alike.
        VStr<63> inlineText(row.before);
        VString owned(row.before);
        VString sharedSource(row.before);
        // The string is made longer and then cut back to before, so that its text comes from
        // growing and truncating and not from the constructor alone.
        sharedSource.AppendCString("................................................");
        sharedSource.Truncate(static_cast<int32>(std::char_traits<char>::length(row.before)));
        VString shared(sharedSource);
        const std::string sourceText = U8(sharedSource);
        for (VString* text : {static_cast<VString*>(&inlineText), &owned, &shared}) {
            row.edit(*text);
            EXPECT_EQ(U8(*text), row.after);
            EXPECT_EQ(text->GetCPointer()[text->GetLength()], 0);
        }
        // The last of the three strings was copied from sharedSource. An edit that wrote into
        // storage common to both would change the source's text, which was recorded before the
        // edits ran.
        EXPECT_EQ(U8(sharedSource), sourceText);
    }
}

TEST(VStringEdit, RemoveReplaceInsertTable)
{
    // Positions count from 1. Outside the text Remove and Replace do nothing, while Insert appends
    // when past the end and does nothing at 0. Counts are cut to what is left, and 0x7FFFFFFF
    // would overflow if simply added to the position. Replace with a count of 0 inserts nothing.
    // Where the string is its own argument, its old text must be read before it is overwritten:
    // "abc" inserted into itself at 2 gives "a" + "abc" + "bc".
    const EditRow rows[] = {
        {"remove to the end", "abcdef", [](VString& s) { s.Remove(2, 100); }, "a"},
        {"remove past the end", "abcdef", [](VString& s) { s.Remove(7, 1); }, "abcdef"},
        {"remove at 0", "abcdef", [](VString& s) { s.Remove(0, 1); }, "abcdef"},
        {"remove inside", "abcdef", [](VString& s) { s.Remove(3, 2); }, "abef"},
        {"remove negative count", "abcdef", [](VString& s) { s.Remove(3, -2); }, "abcdef"},
        {"remove huge count", "abcdef", [](VString& s) { s.Remove(3, 0x7FFFFFFF); }, "ab"},
        {"remove last", "abcdef", [](VString& s) { s.Remove(6, 1); }, "abcde"},
        {"replace cut and append", "abcdef", [](VString& s) { s.Replace(VString("XYZ"), 5, 2); }, "abcdXYZ"},
        {"replace same size", "abcdef", [](VString& s) { s.Replace(VString("XY"), 2, 2); }, "aXYdef"},
        {"replace shorter", "abcdef", [](VString& s) { s.Replace(VString("X"), 2, 2); }, "aXdef"},
        {"replace longer", "abcdef", [](VString& s) { s.Replace(VString("WXYZ"), 2, 1); }, "aWXYZcdef"},
        {"replace by nothing", "abcdef", [](VString& s) { s.Replace(VString(), 2, 2); }, "adef"},
        {"replace huge count", "abcdef", [](VString& s) { s.Replace(VString("X"), 4, 0x7FFFFFFF); }, "abcX"},
        {"replace count 0", "abcdef", [](VString& s) { s.Replace(VString("X"), 2, 0); }, "abcdef"},
        {"replace past the end", "abcdef", [](VString& s) { s.Replace(VString("X"), 7, 1); }, "abcdef"},
        {"replace by itself", "abcdef", [](VString& s) { s.Replace(s, 2, 1); }, "aabcdefcdef"},
        {"insert past the end", "abc", [](VString& s) { s.Insert(VString("xy"), 10); }, "abcxy"},
        {"insert at the start", "abc", [](VString& s) { s.Insert(VString("xy"), 1); }, "xyabc"},
        {"insert inside", "abc", [](VString& s) { s.Insert(VString("xy"), 3); }, "abxyc"},
        {"insert at 0", "abc", [](VString& s) { s.Insert(VString("xy"), 0); }, "abc"},
        {"insert itself", "abc", [](VString& s) { s.Insert(s, 2); }, "aabcbc"},
        {"insert unit", "abc", [](VString& s) { s.Insert(u'x', 2); }, "axbc"},
        {"insert unit at 0", "abc", [](VString& s) { s.Insert(u'x', 0); }, "abc"},
        {"insert unit 0", "abc", [](VString& s) { s.Insert(u'\0', 1); }, "abc"},
        {"insert unit past the end", "abc", [](VString& s) { s.Insert(u'x', 9); }, "abcx"},
        {"append units", "ab", [](VString& s) { s.AppendUniChars(u"cde", 2); }, "abcd"},
        {"append own text", "ab", [](VString& s) { s.AppendUniChars(s.GetCPointer(), s.GetLength()); }, "abab"},
        {"append negative count", "ab", [](VString& s) { s.AppendUniChars(u"cd", -1); }, "ab"},
        {"append C string", "ab", [](VString& s) { s.AppendUniCString(u"cd"); }, "abcd"},
        {"operator +=", "ab", [](VString& s) { s += VString("cd"); }, "abcd"},
        {"set unit", "abc", [](VString& s) { s.SetUniChar(2, u'X'); }, "aXc"},
        {"set unit past the end", "abc", [](VString& s) { s.SetUniChar(4, u'X'); }, "abc"},
        {"from unit", "abc", [](VString& s) { s.FromUniChar(u'z'); }, "z"},
        {"from unit 0", "abc", [](VString& s) { s.FromUniChar(0); }, ""},
        {"truncate", "abcdef", [](VString& s) { s.Truncate(2); }, "ab"},
        {"truncate negative", "abcdef", [](VString& s) { s.Truncate(-5); }, ""},
        {"truncate beyond", "abcde", [](VString& s) { s.Truncate(10); }, "abcde"},
        {"substring", "abcdef", [](VString& s) { s.SubString(2, 3); }, "bcd"},
        {"substring to the end", "abcdef", [](VString& s) { s.SubString(4, 100); }, "def"},
        {"substring huge count", "abcdef", [](VString& s) { s.SubString(4, 0x7FFFFFFF); }, "def"},
        {"substring at 0", "abcdef", [](VString& s) { s.SubString(0, 2); }, "ab"},
        {"substring past the end", "abcdef", [](VString& s) { s.SubString(10, 2); }, ""},
        {"substring negative count", "abcdef", [](VString& s) { s.SubString(2, -1); }, ""},
    };
    RunEdits(rows, std::size(rows));
}

TEST(VStringEdit, TruncateDropsALoneHighSurrogate)
{
    // 0xD83D and 0xDE00 form one pair in places 3 and 4. A cut after 3 splits it: with true the
    // high half goes too and 2 units remain, with false it stays. A cut after 4 keeps the pair
    // whole.
    const UniChar units[] = {u'a', u'b', 0xD83D, 0xDE00, u'c'};
    VString text(units, 5);
    VString copy(text);
    copy.Truncate(3, true);
    EXPECT_EQ(copy.GetLength(), 2);
    copy = text;
    copy.Truncate(3, false);
    EXPECT_EQ(copy.GetLength(), 3);
    copy = text;
    copy.Truncate(4, true);
    EXPECT_EQ(copy.GetLength(), 4);
}

TEST(VStringEdit, TruncateKeepsFlagsAndSmallBuffers)
{
    VString text;
    for (int i = 0; i < 10; ++i)
        text.AppendCString("0123456789");
    text.SetDirty(false);
    // This pointer is only compared. It must not be read after the second Truncate, which moves
    // the text to another block.
    const UniChar* buffer = text.GetCPointer();
    text.Truncate(90);  // within n + n/8 + 32: the buffer stays
    EXPECT_EQ(text.GetCPointer(), buffer);
    EXPECT_FALSE(text.IsDirty());
    // For 90 units the limit was 90 + 11 + 32 = 133; for 10 it is 10 + 1 + 32 = 43, less than the
    // 100 units the buffer was filled with.
    text.Truncate(10);  // far smaller: a block of the new length
    EXPECT_NE(text.GetCPointer(), buffer);
    EXPECT_EQ(text.GetLength(), 10);
    EXPECT_FALSE(text.IsDirty());
}

TEST(VStringEdit, SetUniCharKeepsFlags)
{
    VString text("abc");
    text.SetDirty(false);
    EXPECT_TRUE(text.SetUniChar(1, u'x'));
    // Overwriting a unit in place leaves the dirty flag alone, unlike Insert, which sets it.
    EXPECT_FALSE(text.IsDirty());
    VString null(true);
    // A null string has no position 1, so the write is refused and the read below gives 0.
    EXPECT_FALSE(null.SetUniChar(1, u'x'));
    EXPECT_EQ(null.GetUniChar(1), 0);
}

TEST(VStringEdit, GetUniChar)
{
    const VString text("abc");
    // 0 is the answer for a position outside 1 to the length, so the result alone cannot tell that
    // case from a U+0000 in the text.
    EXPECT_EQ(text.GetUniChar(0), 0);
    EXPECT_EQ(text.GetUniChar(1), u'a');
    EXPECT_EQ(text.GetUniChar(3), u'c');
    EXPECT_EQ(text.GetUniChar(4), 0);
}

TEST(VStringEdit, SubStringsBeforeAfter)
{
    const VString text("abc");
    struct Row {
        const char* name;
        VString result;
        const char* expected;
    };
    // GetSubString gives an empty text for a start of 0, whereas SubString in the table above
    // takes 0 as the beginning. Before and After leave out the unit at the position itself:
    // Before(2) is "a" and After(1) is "bc". Before(4), one past the end, is therefore the whole
    // text.
    const Row rows[] = {
        {"GetSubString(0, 3)", text.GetSubString(0, 3), ""},
        {"GetSubString(4, 1)", text.GetSubString(4, 1), ""},
        {"GetSubString(2, 100)", text.GetSubString(2, 100), "bc"},
        {"GetSubString(2, max)", text.GetSubString(2, 0x7FFFFFFF), "bc"},
        {"GetSubString(2, 0)", text.GetSubString(2, 0), ""},
        {"Before(1)", text.Before(1), ""},
        {"Before(2)", text.Before(2), "a"},
        {"Before(4)", text.Before(4), "abc"},
        {"After(0)", text.After(0), "abc"},
        {"After(1)", text.After(1), "bc"},
        {"After(3)", text.After(3), ""},
        {"a + b", VString("ab") + VString("cd"), "abcd"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(U8(row.result), row.expected) << row.name;

    VString out("old");
    text.GetSubString(2, 1, out);
    EXPECT_EQ(U8(out), "b");
}

TEST(VStringEdit, EditsClearNullAndSetDirty)
{
    VString text(true);
    text.AppendUniChar(u'a');
    EXPECT_FALSE(text.IsNull());
    // The flag is cleared here so that the last check sees only what Insert did.
    text.SetDirty(false);
    text.Insert(u'b', 1);
    EXPECT_TRUE(text.IsDirty());
}

TEST(VStringEdit, GrowthFailureLeavesTheText)
{
    VString text("abc");
    VTask::FlushErrors();
    {
        // The guard lives only in this block, so the checks below do not run under it.
        VStringTestAccess::FailAllocations failing;
        text.AppendCString("-a-text-too-long-for-the-block");
        text.Insert(VString("a-text-too-long-for-the-block"), 2);
    }
    // Growth has to succeed before the text is touched; a failed edit must not leave part of its
    // result.
    EXPECT_EQ(U8(text), "abc");
    EXPECT_EQ(VTask::GetLastError(), VE_STRING_ALLOC_FAILED);
    VTask::FlushErrors();
}

}  // namespace
}  // namespace vemo
