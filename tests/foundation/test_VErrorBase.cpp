/*
 * Exercises the toolbox error object from end to end: how a 64-bit code is built and split, where
 * its description comes from, how it is dumped, pushed on the error stack, saved to a bag and
 * copied. The tests share a fixture, because pushed errors, registered localizers and the
 * process-exists override outlive the test body that set them. A table-driven localizer supplies
 * known texts, and small helpers turn toolbox strings into std::string for comparison. Tests whose
 * expected dump ends in "task 0" run on a separate thread, since errors made on the main task
 * carry a nonzero task ID.
 */
#include "toolbox/foundation/VErrorBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/SystemErrorText.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorContext.h"
#include "toolbox/foundation/VErrorTaskContext.h"
#include "tests/json/JSONTestText.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/ILocalizer.h"

namespace vemo {

struct VErrorBaseTestAccess {
    // Takes a plain function pointer, so only a captureless lambda fits. Passing nullptr removes
    // the override again, which the fixture does after each test.
    static void SetProcessExists(bool (*exists)()) { VErrorBase::sProcessExistsOverride = exists; }
};

namespace {

std::string Text(const VString& text)
{
    return to_string(text);
}

// Goes through the full description lookup, so the result depends on the error's parameters and on
// whichever localizer is registered at the moment of the call.
std::string Description(const VErrorBase& error)
{
    VString text;
    error.GetErrorDescription(text);
    return Text(text);
}

using test::PropertyNames;

// Runs `body` on a new thread: a thread that is no toolbox task, with an
// error-context stack of its own that starts empty.
template <class Body>
void OnFreshThread(Body body)
{
    // Joining before returning keeps the body's expectations inside the running test and makes
    // sure the thread has finished before the next statement. A failed ASSERT inside the body
    // would leave only the body, not the test that called this.
    std::thread thread(body);
    thread.join();
}

// A localizer with a fixed table of keys.
class TableLocalizer : public ILocalizer {
public:
    std::map<std::string, std::string> fStrings;

