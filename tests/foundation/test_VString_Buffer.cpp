// VString buffers: growth, the buffer states and their transitions, copying,
// moving, swapping, and sharing across threads.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/foundation/VStringTestAccess.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {
namespace {

using State = VStringTestAccess::State;

// The fields of a packed record, read by value: assertions bind references,
// which a packed field cannot carry.
template <class T>
T Field(T value)
{
    return value;
}

// A text long enough to live in a counted block of any plain string.
VString Long(const char* seed = "0123456789abcdefghij")
{
    // Built by appending to a fresh string, so the result is one counted block with a single
    // holder. The default seed gives 20 + 29 = 49 units, too many for the inline room of a
    // VStr<15> or VStr<31> but not for that of a VStr<255>.
    VString text(seed);
    text.AppendCString("-long-text-that-needs-a-block");
    return text;
}

// The tests read errors back through VTask::GetLastError, which is state outside the strings.
// Flushing on both sides keeps an error pushed by one test from satisfying or upsetting a check in
// the next.
class VStringBuffer : public ::testing::Test {
protected:
    void SetUp() override { VTask::FlushErrors(); }
    void TearDown() override { VTask::FlushErrors(); }
};

TEST_F(VStringBuffer, NewStringIsEmptyNotNullDirty)
{
    // A default string has no inline room (capacity 0), yet its pointer must still lead to a
    // readable terminator, so callers can read it without a null test. Empty and null are separate
    // conditions: the second string below is both.
    VString s;
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetCapacity(), 0);
    EXPECT_FALSE(s.IsNull());
    EXPECT_TRUE(s.IsDirty());
    ASSERT_NE(s.GetCPointer(), nullptr);
    EXPECT_EQ(s.GetCPointer()[0], 0);
    EXPECT_EQ(VStringTestAccess::GetState(s), State::kInline);

    VString null(true);
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(null.GetLength(), 0);
    EXPECT_FALSE(VString::sEmpty.IsNull());
    EXPECT_TRUE(VString::sEmpty.IsEmpty());
}

