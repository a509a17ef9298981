// Pictures, objects, collections, JSON and host commands.
#include <cstring>

#include "tests/plugin_api/PluginMainProbe.h"

using vemo::testhost::HostCall;
using vemo::testhost::Record;
using vemo::testhost::TestHost;

namespace {

// Lists the command numbers in the order the commands ran. A command is a -636 call with its
// number in param1; other calls, such as handle operations, are left out.
std::vector<int64_t> CommandsRun(const TestHost& host)
{
    std::vector<int64_t> commands;
    for (const HostCall& c : host.Calls())
        if (c.selector == -636)
            commands.push_back(c.in.param1);
    return commands;
}

// Compares the whole record byte for byte, so leftovers in the value count as well as the kind.
bool IsZero(const PA_Variable& v)
{
    static const PA_Variable zero = Record(0);
    return std::memcmp(&v, &zero, sizeof v) == 0;
}

TEST_F(HostTest, PicturesAreMadeDuplicatedAndDisposed)
{
    PA_Picture p = PA_CreatePicture("TIFF", 4);
    EXPECT_EQ(host.PictureBytes(p), "TIFF");
    PA_Picture copy = PA_DuplicatePicture(p, 1);
    // The flag arrives inverted: an argument of 1 is sent as param1 0, and 0 is sent as 1.
    EXPECT_EQ(+(host.Last(-654)->in.param1), 0);
    PA_DisposePicture(PA_DuplicatePicture(p, 0));
    EXPECT_EQ(+(host.Last(-654)->in.param1), 1);
    EXPECT_EQ(host.PictureBytes(copy), "TIFF");
    PA_Handle h = host.NewHandle("");
    // The bytes go into the caller's handle, which starts empty, while the returned text belongs
    // to the caller and has to be disposed.
    PA_Unistring kind = PA_GetPictureData(p, 2, h);
    EXPECT_EQ(host.HandleBytes(h), "TIFF");
    EXPECT_EQ(+(host.Last(-671)->in.param1), 2);
    PA_DisposeUnistring(&kind);
    EXPECT_EQ(PA_CreateNativePictureForScreen(p), static_cast<void*>(p));
    EXPECT_EQ(PA_CreateNativePictureForPrinting(p), static_cast<void*>(p));
    PA_DisposePicture(p);
    PA_DisposePicture(copy);
    // Three pictures were made: the original, the copy, and a second duplicate that was disposed
    // in the statement that made it.
    EXPECT_EQ(host.LivePictures(), 0u);
}

TEST_F(HostTest, ACommandWithoutParametersStillUsesAnAddressHandle)
{
    PA_Variable answer = PA_ExecuteCommandByID(1472, nullptr, 0);
    EXPECT_EQ(+answer.kind, eVK_Collection);
    // Each step pairs a selector with the parameter that matters for it: the operation in param1
    // for -434, otherwise param2, which for -636 is the parameter count.
    std::vector<std::pair<int32_t, int64_t>> steps;
    for (const HostCall& c : host.Calls())
        steps.emplace_back(c.selector, c.selector == -434 ? c.in.param1 : c.in.param2);
    // Operation 1 makes the handle and 5 precedes the command; 6 and 2 follow it. The comparison
    // fails on a changed order as well as on an extra call.
    const std::vector<std::pair<int32_t, int64_t>> expected = {{-434, 1}, {-434, 5}, {-636, 0}, {-434, 6}, {-434, 2}};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(+host.Calls()[0].in.param2, 0) << "a handle of 0 bytes";
    EXPECT_EQ(host.LiveHandles(), 0u);
    // The collection in the answer belongs to the caller, so it is released before the live
    // objects are counted.
    PA_DisposeCollection(answer.value.collection);
    EXPECT_EQ(host.LiveObjects(), 0u);
}

TEST_F(HostTest, ACommandIsNotRunWithoutItsHandle)
{
    // Only operation 1 of -434, which makes the handle, fails; the other calls get 0.
    host.SetFault(
        [](int32_t selector, const HostCallBlock& b) { return int16_t(selector == -434 && b.param1 == 1 ? -108 : 0); });
    PA_Variable answer = PA_ExecuteCommandByID(1471, nullptr, 0);
    EXPECT_TRUE(IsZero(answer));
    EXPECT_EQ(host.CountOf(-636), 0u);
    EXPECT_EQ(PA_GetLastError(), -108);
}

TEST_F(HostTest, ACommandIsNotRunWithAnUnwrittenAddressArray)
{
    host.SetFault(
        [](int32_t selector, const HostCallBlock& b) { return int16_t(selector == -434 && b.param1 == 5 ? -109 : 0); });
    PA_Variable params[1] = {Record(eVK_Object)};
    PA_Variable answer = PA_ExecuteCommandByID(1225, params, 1);
    // Only the kind is checked here. The test above, where the handle cannot be made at all,
    // requires every byte of the answer to be zero.
    EXPECT_EQ(+answer.kind, eVK_Undefined);
    EXPECT_EQ(host.CountOf(-636), 0u);
    EXPECT_EQ(PA_GetLastError(), -109);
}

TEST_F(HostTest, TheCommandsErrorIsTheLastError)
{
    // Every handle operation but the creation fails, including operation 5. The command still
    // runs, because with a count of 0 there is no address to write.
    host.SetFault(
        [](int32_t selector, const HostCallBlock& b) { return int16_t(selector == -434 && b.param1 != 1 ? -1 : 0); });
    host.SetAnswer(-636, [](HostCallBlock& b) {
        // The command itself reports 0, so a -1 at the end could only have come from a handle
        // operation.
        b.error = 0;
        static_cast<PA_Variable*>(b.pointer2)->kind = eVK_Null;
    });
    PA_Variable answer = PA_ExecuteCommandByID(1, nullptr, 0);
    EXPECT_EQ(+answer.kind, eVK_Null);
    EXPECT_EQ(PA_GetLastError(), 0) << "the handle operations' errors do not count";
}

TEST_F(HostTest, ParametersReachTheCommandByAddress)
{
    PA_Variable params[2] = {Record(eVK_Longint), Record(eVK_Boolean)};
    std::vector<const void*> seen;
    // The addresses are collected inside the answer, because the handle that holds them is freed
    // once the command has run.
    host.SetAnswer(-636, [&](HostCallBlock& b) {
        for (int64_t j = 0; j < b.param2; ++j) {
            const void* p;
            // Entries are 8 bytes apart, so the second address is read at offset 8. Copying the
            // bytes makes no demand on their alignment.
            std::memcpy(&p, static_cast<const char*>(b.pointer1) + j * 8, sizeof p);
            seen.push_back(p);
        }
    });
    PA_ExecuteCommandByID(5, params, 2);
    ASSERT_EQ(seen.size(), 2u);
    // The command sees the caller's own records, not copies of them.
    EXPECT_EQ(seen[0], &params[0]);
    EXPECT_EQ(seen[1], &params[1]);
}

class CreateObjectTest : public HostTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(CreateObjectTest, ByHostVersion)
{
    // The version has to be in place before the creation, which chooses its command by it.
    host.fVersion = GetParam();
    PA_ObjectRef o = PA_CreateObject();
    const std::vector<int64_t> commands = CommandsRun(host);
    // From 0x1630 on, command 1471 makes the object. From 0x1400 up to there, for example 0x1500,
    // command 1218 makes it from a text. Below that there is no object.
    if (GetParam() >= 0x1630) {
        EXPECT_EQ(commands, std::vector<int64_t>{1471});
        EXPECT_NE(o, nullptr);
    } else if (GetParam() >= 0x1400) {
        EXPECT_EQ(commands, std::vector<int64_t>{1218});
        EXPECT_NE(o, nullptr);
        EXPECT_EQ(host.LiveUnistrings(), 0u) << "the \"{}\" text is disposed";
    } else {
        // An older host is asked for its version and nothing else, so the answer is null without
        // any command.
        EXPECT_EQ(host.Selectors(), std::vector<int32_t>{-56});
        EXPECT_EQ(o, nullptr);
    }
    PA_DisposeObject(o);
    EXPECT_EQ(host.LiveObjects(), 0u);
}

// 0x1630 and 0x1400 are the lowest versions of their ranges and 0x13FF is the last one below them;
// 0x1700 and 0x1500 lie inside.
INSTANTIATE_TEST_SUITE_P(Versions, CreateObjectTest, ::testing::Values(0x1630, 0x1700, 0x1500, 0x1400, 0x13FF));

TEST_F(HostTest, ObjectPropertiesAreSetReadTestedAndRemoved)
{
    PA_ObjectRef o = PA_CreateObject();
    PA_Unistring name = PA_CreateUnistring(u"name");
    PA_Unistring count = PA_CreateUnistring(u"count");
    PA_Variable text = Record(5);
    PA_Unistring value = PA_CreateUnistring(u"Ada");
    PA_SetStringVariable(&text, &value);
    PA_SetObjectProperty(o, &name, text);
    EXPECT_EQ(+(host.Last(-701)->in.integer), 38);
    // The property is read back after this, so the object must not depend on the caller's record.
    PA_ClearVariable(&text);
    PA_Variable number = Record(5);
    PA_SetLongintVariable(&number, 3);
    PA_SetObjectProperty(o, &count, number);

    PA_Variable read = PA_GetObjectProperty(o, &name);
    EXPECT_EQ(TestHost::Text(read.value.text), u"Ada");
    PA_ClearVariable(&read);
    EXPECT_EQ(PA_GetLongintVariable(PA_GetObjectProperty(o, &count)), 3);
    EXPECT_EQ(PA_HasObjectProperty(o, &name), 1);
    EXPECT_EQ(PA_GetObjectPropertyType(o, &name), 33) << "the host's 2 reads as text";
    EXPECT_EQ(PA_GetObjectPropertyType(o, &count), 9);
    PA_RemoveObjectProperty(o, &name);
    EXPECT_EQ(PA_HasObjectProperty(o, &name), 0);

    // The name property is already gone here, so count is the one to look for in the copy.
    PA_ObjectRef copy = PA_DuplicateObject(o);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, o);
    EXPECT_EQ(PA_GetLongintVariable(PA_GetObjectProperty(copy, &count)), 3);
    EXPECT_EQ(PA_DuplicateObject(nullptr), nullptr);