    // Leaves text untouched when the key is missing. ErrorTextKeys relies on this: after a failed
    // lookup it still expects "unchanged".
    bool LocalizeStringWithKey(const VString& key, VString& text) override
    {
        const auto found = fStrings.find(to_string(key));
        if (found == fStrings.end())
            return false;
        text = VString(found->second.c_str());
        return true;
    }
};

// Every test starts and ends with a clean error stack and no localizer.
class VErrorBaseTest : public ::testing::Test {
protected:
    void SetUp() override { VTask::FlushErrors(); }
    void TearDown() override
    {
        VTask::FlushErrors();
        // Localizers are registered by address and live on the stack of a test body, which is gone
        // by the time this runs. Any entry left behind would dangle into the next test. A test
        // that registers under a signature not listed here must extend the list or unregister
        // itself.
        for (uint32 signature : {kSIGNATURE_VEMO, kSIGNATURE_CARBON, kSIGNATURE_POSIX, kSIGNATURE_UPOT})
            VErrorBase::UnregisterLocalizer(signature);
        VErrorBaseTestAccess::SetProcessExists(nullptr);
    }
};

TEST_F(VErrorBaseTest, CodeLayout)
{
    EXPECT_EQ(kSIGNATURE_CARBON, 0x43415242u);
    const VError code = MakeVError(kSIGNATURE_CARBON, -43);
    // The signature fills the upper 32 bits and the number the lower 32 in two's complement: -43
    // is 0xFFFFFFD5. Its sign bits must not spill upwards, or the signature half would read
    // 0xFFFFFFFF instead of 0x43415242.
    EXPECT_EQ(code, 0x43415242FFFFFFD5ull);
    EXPECT_EQ(ErrorSignature(code), kSIGNATURE_CARBON);
    EXPECT_EQ(ErrorNumber(code), -43);
    EXPECT_EQ(VE_MEMORY_FULL, (static_cast<VError>(0x76656D6Fu) << 32) | 100u);
    // The most negative number must survive the round trip, as it has no positive counterpart that
    // a negate-and-store scheme could hold.
    EXPECT_EQ(ErrorNumber(MakeVError(kSIGNATURE_VEMO, INT32_MIN)), INT32_MIN);
}

TEST_F(VErrorBaseTest, ErrorTextKeys)
{
    // Each key is "ERR_", the four signature characters, "_" and the decimal number. The first
    // nine characters are fixed in length, so six are left for the number, sign included: 123456
    // just fits, 1234567 loses its last digit and -2147483648 becomes -21474. Long numbers that
    // share their first six characters therefore share a key.
    const struct {
        VError code;
        const char* key;
    } rows[] = {
        {MakeVError(kSIGNATURE_CARBON, -43), "ERR_CARB_-43"},
        {VE_FILE_NOT_FOUND, "ERR_vemo_600"},
        {MakeVError(kSIGNATURE_UPOT, 101), "ERR_UPOT_101"},
        {MakeVError(kSIGNATURE_XMLC, 2), "ERR_xmlc_2"},
        {MakeVError(kSIGNATURE_POSIX, ENOENT), "ERR_POSX_2"},
        {MakeVError(kSIGNATURE_PW32, 123456), "ERR_PW32_123456"},
        // Cut to 15 characters.
        {MakeVError(kSIGNATURE_VEMO, INT32_MIN), "ERR_vemo_-21474"},
        {MakeVError(kSIGNATURE_UPOT, 1234567), "ERR_UPOT_123456"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        VString key;
        ILocalizer::GetErrorMessageKey(row.code, key);
        EXPECT_EQ(Text(key), row.key);
    }

    TableLocalizer localizer;
    localizer.fStrings["ERR_CARB_-43"] = "not there";
    VString text("unchanged");
    // The localizer is called directly, without registration, so this covers only the step from
    // code to key to table entry. Code -43 gives "ERR_CARB_-43", which is in the table; -44 is
    // not, so the call fails and the caller's text stays as it was.
    EXPECT_TRUE(localizer.LocalizeErrorMessage(MakeVError(kSIGNATURE_CARBON, -43), text));
    EXPECT_EQ(Text(text), "not there");
    text = VString("unchanged");
    EXPECT_FALSE(localizer.LocalizeErrorMessage(MakeVError(kSIGNATURE_CARBON, -44), text));
    EXPECT_EQ(Text(text), "unchanged");
}

TEST_F(VErrorBaseTest, NewErrorOutsideATask)
{
    OnFreshThread([] {
        VRefPtr<VErrorBase> error(new VErrorBase(VE_FILE_NOT_FOUND));
        EXPECT_EQ(error->GetError(), VE_FILE_NOT_FOUND);
        // VRefPtr adopts the reference that the new object starts with. If it added one of its
        // own, the count would be 2 and the error would leak.
        EXPECT_EQ(error->GetRefCount(), 1);
        VString name("x");
        // Starting from -1 and "x" proves that the call writes both outputs, rather than leaving a
        // value that happens to match.
        int32 taskID = -1;
        error->GetTaskName(name, &taskID);
        EXPECT_EQ(taskID, 0);
        EXPECT_TRUE(name.IsEmpty());
        // Presets, in this order.
        EXPECT_EQ(PropertyNames(*error->GetParameters()), "errCode,componentSignature");
        EXPECT_EQ(error->GetParameters()->GetProperty("errCode").GetNumber(), 600);
        VString signature;
        error->GetParameters()->GetProperty("componentSignature").GetString(signature);
        EXPECT_EQ(Text(signature), "vemo");

        VString dump;
        error->DumpToString(dump);
        // The dump lists error string, description, location and task. The first two lines are
        // equal here because no localizer is registered for this signature, so the description
        // falls back to the error string.
        EXPECT_EQ(Text(dump), "Error code: 600 (vemo)\nError code: 600 (vemo)\nvemobase\ntask 0\n");
    });
    VRefPtr<VErrorBase> empty(new VErrorBase());
    EXPECT_EQ(empty->GetError(), VE_OK);
    EXPECT_TRUE(empty->GetParameters()->IsEmpty());
}

TEST_F(VErrorBaseTest, NewErrorOnTheMainTask)
{
    ASSERT_TRUE(VTask::IsCurrentMain());  // the test program runs on the main task
    VRefPtr<VErrorBase> error(new VErrorBase(VE_FILE_NOT_FOUND));
    EXPECT_NE(error->GetTaskID(), 0);
    EXPECT_EQ(error->GetTaskID(), VTaskMgr::Get()->GetCurrentTaskID());
    // The default constructor does not look at the task.
    VRefPtr<VErrorBase> plain(new VErrorBase());
    EXPECT_EQ(plain->GetTaskID(), 0);
}

TEST_F(VErrorBaseTest, CreateFromADescription)
{
    {
        VRefPtr<VJSONObject> object(new VJSONObject());
        VRefPtr<VErrorBase> error(VErrorBase::Create(object.Get(), kSIGNATURE_CARBON));
        // With neither property present, the signature comes from the second argument and the
        // number defaults to -1.
        EXPECT_EQ(error->GetError(), MakeVError(kSIGNATURE_CARBON, -1));
        EXPECT_EQ(error->GetParameters(), object.Get());  // shared
        // Create writes the missing properties into the caller's own object, signature first, the
        // reverse of the order the constructor uses. Callers must expect their object to change.
        EXPECT_EQ(PropertyNames(*object), "componentSignature,errCode");
        EXPECT_EQ(object->GetProperty("errCode").GetNumber(), -1);
    }
    {
        VRefPtr<VJSONObject> object(new VJSONObject());
        object->SetProperty("errCode", VJSONValue(0.0));
        VRefPtr<VErrorBase> error(VErrorBase::Create(object.Get(), 0));
        // Number 0 with no signature from either side gives VE_UNKNOWN_ERROR, so a description
        // always yields an error here even if its fields say nothing.
        EXPECT_EQ(error->GetError(), VE_UNKNOWN_ERROR);
    }
    {
        // The description's own signature wins; the number is truncated.
        VJSONValue parsed;
        ASSERT_EQ(VJSONImporter::ParseString(VString(R"({"componentSignature":"UPOTxx","errCode":3.9,"message":"m"})"),
                                             parsed, 0x3),
                  VE_OK);
        VRefPtr<VErrorBase> error(VErrorBase::Create(parsed.GetObject(), kSIGNATURE_CARBON));
        // Only the first four characters of "UPOTxx" count as the signature, and 3.9 is cut to 3,
        // not rounded to 4.
        EXPECT_EQ(error->GetError(), MakeVError(kSIGNATURE_UPOT, 3));
        EXPECT_EQ(Description(*error), "m");
    }
    {
        // Numbers beyond 32 bits keep their low 32 bits; NaN-like texts are no numbers.
        VJSONValue parsed;
        ASSERT_EQ(VJSONImporter::ParseString(VString(R"({"errCode":1e300})"), parsed, 0x3), VE_OK);
        VRefPtr<VErrorBase> error(VErrorBase::Create(parsed.GetObject(), kSIGNATURE_UPOT));
        // 1e300 is a 53-bit mantissa times a large power of two, so its low 32 bits are all zero
        // and the number becomes 0. With a signature at hand the result stays a UPOT code, unlike
        // the case above with signature 0.
        EXPECT_EQ(error->GetError(), MakeVError(kSIGNATURE_UPOT, 0));
    }
}

TEST_F(VErrorBaseTest, DescriptionSources)
{
    TableLocalizer localizer;
    localizer.fStrings["ERR_vemo_600"] = "{path} is missing";
    localizer.fStrings["ERR_vemo_601"] = "{{kept}} and {path}";
    VErrorBase::RegisterLocalizer(kSIGNATURE_VEMO, &localizer);
    EXPECT_EQ(VErrorBase::GetLocalizer(kSIGNATURE_VEMO), &localizer);

    VRefPtr<VErrorBase> error(new VErrorBase(VE_FILE_NOT_FOUND));
    // A placeholder without a matching parameter is replaced by nothing, which leaves the leading
    // space of " is missing". Setting the parameter afterwards changes the next description, so
    // the text is filled on each request and not stored.
    EXPECT_EQ(Description(*error), " is missing");
    error->SetString("path", "/a/b");
    EXPECT_EQ(Description(*error), "/a/b is missing");
    VRefPtr<VErrorBase> other(new VErrorBase(MakeVError(kSIGNATURE_VEMO, 601)));
    other->SetString("path", "p");
    // Doubled braces pass through unchanged, both pairs included; they are not reduced to single
    // ones.
    EXPECT_EQ(Description(*other), "{{kept}} and p");

    // "message" wins, unfilled.
    error->SetDescription("fixed {path}");
    EXPECT_EQ(Description(*error), "fixed {path}");

    // Frozen, a description no longer depends on the localizer.
    VRefPtr<VErrorBase> frozen(new VErrorBase(VE_FILE_NOT_FOUND));
    frozen->SetString("path", "/x");
    // Order matters: freezing fixes the text as it stands, so the path must be set and the
    // localizer still registered. Swapped with the unregister call below, it would freeze the
    // fallback "Error code: 600 (vemo)".
    frozen->FreezeDescription();
    VErrorBase::UnregisterLocalizer(kSIGNATURE_VEMO);
    EXPECT_EQ(VErrorBase::GetLocalizer(kSIGNATURE_VEMO), nullptr);
    EXPECT_EQ(Description(*frozen), "/x is missing");
    // Without the localizer the toolbox code falls back to its error string.
    VRefPtr<VErrorBase> plain(new VErrorBase(VE_FILE_NOT_FOUND));
    EXPECT_EQ(Description(*plain), "Error code: 600 (vemo)");

    VString out("kept");
    // VE_OK counts as handled and leaves the output alone, while a null localizer returns false
    // and also clears the output. Callers cannot count on their old text surviving a failed call.
    EXPECT_TRUE(plain->CallLocalizer(&localizer, VE_OK, out));
    EXPECT_EQ(Text(out), "kept");
    EXPECT_FALSE(plain->CallLocalizer(nullptr, VE_FILE_NOT_FOUND, out));
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(VErrorBaseTest, NativeTexts)
{
    const std::string enoent = platform::PosixErrorText(ENOENT);
    EXPECT_EQ(enoent, std::strerror(ENOENT));
    const struct {
        VError code;
        // Held as std::string because strerror may reuse its buffer, and a later call could then
        // overwrite the text of an earlier row.
        std::string description;
    } rows[] = {
        {MakeVError(kSIGNATURE_POSIX, ENOENT), enoent},
        {MakeVError(kSIGNATURE_POSIX, ENOTEMPTY), std::strerror(ENOTEMPTY)},
        // An unknown errno still reads as text.
        {MakeVError(kSIGNATURE_POSIX, 99999), "Unknown error 99999"},
        {MakeVError(kSIGNATURE_CARBON, -43), "File not found (fnfErr)."},
        {MakeVError(kSIGNATURE_CARBON, -108), "Not enough memory (memFullErr)."},
        // An unknown OSStatus gets the error string, not a format with holes.
        {MakeVError(kSIGNATURE_CARBON, -12345), "Error code: -12345 (CARB)"},
        {MakeVError(kSIGNATURE_MACH, 4), "(os/kern) invalid argument"},
        {MakeVError(kSIGNATURE_MACH, 12345), "Error code: 12345 (MACH)"},
        {MakeVError(kSIGNATURE_COCOA, 4), "The operation couldn\u2019t be completed. (Cocoa error 4.)"},
        {MakeVError(kSIGNATURE_UPOT, 7), "Error code: 7 (UPOT)"},
        {MakeVError(0, 5), "Error code: 5 ()"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.description);
        VRefPtr<VErrorBase> error(new VErrorBase(row.code));
        // No localizer is registered, so these texts come from the native lookup or, failing that,
        // from the error string. A signature of 0 prints as empty parentheses.
        EXPECT_EQ(Description(*error), row.description);
    }
}

TEST_F(VErrorBaseTest, NativeErrorTable)
{
    // A code that no table entry produces, so a row that expects it can only pass through the
    // fallback path.
    const VError fallback = MakeVError(kSIGNATURE_UPOT, 99);
    const struct {
        VError native;
        VError mapped;
    } rows[] = {
        {MakeVError(kSIGNATURE_CARBON, -108), VE_MEMORY_FULL},
        {MakeVError(kSIGNATURE_CARBON, -39), VE_STREAM_EOF},
        {MakeVError(kSIGNATURE_CARBON, -34), VE_DISK_FULL},
        {MakeVError(kSIGNATURE_CARBON, -43), VE_FILE_NOT_FOUND},
        {MakeVError(kSIGNATURE_CARBON, -120), VE_FOLDER_NOT_FOUND},
        {MakeVError(kSIGNATURE_CARBON, -45), VE_ACCESS_DENIED},
        {MakeVError(kSIGNATURE_CARBON, -46), VE_ACCESS_DENIED},
        {MakeVError(kSIGNATURE_CARBON, -192), VE_RESOURCE_NOT_FOUND},
        {MakeVError(kSIGNATURE_CARBON, -37), VE_INVALID_FILE_NAME},
        {MakeVError(kSIGNATURE_CARBON, -54), VE_ACCESS_DENIED},
        {MakeVError(kSIGNATURE_CARBON, -128), VE_USER_ABORT},
        {MakeVError(kSIGNATURE_POSIX, ENOENT), VE_FILE_NOT_FOUND},
        {MakeVError(kSIGNATURE_POSIX, EACCES), VE_ACCESS_DENIED},
        // Not in the table.
        {MakeVError(kSIGNATURE_POSIX, EINVAL), fallback},
        {MakeVError(kSIGNATURE_POSIX, ENOTEMPTY), fallback},
        {MakeVError(kSIGNATURE_POSIX, ENOTSUP), fallback},
        {MakeVError(kSIGNATURE_CARBON, -999), fallback},
        {MakeVError(kSIGNATURE_POSIX, 0), fallback},
        // Other families.
        {MakeVError(kSIGNATURE_MACH, 5), fallback},
        {MakeVError(kSIGNATURE_COCOA, 4), fallback},
        {MakeVError(kSIGNATURE_MACH, 0), MakeVError(kSIGNATURE_MACH, 0)},
        {VE_FILE_NOT_FOUND, VE_FILE_NOT_FOUND},
        {VE_UNKNOWN_ERROR, fallback},
        {VE_OK, VE_OK},
        {MakeVError(kSIGNATURE_UPOT, 3), MakeVError(kSIGNATURE_UPOT, 3)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.native);
        // Three outcomes are possible: a table hit gives the toolbox code, an unmatched native
        // code gives the fallback, and codes that need no translation come back unchanged. Zero is
        // not uniform: with the Mach signature it passes through, with the POSIX one it gives the
        // fallback. VE_UNKNOWN_ERROR also gives way to the fallback, although other toolbox codes
        // are kept.
        EXPECT_EQ(VErrorBase::EncodedNativeErrorToVError(row.native, fallback), row.mapped);
    }
    EXPECT_EQ(VErrorBase::MAC_MapCarbonErrorToVError(0), VE_OK);
    EXPECT_EQ(VErrorBase::MAC_MapCarbonErrorToVError(-108), VE_MEMORY_FULL);
    EXPECT_EQ(VErrorBase::MAC_MapCarbonErrorToVError(-43), VE_FILE_NOT_FOUND);
    // This variant has no fallback argument, so an unlisted number keeps its Carbon code and no
    // information is lost.
    EXPECT_EQ(VErrorBase::MAC_MapCarbonErrorToVError(-999), MakeVError(kSIGNATURE_CARBON, -999));
}

TEST_F(VErrorBaseTest, TextsAndDump)
{
    // On a thread without task, so that the dumps end with "task 0".
    OnFreshThread([] {
        VRefPtr<VErrorBase> error(new VErrorBase(MakeVError(kSIGNATURE_CARBON, -43)));
        VString text;
        error->GetErrorString(text);
        EXPECT_EQ(Text(text), "Error code: -43 (CARB)");
        error->GetLocation(text);
        EXPECT_EQ(Text(text), "component: 'CARB'");
        error->GetActionDescription(text);
        EXPECT_TRUE(text.IsEmpty());
        // No action line; the location once.
        error->DumpToString(text);
        EXPECT_EQ(Text(text), "Error code: -43 (CARB)\nFile not found (fnfErr).\ncomponent: 'CARB'\ntask 0\n");

        // The action text is a template filled like a localized one: {what} becomes "later" and
        // {missing} vanishes, giving "Retry later". The dump then gains a line between location
        // and task.
        error->SetString("action_description", "Retry {what}{missing}");
        error->SetString("what", "later");
        error->GetActionDescription(text);
        EXPECT_EQ(Text(text), "Retry later");
        error->DumpToString(text);
        EXPECT_EQ(Text(text),
                  "Error code: -43 (CARB)\nFile not found (fnfErr).\ncomponent: 'CARB'\nRetry later\ntask 0\n");

        // Held through the base type on purpose, so the calls below must dispatch to the derived
        // class. Its dump is the bare message, with no code, location or task line and no trailing
        // newline.
        VRefPtr<VErrorBase> imported(new VErrorImported(VE_UNKNOWN_ERROR, "from afar"));
        imported->GetLocation(text);
        EXPECT_EQ(Text(text), "REST Imported Error");
        EXPECT_EQ(Description(*imported), "from afar");
        imported->DumpToString(text);
        EXPECT_EQ(Text(text), "from afar");
    });
}

TEST_F(VErrorBaseTest, DebugDump)
{
    OnFreshThread([] {
        VRefPtr<VErrorBase> error(new VErrorBase(VE_FILE_NOT_FOUND));
        // With the process object: the dump as UTF-16, cut to half the size.
        char buffer[256];
        // The size is the capacity in bytes on entry and the bytes written on return. Twenty bytes
        // hold ten UTF-16 units, exactly the ten characters of "Error code".
        int size = 20;
        EXPECT_EQ(error->DebugDump(buffer, size), VTC_UTF_16);
        EXPECT_EQ(size, 20);
        EXPECT_EQ(Text(VString(reinterpret_cast<const UniChar*>(buffer), 10)), "Error code");

        // Before the process object: the one-line form in 8-bit text.
        VErrorBaseTestAccess::SetProcessExists([] { return false; });
        // The size must be reset before each call, since the previous one overwrote it. The result
        // is read by the returned length, so the test does not depend on a terminating zero.
        size = sizeof buffer;
        EXPECT_EQ(error->DebugDump(buffer, size), VTC_UTF_8);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(size)), "Error code: 600, component: 'vemo', task ID: 0");
        size = 10;
        error->DebugDump(buffer, size);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(size)), "Error code");
        VErrorBaseTestAccess::SetProcessExists(nullptr);
    });
}