TEST_F(VStringBuffer, ProgressiveResizeTable)
{
    // `size` is the block size in code units: n, a terminator and two units of count, plus slack,
    // rounded up. Slack appears only when a non-empty string grows: 10 to 1000 gives 1000 + 200 +
    // 3 = 1203, rounded to 1208, while 0 to 20 gives 23, rounded to 24, and 100 to 100 gives 103,
    // rounded to 104. A size of 0 means that the request is refused.
    struct Row {
        int32 length;
        int32 n;
        int64 size;
    };
    const Row rows[] = {
        {0, 1, 8},
        {0, 5, 8},
        {0, 6, 16},
        {5, 6, 16},
        {0, 20, 24},
        {100, 101, 128},
        {100, 100, 104},
        {10, 1000, 1208},
        // Slack is capped at 10,485,760 code units.
        {1, 100000000, 110485768},
        // Past 2,147,483,650 the block holds n, the terminator and the count.
        {1, 2147483000, 2147483004},
        {0, 2147483644, 2147483648},
        {0, 2147483645, 0},
        {5, 0x7FFFFFFF, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(VString::ComputeProgressiveResize(row.length, row.n), row.size)
            << "length " << row.length << " n " << row.n;
    }
}

TEST_F(VStringBuffer, GrowthCapacities)
{
    VString s;
    // Asking for room does not change the length. Validate(5) below sets it, which fills the block
    // exactly and makes the next append grow.
    ASSERT_TRUE(s.GetCPointerForWrite(1) != nullptr);
    // Three units of a block are not available for text, one for the terminator and two for the
    // count: 8 - 3 = 5 here, then 16 - 3 = 13 and 24 - 3 = 21 below.
    EXPECT_EQ(s.GetCapacity(), 5);  // 8 code units
    ASSERT_TRUE(s.Validate(5));
    s.AppendUniChar(u'x');  // length 5 growing to 6: slack 2, 16 units
    EXPECT_EQ(s.GetLength(), 6);
    EXPECT_EQ(s.GetCapacity(), 13);

    VString fresh;
    fresh.AppendCString("01234567890123456789");  // 20 units: 24
    EXPECT_EQ(fresh.GetCapacity(), 21);

    // Appends write in place while the capacity lasts.
    const UniChar* before = fresh.GetCPointer();
    // Length 20 goes to 21, which just fills the capacity of 21, so the pointer has to stay the
    // same.
    fresh.AppendUniChar(u'x');
    EXPECT_EQ(fresh.GetCPointer(), before);
}

// Unit by unit, a plain string grows only when full, each time to the block
// the growth rule gives for one more unit, and writes in place in between.
TEST_F(VStringBuffer, AppendingUnitByUnitFollowsTheGrowthRule)
{
    VString s;
    std::u16string expected;
    int32 growths = 0;
    for (int32 i = 0; i < 4000; ++i) {
        const auto c = static_cast<UniChar>(u'a' + i % 26);
        // Length, capacity and pointer are taken before the append, because the choice between
        // writing in place and growing depends on the state the append found.
        const int32 length = s.GetLength();
        const int32 capacity = s.GetCapacity();
        const UniChar* before = s.GetCPointer();
        s.AppendUniChar(c);
        expected.push_back(static_cast<char16_t>(c));
        if (length < capacity) {
            ASSERT_EQ(s.GetCPointer(), before) << "at length " << length;
            ASSERT_EQ(s.GetCapacity(), capacity);
        } else {
            ++growths;
            // The first two growths show the rule: at length 0 the block is 8 units and the
            // capacity 5, at length 5 it is 16 units and the capacity 13. The pointer is not
            // compared here, since a block may also grow without moving.
            ASSERT_EQ(s.GetCapacity(), VString::ComputeProgressiveResize(length, length + 1) - 3)
                << "at length " << length;
        }
        ASSERT_EQ(s.GetLength(), i + 1);
    }
    // The expected text is compared with what is read up to the first zero unit, so a missing
    // terminator or a stray zero in the middle fails as well as a wrong unit.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(s.GetCPointer())), expected);
    // 8, 16 and then about a fifth more each time.
    EXPECT_GT(growths, 20);
    EXPECT_EQ(VStringTestAccess::RefCount(s), 1);
}

TEST_F(VStringBuffer, NegativeOrHugeRequestPushes107AndKeepsText)
{
    // A refused request must leave the string as it was: the error goes to VTask, the caller gets
    // false or a null pointer, and the text is still there. The errors are flushed between the
    // steps so that each check sees the error of its own step.
    VString s("abc");
    EXPECT_FALSE(VStringTestAccess::ReallocBuffer(s, -1, true));
    EXPECT_EQ(VTask::GetLastError(), VE_STRING_ALLOC_FAILED);
    EXPECT_EQ(U8(s), "abc");

    VTask::FlushErrors();
    EXPECT_EQ(s.GetCPointerForWrite(0x7FFFFFFF), nullptr);
    EXPECT_EQ(VTask::GetLastError(), VE_STRING_ALLOC_FAILED);
    EXPECT_EQ(U8(s), "abc");

    VTask::FlushErrors();
    // A constructor has no result to return, so a negative length shows itself as an empty string
    // plus the pushed error.
    VString negative(u"xyz", -2);
    EXPECT_TRUE(negative.IsEmpty());
    EXPECT_EQ(VTask::GetLastError(), VE_STRING_ALLOC_FAILED);
}

TEST_F(VStringBuffer, ValidateChecksItsLength)
{
    // GetCPointerForWrite and Validate work as a pair: the first gives room, the caller writes
    // units, and the second declares how many of them are text. Validate accepts lengths from 0 to
    // the capacity and leaves the string alone when it returns false.
    VString s("abc");
    const int32 capacity = s.GetCapacity();
    EXPECT_FALSE(s.Validate(capacity + 1));
    EXPECT_FALSE(s.Validate(-1));
    EXPECT_EQ(U8(s), "abc");

    UniChar* units = s.GetCPointerForWrite(10);
    ASSERT_NE(units, nullptr);
    units[3] = u'd';
    s.SetNull(true);
    // The pointer has to be fetched again, because SetNull dropped the buffer that the earlier one
    // led to. Validate then both sets the length to 1 and ends the null state.
    units = s.GetCPointerForWrite(10);
    units[0] = u'x';
    EXPECT_TRUE(s.Validate(1));
    EXPECT_FALSE(s.IsNull());
    EXPECT_EQ(U8(s), "x");
}

TEST_F(VStringBuffer, ConstructorsGiveTheirStates)
{
    UniChar outside[16] = {u'o', u'u', u't', 0};
    VInlineString record;
    // The temporary string dies at the end of this statement, which leaves the record as the one
    // holder of the block. The record has no destructor doing the release here, so the test calls
    // ReleaseInlineString itself.
    Long().RetainBuffer(record);
    const VString owned = Long();
    const VString sharing(owned);

    const std::string longText = U8(owned);
    struct Row {
        const char* name;
        VString value;
        State state;
        std::string text;
    };
    Row rows[] = {
        {"default", VString(), State::kInline, ""},
        {"one unit", VString(u'x'), State::kOwned, "x"},  // a plain string has no inline room
        {"C string", VString("abc"), State::kOwned, "abc"},
        {"copy of a counted block", VString(owned), State::kShared, longText},
        {"outside buffer", VString(outside, 3, sizeof(outside)), State::kOutside, "out"},
        {"inline record", VString(record), State::kShared, longText},
        {"borrowed record", VString(record, true), State::kBorrowed, longText},
    };
    // The state is compared by name so that a failure prints readable text. Besides state and
    // text, each row must be terminated at its length and start out dirty.
    for (Row& row : rows) {
        EXPECT_EQ(StateName(VStringTestAccess::GetState(row.value)), StateName(row.state)) << row.name;
        EXPECT_EQ(U8(row.value), row.text) << row.name;
        EXPECT_EQ(row.value.GetCPointer()[row.value.GetLength()], 0) << row.name;
        EXPECT_TRUE(row.value.IsDirty()) << row.name;
    }
    CVSTR_struct constant(u"true");
    EXPECT_EQ(VStringTestAccess::GetState(constant), State::kConstant);
    EXPECT_EQ(U8(constant), "true");
    VStr<15> stack("short");
    EXPECT_EQ(VStringTestAccess::GetState(stack), State::kInline);
    // Copying a constant copies its text.
    VString fromConstant(constant);
    EXPECT_EQ(VStringTestAccess::GetState(fromConstant), State::kOwned);
    // The borrowed row still points into this block without holding a reference. The \"inline
    // record\" row holds a counted one, so the block outlives this release until the rows are
    // destroyed.
    VString::ReleaseInlineString(record);
    EXPECT_TRUE(VString(nullptr, 0, 4).IsNull());
    // The size is given in bytes: 16 units take 32 bytes, and one unit is kept for the terminator,
    // which leaves 15. A size of -1 gives no usable bound, so the capacity is then just the given
    // length, 3.
    EXPECT_EQ(VString(outside, 3, sizeof(outside)).GetCapacity(), 15);
    EXPECT_EQ(VString(outside, 3, static_cast<size_t>(-1)).GetCapacity(), 3);
}

// Each row starts from a state, applies one operation and checks the state
// and the text afterwards, and that nobody else's text changed.
TEST_F(VStringBuffer, StateTransitions)
{
    // `from` picks the string that is prepared, and `to` is the state expected after `operation`.
    // A null operation means that the test copies the subject instead, since sharing needs a
    // second string that lives on past the operation.
    struct Row {
        const char* name;
        State from;
        State to;
        void (*operation)(VString&);
    };
    // The lengths decide the outcomes. The block text has 49 units and the literal 46, so
    // Truncate(30) still needs a block in a plain string, while Truncate(3) fits the 15 inline
    // units of a VStr<15>. The outside buffer holds 63 units and a terminator, so 49 plus the 53
    // appended units must move to a block.
    const Row rows[] = {
        {"inline grows into a block", State::kInline, State::kOwned,
         [](VString& s) { s.AppendCString("-appended-text-longer-than-fifteen"); }},
        {"owned is shared by a copy", State::kOwned, State::kShared, nullptr},
        {"shared copies on write", State::kShared, State::kOwned, [](VString& s) { s.SetUniChar(1, u'#'); }},
        {"borrowed copies on write", State::kBorrowed, State::kOwned, [](VString& s) { s.SetUniChar(1, u'#'); }},
        {"borrowed copies on append", State::kBorrowed, State::kOwned, [](VString& s) { s.AppendUniChar(u'!'); }},
        {"borrowed copies on truncate", State::kBorrowed, State::kOwned, [](VString& s) { s.Truncate(30); }},
        {"constant copies on write", State::kConstant, State::kOwned, [](VString& s) { s.SetUniChar(1, u'#'); }},
        {"constant copies on truncate", State::kConstant, State::kOwned, [](VString& s) { s.Truncate(30); }},
        {"outside is written in place", State::kOutside, State::kOutside, [](VString& s) { s.SetUniChar(1, u'#'); }},
        {"outside grows into a block", State::kOutside, State::kOwned,
         [](VString& s) { s.AppendCString("-appended-text-longer-than-the-caller-buffer-can-hold"); }},
        {"owned shrinks back inline", State::kOwned, State::kInline, [](VString& s) { s.Truncate(3); }},
        {"shared shrinks inline", State::kShared, State::kInline, [](VString& s) { s.Truncate(3); }},
    };
    const UniChar literal[] = u"constant-literal-text-of-some-length-000000000";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UniChar outside[64] = {};
        const std::string seed = "0123456789abcdefghij-long-text-that-needs-a-block";
        for (size_t i = 0; i < seed.size(); ++i)
            outside[i] = static_cast<UniChar>(seed[i]);
        VStr<15> holder;  // owns a block the subject shares or borrows
        holder = Long();
        VInlineString record;
        // The record takes its own counted reference to the block of `holder`. The borrowed
        // subject is made from this record and adds no reference.
        holder.RetainBuffer(record);
        const std::string original = U8(holder);

        VStr<15> inlineSubject("short");
        VStr<15> subject;
        VString outsideSubject(outside, static_cast<int32>(seed.size()), sizeof(outside));
        CVSTR_struct constant(literal);
        VString borrowed(record, true);
        VString* target = &subject;
        // The subjects were all built above, and this only chooses or fills the one the row needs.
        // The owned case must not assign `holder`, since that would share its block and start the
        // row in the wrong state.
        switch (row.from) {
            case State::kInline: target = &inlineSubject; break;
            case State::kOwned:
                subject.AppendString(holder);  // a copy of the text, not of the block
                break;
            case State::kShared: subject = holder; break;
            case State::kBorrowed: target = &borrowed; break;
            case State::kOutside: target = &outsideSubject; break;
            case State::kConstant: target = &constant; break;
        }
        ASSERT_EQ(StateName(VStringTestAccess::GetState(*target)), StateName(row.from));
        // Declared outside the branch so that it is alive when the state is checked: with the copy
        // gone, the subject would be the sole holder again and read as owned.
        VString copy;
        if (row.operation != nullptr)
            row.operation(*target);
        else
            copy = *target;
        EXPECT_EQ(StateName(VStringTestAccess::GetState(*target)), StateName(row.to));
        // The terminator must sit at the new length whichever buffer the text ended up in.
        EXPECT_EQ(target->GetCPointer()[target->GetLength()], 0);
        // Nobody else's text moved.
        EXPECT_EQ(U8(holder), original);
        EXPECT_EQ(U8(VString(record)), original);
        // SetUniChar counts from 1, so the writes in the table aim at index 0. If one went through
        // to the literal, this unit would have become '#'.
        EXPECT_EQ(literal[0], u'c');
        // `borrowed` still points at the block after this call. `holder` was declared earlier and
        // is therefore destroyed later, so its reference keeps the block alive long enough.
        VString::ReleaseInlineString(record);
    }
}

