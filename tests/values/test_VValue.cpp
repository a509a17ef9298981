// The value base: null and dirty flags with their hooks, the registry by
// kind, the empty value, comparison results and conversions between kinds.

#include <gtest/gtest.h>

#include <memory>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VCompareOptions.h"
#include "toolbox/values/VEmpty.h"
#include "toolbox/values/VValueInfo.h"
#include "toolbox/values/VValueMultiple.h"
#include "toolbox/values/VValueSingle.h"

namespace vemo {
namespace {

// A value that counts its hook calls.
class Probe : public VValueSingle {
public:
    // From this start SetNull(true) changes both flags, so both hooks have a change to report.
    Probe() { fFlags = 0; }  // not null, not dirty
    VValue* Clone() const override { return new Probe(*this); }
    // The constant answer lets BaseDefaults see that the base's comparisons lead here.
    CompareResult CompareTo(const VValueSingle&, bool) const override { return CR_EQUAL; }

    int fNullChanges = 0;
    int fDirtyChanges = 0;
    int fOrder = 0;  // 1: null hook first, 2: dirty hook first

protected:
    void DoNullChanged() override
    {
        // The first hook to run sets the order, and later calls leave it alone. The hook of the
        // other flag has the same test.
        if (fOrder == 0)
            fOrder = 1;
        ++fNullChanges;
    }
    void DoDirtyChanged() override
    {
        if (fOrder == 0)
            fOrder = 2;
        ++fDirtyChanges;
    }
};

// A hook runs when its flag changes, not whenever a setter is called. Setting null also sets
// dirty, with the null hook first. A setter that repeats the present state must stay silent, or
// code behind the hooks would do its work twice.
TEST(VValue, SetNullCallsItsHooksOnce)
{
    Probe probe;
    probe.SetNull(true);
    EXPECT_TRUE(probe.IsNull());
    EXPECT_TRUE(probe.IsDirty());
    EXPECT_EQ(probe.fNullChanges, 1);
    EXPECT_EQ(probe.fDirtyChanges, 1);
    EXPECT_EQ(probe.fOrder, 1);
    probe.SetNull(true);
    EXPECT_EQ(probe.fNullChanges, 1);
    EXPECT_EQ(probe.fDirtyChanges, 1);
    // Back to not null while dirty: the null hook only.
    probe.SetNull(false);
    EXPECT_EQ(probe.fNullChanges, 2);
    EXPECT_EQ(probe.fDirtyChanges, 1);
    probe.SetDirty(false);
    EXPECT_EQ(probe.fDirtyChanges, 2);
    probe.SetDirty(false);
    EXPECT_EQ(probe.fDirtyChanges, 2);
}

// Inverting stands for swapping the operands: if a is smaller than b, b is bigger than a. Equal
// and unrelevant read the same from both sides and must come back unchanged.
TEST(VValue, InvertCompResult)
{
    struct Row {
        CompareResult in;
        CompareResult out;
    };
    const Row rows[] = {
        {CR_SMALLER, CR_BIGGER}, {CR_BIGGER, CR_SMALLER}, {CR_EQUAL, CR_EQUAL}, {CR_UNRELEVANT, CR_UNRELEVANT}};
    for (const Row& row : rows)
        EXPECT_EQ(VValue::InvertCompResult(row.in), row.out) << row.in;
}

TEST(VValue, RegistryKnowsTheRegisteredKinds)
{
    // A kind without a registered info gives nullptr, not an empty value, so callers have to check
    // the result.
    for (ValueKind kind : {ValueKind{7}, ValueKind{12}, ValueKind{106}})
        EXPECT_EQ(VValue::NewValueFromValueKind(kind), nullptr) << kind;
    std::unique_ptr<VValue> empty(VValue::NewValueFromValueKind(VK_EMPTY));
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(dynamic_cast<VEmpty*>(empty.get()), nullptr);
    EXPECT_TRUE(empty->IsNull());
    std::unique_ptr<VValue> text(VValue::NewValueFromValueKind(VK_STRING));
    EXPECT_NE(dynamic_cast<VString*>(text.get()), nullptr);
}

TEST(VValue, DefaultInfoIsRegisteredOnFirstUse)
{
    Probe probe;  // an abstract class's info
    // Probe declares no info of its own and so answers the default one. The lookup by kind must
    // then find that same object, since infos are compared by address.
    const VValueInfo* info = probe.GetValueInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetKind(), VK_DEFAULT);
    EXPECT_EQ(VValue::ValueInfoFromValueKind(VK_DEFAULT), info);
    EXPECT_EQ(probe.GetValueInfo(), info);
    // The default info cannot make a Probe; it makes a VEmpty.
    std::unique_ptr<VValue> value(VValue::NewValueFromValueKind(VK_DEFAULT));
    EXPECT_NE(dynamic_cast<VEmpty*>(value.get()), nullptr);
}

// An info enters the registry when it is constructed and leaves it when it is destroyed. Removal
// goes by kind, not by object: destroying the first info empties the entry although the second had
// taken it over and still exists.
TEST(VValue, ASecondInfoReplacesTheFirstAndEitherRemovesTheKind)
{
    // The kind must be free, because the test ends with nothing registered under it.
    constexpr ValueKind kKind = 4000;  // a kind no class uses
    {
        auto first = std::make_unique<VValueInfo_default<VEmpty, kKind>>();
        EXPECT_EQ(VValue::ValueInfoFromValueKind(kKind), first.get());
        auto second = std::make_unique<VValueInfo_default<VEmpty, kKind>>();
        EXPECT_EQ(VValue::ValueInfoFromValueKind(kKind), second.get());
        first.reset();
        EXPECT_EQ(VValue::ValueInfoFromValueKind(kKind), nullptr);
    }
    EXPECT_EQ(VValue::ValueInfoFromValueKind(kKind), nullptr);
}

TEST(VValue, EmptyComparesWithNothing)
{
    const VEmpty a;
    const VEmpty b;
    // Two empty values are not equal, not even to each other; CR_UNRELEVANT makes EqualTo answer
    // false.
    EXPECT_EQ(a.CompareTo(b, true), CR_UNRELEVANT);
    EXPECT_FALSE(a.EqualTo(b, true));
    EXPECT_FALSE(a.CanBeEvaluated());
    std::unique_ptr<VValue> clone(a.Clone());
    EXPECT_TRUE(clone->IsNull());
    VString text("cleared");
    a.GetString(text);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(VEmpty::sInfo.GetKind(), VK_EMPTY);
    // A null pointer will do here because an empty value has no data to read.
    std::unique_ptr<VValue> loaded(VEmpty::sInfo.LoadFromPtr(nullptr, false));
    EXPECT_NE(dynamic_cast<VEmpty*>(loaded.get()), nullptr);
}

TEST(VValue, BaseDefaults)
{
    Probe probe;
    const VString other;
    // The base answers with Probe's own CompareTo, which is CR_EQUAL whatever it gets; the VString
    // passed in is not checked for its kind.
    EXPECT_EQ(probe.CompareToSameKind(&other, true), CR_EQUAL);
    EXPECT_TRUE(probe.EqualToSameKind(&other, true));
    EXPECT_FALSE(probe.FromValueSameKind(&other));
    int dummy = 0;
    // A value without a packed form moves the pointer by nothing, in line with the space of 0
    // below.
    EXPECT_EQ(probe.LoadFromPtr(&dummy, false), &dummy);
    EXPECT_EQ(probe.WriteToPtr(&dummy, false, 0), &dummy);
    uint64 extra = 0;
    EXPECT_EQ(probe.GetSpace(extra, 0), 0u);
    EXPECT_TRUE(probe.CanBeStreamed());
    EXPECT_EQ(probe.IsVValueSingle(), &probe);
    EXPECT_EQ(probe.GetLong(), 0);

    // Kinds without a JSON text form push vemo 2; single values use their text.
    VTask::FlushErrors();
    VString text;
    EXPECT_EQ(probe.GetJSONString(text, 0), VE_OK);
    // The qualified name bypasses the override for single values and reaches the version in
    // VValue. Errors are flushed before, so that the last error comes from this call, and
    // afterwards, so that it does not reach later tests.
    EXPECT_EQ(probe.VValue::GetJSONString(text, 0), VE_UNIMPLEMENTED);
    EXPECT_EQ(VTask::GetLastError(), VE_UNIMPLEMENTED);
    VTask::FlushErrors();
}

TEST(VValue, ConvertTo)
{
    VString text("abc");
    text.SetDirty(false);
    std::unique_ptr<VValue> copy(text.ConvertTo(VK_STRING));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(static_cast<VString*>(copy.get())->EqualToStringRaw(text));
    // For a kind without an info there is nothing to convert into, and no object is made.
    EXPECT_EQ(text.ConvertTo(7), nullptr);

    VString null(true);
    std::unique_ptr<VValue> nullCopy(null.ConvertTo(VK_STRING));
    EXPECT_TRUE(nullCopy->IsNull());
    std::unique_ptr<VValue> empty(text.ConvertTo(VK_EMPTY));
    EXPECT_NE(dynamic_cast<VEmpty*>(empty.get()), nullptr);
}

TEST(VValue, DebugDumpWritesTheText)
{
    const VString text("hello");
    char buffer[6];
    // Goes in as the room in bytes and comes back as the bytes written. "hello" needs ten bytes,
    // so the dump stops after "hel"; in two-byte units the l starts at index 4.
    int size = sizeof(buffer);
    EXPECT_EQ(text.DebugDump(buffer, size), VTC_UTF_16);
    EXPECT_EQ(size, 6);  // three code units fit
    EXPECT_EQ(buffer[0], 'h');
    EXPECT_EQ(buffer[4], 'l');
}

TEST(VCompareOptions, Defaults)
{
    VCompareOptions options;
    // The default depends on the task in which the options are made, so it is compared with the
    // current task's manager and not with a fixed value.
    EXPECT_EQ(options.GetIntlMgr(), VTask::GetCurrentIntlManager());
    EXPECT_FALSE(options.IsLike());
    EXPECT_FALSE(options.IsDiacritical());
    EXPECT_FALSE(options.IsBeginsWith());
    EXPECT_DOUBLE_EQ(options.GetEpsilon(), 1e-6);
}

}  // namespace
}  // namespace vemo