    // The list is emptied first, so that finding it empty proves that null references are dropped
    // without a host call.
    host.ClearCalls();
    PA_DisposeObject(nullptr);
    PA_DisposeCollection(nullptr);
    EXPECT_TRUE(host.Calls().empty());
    PA_DisposeObject(o);
    PA_DisposeObject(copy);
    PA_DisposeUnistring(&name);
    PA_DisposeUnistring(&count);
    EXPECT_EQ(host.LiveObjects() + host.LiveUnistrings(), 0u);
    EXPECT_EQ(+host.fBadReleases, 0);
}

TEST_F(HostTest, AnswersOfTheWrongKindAreIgnored)
{
    // Every command now succeeds with a real whose longint slot holds 2. Code that took the value
    // without looking at the kind would return 2 or a bad reference.
    host.SetAnswer(-636, [](HostCallBlock& b) {
        auto* result = static_cast<PA_Variable*>(b.pointer2);
        result->kind = eVK_Real;
        result->value.longint = 2;
    });
    // Object and text come straight from the test host, since PA_CreateObject runs a command and
    // would get the wrong answer too.
    PA_ObjectRef o = host.NewObject();
    PA_Unistring name = host.NewUnistring(u"x");
    EXPECT_EQ(PA_HasObjectProperty(o, &name), 0);
    EXPECT_EQ(PA_GetObjectPropertyType(o, &name), 0);
    EXPECT_EQ(PA_DuplicateObject(o), nullptr);
    EXPECT_EQ(PA_CreateCollection(), nullptr);
}