TEST_F(VStringBuffer, CopyOnWriteLeavesTheFirstString)
{
    VString first = Long();
    VString copy(first);
    EXPECT_EQ(first.GetCPointer(), copy.GetCPointer());
    EXPECT_EQ(VStringTestAccess::RefCount(first), 2);
    // The write finds a count of 2, so `copy` moves to a block of its own before the unit changes.
    // The count of the old block falls back to 1 and the new one starts at 1.
    ASSERT_TRUE(copy.SetUniChar(1, u'X'));
    EXPECT_NE(first.GetCPointer(), copy.GetCPointer());
    EXPECT_EQ(U8(first).front(), '0');
    EXPECT_EQ(U8(copy).front(), 'X');
    EXPECT_EQ(VStringTestAccess::RefCount(first), 1);
    EXPECT_EQ(VStringTestAccess::RefCount(copy), 1);
}

TEST_F(VStringBuffer, OutsideBuffers)
{
    UniChar buffer[32] = {u'a', u'b', u'c', 0};
    // The string writes to the caller's array without owning it, so the array must outlive it.
    // With 32 units the capacity is 31, and appending the fourth unit stays in place.
    VString over(buffer, 3, sizeof(buffer));
    // A copy never shares the caller's buffer.
    VString copy(over);
    EXPECT_NE(copy.GetCPointer(), buffer);
    EXPECT_EQ(U8(copy), "abc");
    // Writes within the capacity go to the caller's buffer.
    over.AppendUniChar(u'd');
    EXPECT_EQ(buffer[3], u'd');
    EXPECT_EQ(buffer[4], 0);
    // Assigning a counted string shares its block and leaves the buffer.
    const VString text = Long();
    // The assignment only turns the string to another block. The array keeps its old contents, as
    // the check of its first unit shows.
    over = text;
    EXPECT_EQ(over.GetCPointer(), text.GetCPointer());
    EXPECT_EQ(VStringTestAccess::GetState(over), State::kShared);
    EXPECT_EQ(buffer[0], u'a');
}

