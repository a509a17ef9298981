// Server documents and data, resources and resource files, users and
// groups: the block fields each call sets and what it answers.
#include <cstring>

#include "tests/plugin_api/PluginMainProbe.h"

namespace {

using vemo::testhost::Record;

// The top bit is clear, so widening to int64_t gives the same value from a signed or an unsigned
// 32-bit type, and the param1 checks don't depend on which one is used.
constexpr uint32_t kPict = 0x50494354;

// Each row runs twice: first the host answers with a four-byte handle and error 3, then with error
// 8 and no handle. The first pass shows that data is still copied when an error is reported with
// it, the second that nothing follows the main call when there is no handle.
TEST_F(HostTest, ReceivingIntoABuffer)
{
    const struct {
        const char* row;
        int32_t selector;
        // The lambdas capture nothing, so they convert to plain function pointers and bring calls
        // with different arguments to one signature.
        int32_t (*call)(void*);
        // True where the call disposes of the host's handle itself. The two resource getters leave
        // it alive, so the test has to dispose of it.
        bool freed;
    } rows[] = {
        {"PA_ReceiveDocumentFromServer", -100, [](void* b) { return PA_ReceiveDocumentFromServer(u"doc", b); }, true},
        {"PA_ReceiveDataFromServer", -102, [](void* b) { return PA_ReceiveDataFromServer(1, 2, 3, b); }, true},
        {"PA_GetResource", -312, [](void* b) { return PA_GetResource(4, kPict, 128, b); }, false},
        {"PA_GetIndexedResource", -313, [](void* b) { return PA_GetIndexedResource(4, kPict, 2, b); }, false},
    };
    for (const auto& row : rows) {
        PA_Handle h = host.NewHandle("data");
        host.SetAnswer(row.selector, [h](HostCallBlock& b) {
            b.handle = h;
            b.error = 3;
        });
        // The copy isn't expected to add a terminator, so the string below is built from an
        // explicit length of 4.
        char buffer[8] = {};
        EXPECT_EQ(row.call(buffer), 4) << row.row;
        EXPECT_EQ(std::string(buffer, 4), "data") << row.row;
        // The copy and the disposal come after the main call, and they must not replace its error
        // 3 with their own result.
        EXPECT_EQ(PA_GetLastError(), 3) << row.row << ": the error of the main call";
        EXPECT_EQ(host.IsHandle(h), !row.freed) << row.row;
        if (host.IsHandle(h))
            PA_DisposeHandle(h);
        // This answer replaces the one that captured h, which is gone by now, and leaves the
        // handle field unset.
        host.SetAnswer(row.selector, [](HostCallBlock& b) { b.error = 8; });
        host.ClearCalls();
        EXPECT_EQ(row.call(buffer), 0) << row.row;
        EXPECT_EQ(PA_GetLastError(), 8) << row.row << ": reported without a data handle";
        EXPECT_EQ(host.Calls().size(), 1u) << row.row;
    }
    PA_ReceiveDataFromServer(1, 2, 3, nullptr);
    // The recorded block shows the fields as they were sent, before the answer changed them. The
    // three numbers don't land in argument order: the second one travels in param4.
    const HostCallBlock& in = host.Last(-102)->in;
    // Unary plus makes a temporary from the field, so EXPECT_EQ, which takes its arguments by
    // reference, doesn't bind to the block's own member.
    EXPECT_EQ(+in.param1, 1);
    EXPECT_EQ(+in.param4, 2);
    EXPECT_EQ(+in.param3, 3);
    // A negative id must keep its sign in the wider param2. Zero extension would give 4294967291
    // instead of -5.
    PA_GetResource(4, kPict, -5, nullptr);
    const HostCallBlock& res = host.Last(-312)->in;
    EXPECT_EQ(+res.table, 4);
    EXPECT_EQ(+res.param1, int64_t(kPict));
    EXPECT_EQ(+res.param2, -5) << "sign-extended";
    // PA_LockResource sends the same selector with flag1 set to 1, so a plain read must leave it
    // 0.
    EXPECT_EQ(+res.flag1, 0);
}

TEST_F(HostTest, SendingToTheServer)
{
    const char data[] = "abc";
    PA_SendDocumentToServer(u"doc", data, 3, 4, 5);
    const HostCallBlock& doc = host.Last(-101)->in;
    EXPECT_EQ(std::u16string(doc.text1), u"doc");
    // Both sides are addresses: the block carries the caller's own buffer, not a copy in a new
    // handle.
    EXPECT_EQ(+doc.handle, data);
    // Folding three fields into one number checks their order at once: 3, 4 and 5 in param2,
    // param3 and param4 give 345, and a swap gives another number.
    EXPECT_EQ(+doc.param2 * 100 + doc.param3 * 10 + doc.param4, 345);
    PA_SendDataToServer(1, 2, 3, data, 5);
    const HostCallBlock& d = host.Last(-103)->in;
    // Here the size 5 goes to param2, while the numbers 1, 2 and 3 go to param1, param4 and
    // param3, which gives 1235.
    EXPECT_EQ(+d.param1 * 1000 + d.param4 * 100 + d.param3 * 10 + d.param2, 1235);
    // 0x101 and 0x100 are both non-zero and differ only in the low byte, so a test of the whole
    // value would wrongly answer true for the second.
    host.SetAnswer(-127, [](HostCallBlock& b) { b.param1 = 0x101; });
    EXPECT_TRUE(PA_DocumentExistOnServer(u"doc", 1, 2));
    host.SetAnswer(-127, [](HostCallBlock& b) { b.param1 = 0x100; });
    EXPECT_FALSE(PA_DocumentExistOnServer(u"doc", 1, 2)) << "the low byte";
}

TEST_F(HostTest, CreatingAndWritingResources)
{
    // The answer picks an id only when flag1 asks for one; otherwise param2 goes back as it came.
    // That is how the first call returns 1234 and the second its own 7.
    host.SetAnswer(-310, [](HostCallBlock& b) {
        if (b.flag1)
            b.param2 = 1234;
    });
    EXPECT_EQ(PA_CreateResource(4, kPict, -1, u"name", "xy", 2), 1234);
    const HostCallBlock& in = host.Last(-310)->in;
    // The -1 isn't passed on: it becomes param2 0 with flag1 1.
    EXPECT_EQ(+in.param2, 0);
    EXPECT_EQ(+in.flag1, 1);
    EXPECT_EQ(host.HandleBytes(static_cast<PA_Handle>(+in.handle)), "xy");
    EXPECT_EQ(std::u16string(in.text1), u"name");
    EXPECT_EQ(PA_CreateResource(4, kPict, 7, u"name", nullptr, 0), 7);
    EXPECT_EQ(+host.Last(-310)->in.flag1, 0);
    // Null data of size 0 sends a null handle, not an empty one.
    EXPECT_EQ(+host.Last(-310)->in.handle, nullptr);

    // PA_SetResource fetches the resource's handle with -312, replaces its bytes and writes it
    // with -316. Going from 3 to 9 bytes shows that the handle is resized to fit.
    PA_Handle resource = host.NewHandle("old");
    host.SetAnswer(-312, [resource](HostCallBlock& b) { b.handle = resource; });
    PA_SetResource(4, kPict, 9, "brand new", 9);
    EXPECT_EQ(host.HandleBytes(resource), "brand new");
    // Fatal on purpose, since the next lines dereference the recorded -316 call.
    ASSERT_EQ(host.CountOf(-316), 1u);
    EXPECT_EQ(+host.Last(-316)->in.handle, resource);
    EXPECT_EQ(+host.Last(-316)->in.param2, 9);
    // Without a handle there is nothing to fill, so the write must not be sent and error 5 must
    // remain the last error.
    host.SetAnswer(-312, [](HostCallBlock& b) { b.error = 5; });
    host.ClearCalls();
    PA_SetResource(4, kPict, 9, "x", 1);
    EXPECT_EQ(host.Selectors(), std::vector<int32_t>{-312}) << "stops at the first failing step";
    EXPECT_EQ(PA_GetLastError(), 5);
    PA_DisposeHandle(resource);
}

TEST_F(HostTest, ResourceCalls)
{
    const struct {
        const char* row;
        void (*call)();
        int32_t selector;
        // This tells apart calls that share a selector: locking and unlocking a handle both send
        // -322, with 1 and 0. The handle value 8 in the rows is a mere number that must be passed
        // on without being read through.
        int flag1;
    } rows[] = {
        {"PA_RemoveResourceByID", [] { PA_RemoveResourceByID(4, kPict, 3); }, -311, 0},
        {"PA_UnlockResource", [] { PA_UnlockResource(4, kPict, 3); }, -439, 0},
        {"PA_ReleaseResource", [] { PA_ReleaseResource(4, kPict, 3); }, -314, 0},
        {"PA_LockResourceHandle", [] { PA_LockResourceHandle(4, reinterpret_cast<PA_Handle>(8)); }, -322, 1},
        {"PA_UnlockResourceHandle", [] { PA_UnlockResourceHandle(4, reinterpret_cast<PA_Handle>(8)); }, -322, 0},
        {"PA_ReleaseResourceHandle", [] { PA_ReleaseResourceHandle(4, reinterpret_cast<PA_Handle>(8)); }, -314, 0},
        {"PA_WriteResourceHandle", [] { PA_WriteResourceHandle(4, reinterpret_cast<PA_Handle>(8)); }, -316, 0},
        {"PA_DetachResource", [] { PA_DetachResource(4, reinterpret_cast<PA_Handle>(8)); }, -315, 0},
        {"PA_UpdateResFile", [] { PA_UpdateResFile(4); }, -348, 0},
        {"PA_UseResFile", [] { PA_UseResFile(4); }, -384, 0},
        {"PA_CloseResFile", [] { PA_CloseResFile(4); }, -343, 0},
    };
    for (const auto& row : rows) {
        host.ClearCalls();
        row.call();
        // Fatal because Calls()[0] is read next. Comparing the whole list also rules out extra
        // host calls.
        ASSERT_EQ(host.Selectors(), std::vector<int32_t>{row.selector}) << row.row;
        const HostCallBlock& in = host.Calls()[0].in;
        EXPECT_EQ(+in.table, 4) << row.row;
        EXPECT_EQ(+in.flag1, row.flag1) << row.row;
    }
    PA_RemoveResourceByID(4, kPict, 3);
    EXPECT_EQ(+host.Last(-311)->in.param2, 3);
    EXPECT_EQ(+host.Last(-311)->in.param1, int64_t(kPict));

    // The layer sends flag1 as 1 and takes a returned 0 as success. An answer that leaves the
    // field alone therefore means the lock was not obtained.
    host.SetAnswer(-312, [](HostCallBlock& b) { b.flag1 = 0; });
    EXPECT_TRUE(PA_LockResource(4, kPict, 3));
    EXPECT_EQ(+host.Last(-312)->in.flag1, 1);
    host.SetAnswer(-312, [](HostCallBlock&) {});
    EXPECT_FALSE(PA_LockResource(4, kPict, 3));

    host.SetAnswer(-317, [](HostCallBlock& b) { b.param3 = 11; });
    EXPECT_EQ(PA_CountResources(4, kPict), 11);
    host.SetAnswer(-320, [](HostCallBlock& b) { b.param3 = 12; });
    EXPECT_EQ(PA_CountResourceKinds(4), 12);
    // The cast makes the value negative, so param1 holds it sign-extended. The call must cut it
    // back to 32 unsigned bits to return 0x80000001. Any index other than 2 would get 0.
    host.SetAnswer(-321, [](HostCallBlock& b) { b.param1 = b.param3 == 2 ? int32_t(0x80000001) : 0; });
    EXPECT_EQ(PA_GetIndexedResourceKind(4, 2), 0x80000001u);
    // One answer serves two calls: the size is read from param3 and the name from text1. The count
    // 4 is three letters plus the terminating zero.
    host.SetAnswer(-318, [](HostCallBlock& b) {
        b.param3 = 99;
        std::copy_n(u"Res", 4, b.text1);
    });
    EXPECT_EQ(PA_GetResourceSize(4, kPict, 3), 99);
    PA_Unichar name[256] = u"before";
    PA_GetResourceName(4, kPict, 3, name);
    EXPECT_EQ(std::u16string(name), u"Res");
    // The host writes a name here although it reports an error, so the caller's buffer stays as it
    // was only if the error is checked before copying.
    host.SetAnswer(-318, [](HostCallBlock& b) {
        b.error = 2;
        std::copy_n(u"Bad", 4, b.text1);
    });
    std::copy_n(u"before", 7, name);
    PA_GetResourceName(4, kPict, 3, name);
    EXPECT_EQ(std::u16string(name), u"before") << "untouched after an error";
    PA_SetResourceName(4, kPict, 3, u"new");
    EXPECT_EQ(std::u16string(host.Last(-319)->in.text1), u"new");
    host.SetAnswer(-417, [](HostCallBlock& b) { b.param3 = 77; });
    EXPECT_EQ(PA_GetResourceTimeStamp(4, kPict, 3), 77);
    host.SetAnswer(-392, [](HostCallBlock& b) { b.param2 = 130; });
    EXPECT_EQ(PA_GetUniqueResID(4, kPict), 130);
    // Removal by name uses the same selector as removal by id, with the name in text1.
    PA_RemoveResourceByName(4, kPict, u"gone");
    EXPECT_EQ(std::u16string(host.Last(-311)->in.text1), u"gone");
}

TEST_F(HostTest, ResourceListsAndFiles)
{
    for (bool withArray : {true, false}) {
        // These 14 bytes are three little-endian 32-bit ids, 1, 2 and 3, and two bytes over: 14 /
        // 4 gives 3, and the rest is ignored. The explicit length keeps the embedded zeros in the
        // string.
        PA_Handle list = host.NewHandle(std::string("\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\0", 14));
        host.SetAnswer(-324, [list](HostCallBlock& b) { b.handle = list; });
        // One element more than the list holds, so a write past the third id would show in ids[3].
        int32_t ids[4] = {};
        EXPECT_EQ(PA_GetResourceIDList(4, kPict, withArray ? ids : nullptr), 3) << "size / 4";
        EXPECT_FALSE(host.IsHandle(list)) << "freed, array or not";
        if (withArray) {
            EXPECT_EQ(ids[0] * 100 + ids[1] * 10 + ids[2], 123);
        }
        EXPECT_EQ(ids[3], 0);
    }
    host.SetAnswer(-326, [](HostCallBlock& b) { b.error = 4; });
    uint32_t kinds[2];
    EXPECT_EQ(PA_GetResourceKindList(4, kinds), 0);
    EXPECT_EQ(PA_GetLastError(), 4);

    PA_Unistring path = host.NewUnistring(u"/tmp/file");
    // The table field goes out as -1, so a host that doesn't fill it in yields -1 and not 0, which
    // could pass for a file number.
    EXPECT_EQ(PA_OpenResFile(&path), -1) << "the host leaves table untouched";
    const HostCallBlock& open = host.Last(-342)->in;
    EXPECT_EQ(+open.param1, 0x5052657A);
    EXPECT_EQ(+open.unistring.text, +path.text);
    host.SetAnswer(-346, [](HostCallBlock& b) { b.table = 9; });
    EXPECT_EQ(PA_CreateResFile(&path), 9);
    EXPECT_EQ(+host.Last(-346)->in.table, -1);
    host.SetAnswer(-347, [](HostCallBlock& b) { b.table = 2; });
    EXPECT_EQ(PA_GetDatabaseResFile(), 2);
    PA_DisposeUnistring(&path);
}

TEST_F(HostTest, UsersAndGroups)
{
    // The buffer has 256 units, so a 300-letter name must be cut to 255 to leave room for the
    // terminator.
    host.fUserName = Letters(300);
    PA_Unichar name[256];
    PA_GetUserName(name);
    EXPECT_EQ(std::u16string(name), Letters(255));
    host.SetFault([](int32_t selector, const HostCallBlock&) -> int16_t { return selector == -403 ? 3 : 0; });
    // A non-zero first unit proves that the call itself empties the buffer when the host fails.
    name[0] = u'x';
    PA_GetUserName(name);
    EXPECT_EQ(name[0], 0) << "empty when the host writes nothing";
    EXPECT_EQ(PA_GetLastError(), 0) << "never an error";
    host.SetFault(nullptr);

    host.SetAnswer(-400, [](HostCallBlock& b) { b.param1 = 21; });
    EXPECT_EQ(PA_GetCurrentUserID(), 21);
    host.SetAnswer(-431, [](HostCallBlock& b) { b.param1 = 3; });
    EXPECT_EQ(PA_CountConnectedUsers(), 3);
    for (int32_t selector : {-112, -145}) {
        host.SetAnswer(selector, [](HostCallBlock& b) {
            // The handle field holds the address of the caller's record, so the host writes the
            // array straight into it.
            static_cast<PA_Variable*>(b.handle)->kind = 34;
            b.param1 = 5;
            b.param2 = 6;
        });
        PA_Variable names = Record(0);
        int32_t a = 0, bb = 0;
        PA_Variable* answer = selector == -112 ? PA_GetUsersArray(&names, &a, &bb) : PA_GetGroupsArray(&names, &a, &bb);
        EXPECT_EQ(answer, &names) << selector << ": the first argument unchanged";
        EXPECT_EQ(+names.kind, 34) << selector;
        EXPECT_EQ(a * 10 + bb, 56) << selector;
        // The counters start at 0 in the block, so a host that doesn't set them can't return
        // leftover values.
        EXPECT_EQ(+host.Last(selector)->in.param1, 0) << selector;
    }
}

}  // namespace