TEST_F(HostTest, CollectionsAppendAtTheirLength)
{
    PA_CollectionRef c = PA_CreateCollection();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(PA_GetCollectionLength(c), 0);
    for (int32_t i = 0; i < 3; ++i) {
        PA_Variable v = Record(5);
        PA_SetLongintVariable(&v, 10 + i);
        // Elements count from 0, so the current length is the index of the next new one: 10, 11
        // and 12 go to 0, 1 and 2.
        PA_SetCollectionElement(c, PA_GetCollectionLength(c), v);
    }
    EXPECT_EQ(PA_GetCollectionLength(c), 3);
    const HostCall* lengthCall = host.Last(-702);
    // The length is read by the same call as an element, with index -1; a real element sends its
    // own index, as the 1 below shows.
    EXPECT_EQ(+(lengthCall->in.longint), -1);
    EXPECT_EQ(+(lengthCall->in.integer), 42);
    EXPECT_EQ(PA_GetLongintVariable(PA_GetCollectionElement(c, 1)), 11);
    EXPECT_EQ(+(host.Last(-702)->in.longint), 1);
    EXPECT_EQ(host.LiveUnistrings(), 0u) << "the \"length\" text is disposed";
    PA_DisposeCollection(c);
}

TEST_F(HostTest, AFailedLengthReadIsReportedNotInvented)
{
    host.SetAnswer(-702, [](HostCallBlock& b) { b.error = -10; });
    PA_CollectionRef c = host.NewCollection();
    EXPECT_EQ(PA_GetCollectionLength(c), 0);
    EXPECT_EQ(PA_GetLastError(), -10) << "not the disposal's success";
    // This answer sets no error but has the wrong kind, and 1234 would come back if the kind went
    // unchecked.
    host.SetAnswer(-702, [](HostCallBlock& b) {
        auto* v = static_cast<PA_Variable*>(b.pointer2);
        v->kind = eVK_Real;
        v->value.longint = 1234;
    });
    EXPECT_EQ(PA_GetCollectionLength(c), 0) << "only a longint is a length";
}