TEST_F(VStringBuffer, BorrowedRecordIsNeverWritten)
{
    VInlineString record;
    Long().RetainBuffer(record);
    ASSERT_EQ(VStringTestAccess::RefCount(record), 1);
    const std::string original = U8(VString(record));
    {
        VString borrowed(record, true);
        EXPECT_EQ(VStringTestAccess::RefCount(record), 1);  // no reference taken
        // This first write moves the borrowed string to a private block, and the insertion then
        // works on that. Positions count from 1: \"012...\" becomes \"0#2...\" and then
        // \"!0#2...\".
        borrowed.SetUniChar(2, u'#');
        borrowed.Insert(u'!', 1);
        EXPECT_EQ(U8(borrowed).substr(0, 3), "!0#");
        // A copy of a borrowed string shares the block with a reference.
        VString other(record, true);
        // The count goes from 1 to 2 for `shared` alone, because `other` borrows. When the scope
        // ends, `shared` gives its reference back and the borrowed strings have none to give.
        VString shared(other);
        EXPECT_EQ(VStringTestAccess::RefCount(record), 2);
    }
    EXPECT_EQ(VStringTestAccess::RefCount(record), 1);
    EXPECT_EQ(U8(VString(record)), original);
    // Drops the last reference and clears the pointer in the record, so the record no longer names
    // a freed block.
    VString::ReleaseInlineString(record);
    EXPECT_EQ(Field(record.fString), nullptr);
}