namespace vemo {
namespace {

// An array of reals that records what its setters receive.
class RealArray : public VValueMultiple {
public:
    // Just the count and FromReal are supplied here; the other setters used below are the
    // inherited ones.
    int32 GetCount() const override { return 1; }
    void FromReal(double value, int32 element) override
    {
        fLast = value;
        fElement = element;
    }
    double fLast = 0;
    int32 fElement = 0;
};

// The inherited setters must pass both the value and the element number on to FromReal, so a
// subclass that stores reals needs one override. The array is shared by the rows, and since the
// expected values differ, a setter that passes nothing on is caught by the value left from the row
// before.
TEST(VValueMultiple, SettersChainToFromReal)
{
    RealArray array;
    struct Row {
        const char* name;
        void (*set)(RealArray&);
        double expected;
    };
    const Row rows[] = {
        {"boolean", [](RealArray& a) { a.FromBoolean(1, 2); }, 1.0},
        {"byte", [](RealArray& a) { a.FromByte(static_cast<char>(-3), 2); }, -3.0},
        {"word", [](RealArray& a) { a.FromWord(-300, 2); }, -300.0},
        {"long", [](RealArray& a) { a.FromLong(70000, 2); }, 70000.0},
        {"long8", [](RealArray& a) { a.FromLong8(int64{1} << 40, 2); }, 1099511627776.0},
    };
    // Exact comparison of doubles is sound here: the values are whole numbers, and even 2^40 =
    // 1099511627776 is far below 2^53, up to which a double holds whole numbers exactly.
    for (const Row& row : rows) {
        row.set(array);
        EXPECT_EQ(array.fLast, row.expected) << row.name;
        EXPECT_EQ(array.fElement, 2) << row.name;
    }
    EXPECT_EQ(array.GetValueKind(), VK_DEFAULT);
    // The inherited Clone makes no copy and returns nullptr, so a subclass that needs copies must
    // override it.
    EXPECT_EQ(array.Clone(), nullptr);
    EXPECT_FALSE(array.CanBeEvaluated());
    EXPECT_EQ(array.CompareTo(VString("x"), true, 1), CR_UNRELEVANT);
    // An abstract value answers the default info.
    EXPECT_EQ(array.GetValueInfo()->GetKind(), VK_DEFAULT);
}

}  // namespace
}  // namespace vemo