TEST_F(HostTest, JsonTextInAndOut)
{
    PA_Unistring json = PA_CreateUnistring(u"{\"a\":[1,\"two\",true],\"b\":{}}");
    PA_Variable parsed = PA_JsonParse(&json, eVK_Object);
    ASSERT_EQ(+parsed.kind, eVK_Object);
    EXPECT_EQ(host.Json(parsed), "{\"a\":[1,\"two\",true],\"b\":{}}");

    PA_Unistring out = PA_JsonStringify(parsed, 0);
    EXPECT_EQ(TestHost::Text(out), u"{\"a\":[1,\"two\",true],\"b\":{}}");
    EXPECT_EQ(+(host.Last(-636)->in.param1), 1217);
    EXPECT_EQ(+(host.Last(-636)->in.param2), 1) << "no operator without star";
    PA_DisposeUnistring(&out);
    // The star travels as a second parameter, which raises the count from 1 to 2.
    out = PA_JsonStringify(parsed, 1);
    EXPECT_EQ(+(host.Last(-636)->in.param2), 2);
    PA_DisposeUnistring(&out);

    PA_Variable numbers = PA_CreateVariable(eVK_ArrayLongint);
    PA_ResizeArray(&numbers, 2);
    // Array elements count from 1, unlike those of a collection.
    PA_SetLongintInArray(numbers, 1, 4);
    PA_SetLongintInArray(numbers, 2, 5);
    out = PA_JsonStringify(numbers, 0);
    // Arrays are written by command 1228, a single object by 1217.
    EXPECT_EQ(+(host.Last(-636)->in.param1), 1228);
    EXPECT_EQ(TestHost::Text(out), u"[4,5]");
    PA_DisposeUnistring(&out);

    PA_Unistring list = PA_CreateUnistring(u"[{\"k\":1},{}]");
    // The kind asked for selects the command: an object array is parsed by 1219.
    PA_Variable objects = PA_JsonParse(&list, eVK_ArrayObject);
    EXPECT_EQ(+(host.Last(-636)->in.param1), 1219);
    ASSERT_EQ(+objects.kind, eVK_ArrayObject);
    EXPECT_EQ(+objects.value.array.count, 2) << "the array passed in, as the host filled it";
    EXPECT_EQ(host.Json(objects), "[{\"k\":1},{}]");

    // The records own what they hold, so they are cleared before the live counts can reach 0.
    for (PA_Variable* v : {&parsed, &numbers, &objects})
        PA_ClearVariable(v);
    PA_DisposeUnistring(&json);
    PA_DisposeUnistring(&list);
    EXPECT_EQ(host.LiveObjects() + host.LiveUnistrings() + host.LiveHandles(), 0u);
    EXPECT_EQ(+host.fBadReleases, 0);
}

TEST_F(HostTest, HostVersionAndWindowCommand)
{
    host.fVersion = 0x1234;
    EXPECT_EQ(PA_GetOstraVersion(), 0x1234);
    // The version query shares selector -56 with the structure name query, which sends 0 in param3
    // instead of this mark.
    EXPECT_EQ(+(host.Last(-56)->in.param3), 0x46415354);
    PA_Variable window = PA_ExecuteCommandByID(827, nullptr, 0);
    EXPECT_EQ(+window.kind, eVK_Longint);
}

}  // namespace