TEST_F(VStringBuffer, RetainBuffer)
{
    // Starting from -1 shows that both results are really written, as 0, even when there is no
    // text and the returned pointer is null.
    int32 length = -1;
    int32 capacity = -1;
    EXPECT_EQ(VString().RetainBuffer(&length, &capacity), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(capacity, 0);
    EXPECT_EQ(VString(true).RetainBuffer(&length, &capacity), nullptr);

    // A counted block is shared.
    VString text = Long();
    VInlineString shared;
    // The record shares the block, so its pointer and capacity equal those of the string, and the
    // count becomes 2.
    text.RetainBuffer(shared);
    EXPECT_EQ(Field(shared.fString), text.GetCPointer());
    EXPECT_EQ(Field(shared.fMaxLength), text.GetCapacity());
    EXPECT_EQ(VStringTestAccess::RefCount(text), 2);

    // Inline text is copied into a block whose capacity is its length.
    for (const char* seed : {"abcde", "abcdef"}) {
        VStr<15> small(seed);
        VInlineString copied;
        small.RetainBuffer(copied);
        ASSERT_NE(Field(copied.fString), nullptr);
        EXPECT_EQ(Field(copied.fLength), small.GetLength());
        EXPECT_EQ(Field(copied.fMaxLength), small.GetLength());
        EXPECT_EQ(VStringTestAccess::RefCount(copied), 1);
        EXPECT_EQ(U8(VString(copied)), seed);
        VString::ReleaseInlineString(copied);
    }
    VString adopted;
    // FromString takes a reference of its own and leaves the record's in place: `text`, `shared`
    // and `adopted` make 3. Releasing the record brings the count to 2.
    adopted.FromString(shared);
    EXPECT_EQ(adopted.GetCPointer(), text.GetCPointer());
    EXPECT_EQ(VStringTestAccess::RefCount(text), 3);
    VString::ReleaseInlineString(shared);
    EXPECT_EQ(VStringTestAccess::RefCount(text), 2);
}

TEST_F(VStringBuffer, MoveStealsOwnBlocksAndCopiesTheRest)
{
    // Inline units live inside the object, so there is no block to hand over and a move has to
    // copy them. The source is read after the move on purpose, here and below, because its state
    // is part of what is tested.
    VStr<255> small("fits inline");
    VString fromInline(std::move(small));
    EXPECT_EQ(U8(fromInline), "fits inline");
    EXPECT_EQ(U8(small), "fits inline");  // copied, not stolen

    VStr<255> big;
    // 300 units exceed the 255 inline ones, so the text is in a counted block that a move can take
    // over without copying.
    for (int i = 0; i < 30; ++i)
        big.AppendCString("0123456789");
    ASSERT_EQ(VStringTestAccess::GetState(big), State::kOwned);
    const UniChar* block = big.GetCPointer();
    VString stolen(std::move(big));
    EXPECT_EQ(stolen.GetCPointer(), block);
    // A string whose block was taken falls back to its empty inline buffer, terminated and ready
    // for new text.
    EXPECT_TRUE(big.IsEmpty());
    EXPECT_EQ(big.GetCPointer()[0], 0);
    EXPECT_EQ(VStringTestAccess::GetState(big), State::kInline);
    big.AppendCString("usable");
    EXPECT_EQ(U8(big), "usable");

    VString target("old");
    // Move assignment hands over the same block again, so the pointer is still the one that `big`
    // started with.
    target = std::move(stolen);
    EXPECT_EQ(target.GetCPointer(), block);
    EXPECT_TRUE(stolen.IsEmpty());

    // A string over a buffer it does not own is copied by a move.
    UniChar buffer[8] = {u'h', u'i', 0};
    VString over(buffer, 2, sizeof(buffer));
    // The buffer belongs to the caller, so it cannot be handed over: the new string gets its own
    // units and the source still points at the array.
    VString moved(std::move(over));
    EXPECT_NE(moved.GetCPointer(), buffer);
    EXPECT_EQ(U8(moved), "hi");
    EXPECT_EQ(over.GetCPointer(), buffer);
}

TEST_F(VStringBuffer, FromStringRules)
{
    VString target("text");
    // The null state travels with the assignment, and the old text goes. Assigning a non-null
    // string afterwards ends it.
    target.FromString(VString(true));
    EXPECT_TRUE(target.IsNull());
    EXPECT_TRUE(target.IsEmpty());

    const VString text = Long();
    target.FromString(text);
    EXPECT_FALSE(target.IsNull());
    EXPECT_EQ(target.GetCPointer(), text.GetCPointer());

    // Own units are kept while the buffer changes.
    VString self = Long("abcdefghijklmnopqrstuvwxyz");
    VString keeper(self);  // makes the block shared
    // The source lies in the string's own buffer, and that buffer is shared, so the string must
    // leave it. The units have to be taken before the old buffer is let go: offset 2 and length 3
    // of \"abcdef...\" give \"cde\". `keeper` must not notice.
    self.FromUniString(self.GetCPointer() + 2, 3);
    EXPECT_EQ(U8(self), "cde");
    EXPECT_EQ(U8(keeper).substr(0, 3), "abc");

    VString unchanged("keep");
    // A negative length changes nothing here, unlike in the constructor, which has no earlier text
    // to keep.
    unchanged.FromUniString(u"x", -1);
    EXPECT_EQ(U8(unchanged), "keep");
}

TEST_F(VStringBuffer, SwapTable)
{
    const std::string longText = U8(Long());
    // A null text pointer stands for the 49-unit text, which exceeds even 31 inline units and so
    // forces a block. `aSmall` gives the first string only 4 inline units, so incoming text such
    // as the 14 units of \"a longer text!\" cannot be swapped in place.
    struct Row {
        const char* name;
        const char* a;
        bool aNull;
        bool aSmall;  // a VStr<4>, else a VStr<31>
        const char* b;
        bool bNull;
    };
    const Row rows[] = {
        {"both inline, both fit", "abc", false, false, "xyz", false},
        {"both inline, one does not fit", "ab", false, true, "a longer text!", false},
        {"both inline, other way", "a longer text!", false, false, "ab", false},
        {"heap and heap", nullptr, false, false, nullptr, false},
        {"heap and inline", nullptr, false, false, "inline", false},
        {"inline and heap", "inline", false, true, nullptr, false},
        {"null and heap", "", true, true, nullptr, false},
        {"null and inline", "", true, false, "abc", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VStr<4> smallA;
        VStr<31> largeA;
        // The two strings have different types, so one is cast to the base class to give the
        // conditional a common type. The reference then refers to the real object with its own
        // inline room.
        VString& a = row.aSmall ? static_cast<VString&>(smallA) : largeA;
        VStr<31> b;
        a.FromCString(row.a == nullptr ? longText.c_str() : row.a);
        b.FromCString(row.b == nullptr ? longText.c_str() : row.b);
        if (row.aNull)
            a.SetNull(true);
        if (row.bNull)
            b.SetNull(true);
        const std::string aText = U8(a);
        const std::string bText = U8(b);
        // The text and the null flag change sides together, while each object keeps its own inline
        // room. The appends further down show that neither string was left pointing at the other's
        // buffer.
        a.Swap(b);
        EXPECT_EQ(U8(a), bText);
        EXPECT_EQ(U8(b), aText);
        EXPECT_EQ(a.IsNull(), row.bNull);
        EXPECT_EQ(b.IsNull(), row.aNull);
        EXPECT_EQ(a.GetCPointer()[a.GetLength()], 0);
        EXPECT_EQ(b.GetCPointer()[b.GetLength()], 0);
        // Both stay usable.
        a.AppendUniChar(u'!');
        b.AppendUniChar(u'?');
        EXPECT_EQ(U8(a), bText + "!");
        EXPECT_EQ(U8(b), aText + "?");
    }
}

TEST_F(VStringBuffer, SwapThatCannotAllocateChangesNothing)
{
    VStr<4> small("ab");
    VStr<31> large("a longer text!");
    // Allocations fail for as long as this object lives. The 14 units do not fit the 4 inline ones
    // of `small`, so the swap needs a block, and it has to find that out before it changes either
    // string.
    VStringTestAccess::FailAllocations failing;
    small.Swap(large);
    EXPECT_EQ(U8(small), "ab");
    EXPECT_EQ(U8(large), "a longer text!");
    EXPECT_EQ(VTask::GetLastError(), VE_STRING_ALLOC_FAILED);
}

TEST_F(VStringBuffer, NullDropsTheBuffer)
{
    VString s = Long();
    // Setting null gives up the block, not just the text, so the string is back in the inline
    // state. Both an append and Clear end the null state.
    s.SetNull(true);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(VStringTestAccess::GetState(s), State::kInline);
    s.AppendCString("x");
    EXPECT_FALSE(s.IsNull());
    s.SetNull(true);
    s.Clear();
    EXPECT_FALSE(s.IsNull());
}

TEST_F(VStringBuffer, NewStringHasTheInlineCapacity)
{
    // The caller owns the returned string and deletes it. Its inline room is chosen at run time,
    // and a negative size yields a null pointer.
    VString* s = VString::NewString(40);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetInlineCapacity(), 40);
    EXPECT_EQ(s->GetCapacity(), 40);
    // Four times 10 units fill the 40 inline ones exactly, so the text is still inline and the
    // 41st unit is the one that moves it to a block.
    for (int i = 0; i < 4; ++i)
        s->AppendCString("0123456789");
    EXPECT_EQ(VStringTestAccess::GetState(*s), State::kInline);
    s->AppendUniChar(u'x');
    EXPECT_EQ(VStringTestAccess::GetState(*s), State::kOwned);
    delete s;
    EXPECT_EQ(VString::NewString(-1), nullptr);

    // The temporary is gone after this statement, so the clone is the sole holder of its block and
    // reads as owned rather than shared.
    VString* clone = Long().Clone();
    EXPECT_EQ(VStringTestAccess::GetState(*clone), State::kOwned);
    delete clone;
}

TEST_F(VStringBuffer, VStrTable)
{
    EXPECT_EQ(VStr<4>().GetInlineCapacity(), 4);
    EXPECT_EQ(VStr<15>().GetInlineCapacity(), 15);
    EXPECT_EQ(VStr<255>().GetInlineCapacity(), 255);
    EXPECT_EQ(VStr<1000>().GetInlineCapacity(), 1000);
    // The capacity does not include the terminator: four units fit a VStr<4>, and the fifth moves
    // the text to a block.
    VStr<4> four("abcd");
    EXPECT_EQ(VStringTestAccess::GetState(four), State::kInline);
    VStr<4> copy(four);
    EXPECT_EQ(copy.GetInlineCapacity(), 4);
    EXPECT_EQ(U8(copy), "abcd");
    four.AppendUniChar(u'e');
    EXPECT_EQ(VStringTestAccess::GetState(four), State::kOwned);
    EXPECT_EQ(U8(VOsTypeString(static_cast<uint32>(MakeOsType("TEXT")))), "TEXT");
}

// A string that grew by appends writes its next units in line. Each row
// then hands its block to another holder or changes its flags, and the next
// appends must leave the other holder's text alone and mark the string
// written.
TEST_F(VStringBuffer, AppendAfterSharingOrFlagChanges)
{
    // When `othersKeepText` is true, the operation left another holder in `held` or `record`,
    // which must still read as the starting text after the appends. The other rows only change the
    // string itself, and there the flags and the new text are what matters.
    struct Row {
        const char* name;
        // Shares, moves or flags `s`; another holder goes into `held` or
        // `record`.
        void (*operation)(VString& s, std::vector<VString>& held, VInlineString& record);
        bool othersKeepText;
    };
    const Row rows[] = {
        {"copy constructor", [](VString& s, std::vector<VString>& held, VInlineString&) { held.emplace_back(s); },
         true},
        {"assignment",
         [](VString& s, std::vector<VString>& held, VInlineString&) {
             held.emplace_back();
             held.back() = s;
         },
         true},
        {"assignment to a stack string",
         [](VString& s, std::vector<VString>& held, VInlineString&) {
             VStr<15> stack;
             // The stack string dies when the lambda returns, so what remains is the copy in
             // `held`, which was made by way of it.
             stack.FromString(s);
             held.emplace_back(stack);
         },
         true},
        {"clone",
         [](VString& s, std::vector<VString>& held, VInlineString&) {
             VString* clone = s.Clone();
             held.emplace_back(*clone);
             delete clone;
         },
         true},
        {"record", [](VString& s, std::vector<VString>&, VInlineString& record) { s.RetainBuffer(record); }, true},
        {"record to a string",
         [](VString& s, std::vector<VString>& held, VInlineString& record) {
             s.RetainBuffer(record);
             held.emplace_back();
             held.back().FromString(record);
         },
         true},
        {"sum", [](VString& s, std::vector<VString>& held, VInlineString&) { held.push_back(s + VString()); }, true},
        {"swap",
         [](VString& s, std::vector<VString>& held, VInlineString&) {
             held.emplace_back();
             s.Swap(held.back());
         },
         true},
        {"moved away",
         [](VString& s, std::vector<VString>& held, VInlineString&) {
             held.push_back(std::move(s));
             // Writes to the string after its block was moved away, so the later appends start
             // from \"moved\" and must not reach the block now in `held`.
             s.AppendCString("moved");
         },
         true},
        {"not dirty", [](VString& s, std::vector<VString>&, VInlineString&) { s.SetDirty(false); }, false},
        {"null", [](VString& s, std::vector<VString>&, VInlineString&) { s.SetNull(true); }, false},
        {"null and back",
         [](VString& s, std::vector<VString>&, VInlineString&) {
             s.SetNull(true);
             s.SetNull(false);
         },
         false},
        {"cleared", [](VString& s, std::vector<VString>&, VInlineString&) { s.Clear(); }, false},
        {"truncated", [](VString& s, std::vector<VString>&, VInlineString&) { s.Truncate(3); }, false},
    };
    // A short text, and one long enough for the blocks that grow in place.
    std::string longText;
    // Whole runs of 36 units are added until 700 is reached, which gives 720.
    while (longText.size() < 700)
        longText += "0123456789abcdefghijklmnopqrstuvwxyz";
    for (const std::string& text : {std::string("0123456789abcdefghijklmnopqrstuvwxyz"), longText}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(text.size()) + " units");
            VString s;
            for (char c : text)
                s.AppendUniChar(static_cast<UniChar>(c));
            ASSERT_EQ(VStringTestAccess::GetState(s), State::kOwned);
            // With no room left, the next append would allocate anyway and hide the case under
            // test, which is writing in place into a block that someone else now holds.
            ASSERT_LT(s.GetLength(), s.GetCapacity());  // room for the next unit

            std::vector<VString> held;
            held.reserve(4);
            VInlineString record;
            row.operation(s, held, record);
            // Taken after the operation, because several rows empty or shorten the string. A null
            // string counts as empty text here, since the next append starts it afresh.
            const std::string before = s.IsNull() ? std::string() : U8(s);

            s.AppendUniChar(u'!');
            s.AppendUniChar(u'?');
            // Past the capacity: the growth of a block that may be shared.
            const std::string more(static_cast<size_t>(s.GetCapacity() - s.GetLength() + 1), '+');
            // The run is one unit longer than the free room. After the swap row, for example, the
            // string has length 2 and capacity 5, so 4 signs bring it to 6 and force a growth.
            s.AppendCString(more.c_str());
            for (int i = 0; i < 3; ++i)
                s.AppendUniChar(u'=');

            EXPECT_EQ(U8(s), before + "!?" + more + "===");
            // The \"not dirty\" and null rows depend on this: an append that writes in place must
            // still set the dirty flag and end the null state.
            EXPECT_TRUE(s.IsDirty());
            EXPECT_FALSE(s.IsNull());
            EXPECT_EQ(s.GetCPointer()[s.GetLength()], 0);
            if (row.othersKeepText) {
                for (const VString& other : held)
                    EXPECT_EQ(U8(other), text);
                if (record.fString != nullptr) {
                    EXPECT_EQ(U8(VString(record)), text);
                }
            }
            VString::ReleaseInlineString(record);
            // A count exists only in a block, so an inline string is left out. Otherwise the
            // string must have ended up as the one holder of its block.
            if (VStringTestAccess::GetState(s) != State::kInline) {
                EXPECT_EQ(VStringTestAccess::RefCount(s), 1);
            }
        }
    }
}