TEST_F(VErrorBaseTest, ThrowErrorPushesWithTexts)
{
    const VString p1("one");
    const VString p3("three");
    // A null text is skipped but keeps its position: the third argument is still stored as p3, not
    // moved up to p2.
    _ThrowError(VE_STREAM_EOF, &p1, nullptr, &p3);
    ASSERT_EQ(VTask::GetLastError(), VE_STREAM_EOF);
    // A borrowed pointer: the count of 1 below shows that GetLast adds no reference. It must not
    // be used after the flush further down.
    const VErrorBase* error = VTask::GetErrorContext(false)->GetLast();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(PropertyNames(*error->GetParameters()), "errCode,componentSignature,p1,p3");
    EXPECT_EQ(error->GetRefCount(), 1);  // the context's reference only

    // Before the process object exists nothing is pushed.
    VTask::FlushErrors();
    VErrorBaseTestAccess::SetProcessExists([] { return false; });
    _ThrowError(VE_STREAM_EOF);
    EXPECT_EQ(VTask::GetLastError(), VE_OK);
}

TEST_F(VErrorBaseTest, PushRetainedErrorWithAnOuterCode)
{
    const VError posix = MakeVError(kSIGNATURE_POSIX, ENOENT);
    // The outer code is pushed first and the given error second, so the given error is the one
    // reported as last. The test does not release the new error, because the call takes over its
    // reference.
    _PushRetainedError(new VErrorBase(VE_FILE_NOT_FOUND), posix);
    const VErrorContext* bottom = VTask::GetErrorContext(false)->GetTopContext();
    ASSERT_EQ(bottom->GetErrorCount(), 2u);
    EXPECT_EQ(bottom->GetErrorAt(0)->GetError(), posix);
    EXPECT_EQ(bottom->GetLastError(), VE_FILE_NOT_FOUND);

    {
        // The nested context lets only the file-not-found error through: the outer POSIX code is
        // dropped, leaving one entry instead of two. The braces matter, as the filter must be gone
        // before the next block pushes to the bottom context.
        StErrorContextInstaller filter(VE_FILE_NOT_FOUND, VE_OK);
        _PushRetainedError(new VErrorBase(VE_FILE_NOT_FOUND), posix);
        ASSERT_EQ(filter.GetContext()->GetErrorCount(), 1u);
        EXPECT_EQ(filter.GetLastError(), VE_FILE_NOT_FOUND);
    }
    {
        StThrowError<> thrower(VE_DISK_FULL, posix);
        thrower->SetString("path", "/full");
    }
    // Two errors from the first push plus two from the thrower make four. The one caught by the
    // filter was discarded with its context and never reached this one, so the thrower's outer
    // code sits at index 2 and its own error at index 3.
    ASSERT_EQ(bottom->GetErrorCount(), 4u);
    EXPECT_EQ(bottom->GetErrorAt(2)->GetError(), posix);
    EXPECT_EQ(VTask::GetLastError(), VE_DISK_FULL);
    EXPECT_TRUE(VTask::GetErrorContext(false)->GetLast()->GetParameters()->HasOwnProperty("path"));

    // The thrown code is also the return value, so a caller can push an error and return it in one
    // statement.
    EXPECT_EQ(vThrowUserGeneratedError(MakeVError(kSIGNATURE_UPOT, 4), "said so"), MakeVError(kSIGNATURE_UPOT, 4));
    EXPECT_EQ(Description(*VTask::GetErrorContext(false)->GetLast()), "said so");
}