// Copies taken on other threads of a string that was writing in line: the
// owner's next appends copy the block and the copies keep their text.
TEST_F(VStringBuffer, AppendAfterCopiesOnOtherThreads)
{
    VString source;
    for (int i = 0; i < 200; ++i)
        source.AppendUniChar(static_cast<UniChar>(u'a' + i % 26));
    const std::string expected = U8(source);
    constexpr int kThreads = 4;
    // Sized up front, so each thread assigns its own element and the vector itself does not change
    // while the threads run.
    std::vector<VString> copies(kThreads);
    std::vector<std::thread> threads;
    const VString& shared = source;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { copies[static_cast<size_t>(t)] = VString(shared); });
    // The owner may append only after the threads are done, because they read `source` without a
    // lock.
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < 100; ++i)
        source.AppendUniChar(u'+');
    EXPECT_EQ(U8(source), expected + std::string(100, '+'));
    for (const VString& copy : copies)
        EXPECT_EQ(U8(copy), expected);
    // The first append moved `source` to a block of its own, with a count of 1. The four copies
    // remain on the old block, so its count is 4 and no longer includes the source.
    EXPECT_EQ(VStringTestAccess::RefCount(source), 1);
    EXPECT_EQ(VStringTestAccess::RefCount(copies[0]), kThreads);
}

// Many threads copy and destroy strings that share one block; the count
// must end where it began and the block must never be freed early.
TEST_F(VStringBuffer, ConcurrentCopiesOfASharedBlock)
{
    const VString source = Long();
    const std::string expected = U8(source);
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    // The threads wait for this flag so that their rounds overlap; otherwise early threads could
    // be finished before the last one is created.
    std::atomic<bool> start{false};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!start.load())
                std::this_thread::yield();
            std::vector<VString> held;
            for (int i = 0; i < kRounds; ++i) {
                VString copy(source);
                // One round in seven writes, shifted by thread number, so private copies are made
                // while other threads are still taking and dropping references. Unit 2 must
                // survive the copying; mismatches are tallied and checked after the join.
                if (i % 7 == t % 7) {
                    // A write gives this thread a private copy.
                    copy.SetUniChar(1, u'#');
                    if (copy.GetUniChar(2) != source.GetUniChar(2))
                        mismatches.fetch_add(1);
                }
                held.push_back(copy);
                // Keeps the last 16 strings, so the oldest reference is dropped while new ones are
                // added. The count therefore goes up and down in all threads at once, rather than
                // only up.
                if (held.size() > 16)
                    held.erase(held.begin());
            }
        });
    }
    start = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(U8(source), expected);
    // Each thread's `held` is destroyed before its join returns, so the constant source must be
    // the one holder left. A higher count would mean a lost release, a lower one a lost reference.
    EXPECT_EQ(VStringTestAccess::RefCount(source), 1);
}

}  // namespace
}  // namespace vemo