TEST_F(VErrorBaseTest, SavedAndRestored)
{
    VRefPtr<VErrorBase> error(new VErrorBase(MakeVError(kSIGNATURE_UPOT, -7)));
    error->SetString("path", "/tmp/é");
    error->SetLong("count", -3);
    error->SetLong8("size", 1LL << 40);

    VRefPtr<VValueBag> bag(new VValueBag());
    EXPECT_EQ(error->SaveToBag(*bag), VE_OK);
    int64 code = 0;
    ASSERT_TRUE(bag->GetLong8(ErrorBagKeys::error_code, code));
    // The bag holds the code as a signed 64-bit integer, so it has to be cast back to VError
    // before comparing.
    EXPECT_EQ(static_cast<VError>(code), error->GetError());
    int32 taskID = -1;
    EXPECT_TRUE(bag->GetLong(ErrorBagKeys::task_id, taskID));
    EXPECT_EQ(taskID, error->GetTaskID());
    ASSERT_NE(bag->GetElements(ErrorBagKeys::parameters), nullptr);
    EXPECT_EQ(bag->GetElements(ErrorBagKeys::parameters)->GetCount(), 1);
    // Saving again replaces the parameters.
    error->SaveToBag(*bag);
    // Parameters are stored as a bag element; without the replacement, a second save would append
    // another and the count would be 2.
    EXPECT_EQ(bag->GetElements(ErrorBagKeys::parameters)->GetCount(), 1);

    VRefPtr<VErrorBase> loaded(new VErrorBase());
    EXPECT_EQ(loaded->LoadFromBag(*bag), VE_OK);
    EXPECT_EQ(loaded->GetError(), error->GetError());
    const VJSONObject& parameters = *loaded->GetParameters();
    // Loading restores the parameters in their original order, although the target was made by the
    // default constructor and started with none.
    EXPECT_EQ(PropertyNames(parameters), "errCode,componentSignature,path,count,size");
    VString path;
    parameters.GetProperty("path").GetString(path);
    EXPECT_EQ(Text(path), "/tmp/é");
    EXPECT_EQ(parameters.GetProperty("count").GetNumber(), -3);
    // JSON numbers are doubles. 2 to the power of 40 is well under 2 to the power of 53, so it
    // comes back exactly; larger 64-bit values may be rounded.
    EXPECT_EQ(parameters.GetProperty("size").GetNumber(), static_cast<double>(1LL << 40));

    // Absent attributes: the code and the ID stay, the name is cleared.
    VRefPtr<VValueBag> empty(new VValueBag());
    EXPECT_EQ(loaded->LoadFromBag(*empty), VE_OK);
    EXPECT_EQ(loaded->GetError(), error->GetError());
    // The parameters stay as well when the bag has no element for them.
    EXPECT_EQ(PropertyNames(*loaded->GetParameters()), "errCode,componentSignature,path,count,size");

    VRefPtr<VJSONObject> json(error->CreateJSONObject());
    // The JSON form is a new, reduced object: path, count and size are left out, and the
    // description is computed and added as "message".
    EXPECT_EQ(PropertyNames(*json), "errCode,componentSignature,message");
    EXPECT_EQ(json->GetProperty("errCode").GetNumber(), -7);
    std::string text;
    text = test::TextOf(json->GetProperty("message"));
    EXPECT_EQ(text, "Error code: -7 (UPOT)");
}

TEST_F(VErrorBaseTest, CopyClonesTheParameters)
{
    VRefPtr<VErrorBase> error(new VErrorBase(VE_FILE_NOT_FOUND));
    error->SetString("path", "a");
    VRefPtr<VErrorBase> copy(new VErrorBase(*error));
    EXPECT_EQ(copy->GetError(), VE_FILE_NOT_FOUND);
    EXPECT_EQ(copy->GetRefCount(), 1);
    // Copying differs from Create, which shares the object it is given. With shared parameters,
    // setting "path" on the copy would also change the original's "a" to "b".
    EXPECT_NE(copy->GetParameters(), error->GetParameters());
    copy->SetString("path", "b");
    std::string path;
    path = test::TextOf(error->GetParameters()->GetProperty("path"));
    EXPECT_EQ(path, "a");
}

}  // namespace
}  // namespace vemo
