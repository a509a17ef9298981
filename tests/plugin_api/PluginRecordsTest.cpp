// Fields of the current record, formatting and evaluation, packed records,
// named selections, sets, methods, tokens and localised strings.
#include <cstring>

#include "tests/plugin_api/PluginMainProbe.h"

namespace {

using vemo::testhost::Record;

TEST_F(HostTest, FieldsRoundTripThroughTheHost)
{
    PA_Unistring text = host.NewUnistring(u"Ada");
    PA_SetStringField(1, 1, &text);
    PA_SetRealField(1, 2, 1.5);
    PA_SetLongintField(1, 3, -4);
    PA_SetTimeField(1, 4, 3600);
    PA_SetIntegerField(1, 5, 300);
    PA_SetBooleanField(1, 6, 1);
    PA_SetDateField(1, 7, 27, 12, 2026);
    PA_ObjectRef o = host.NewObject();
    PA_SetObjectField(1, 8, o);
    PA_Picture p = host.NewPicture("pic");
    PA_SetPictureField(1, 9, p);
    // Whatever the kind of value, a setter is a single -18 call, so nine setters make nine calls.
    EXPECT_EQ(host.CountOf(-18), 9u);
    for (const auto& call : host.Calls())
        EXPECT_EQ(+call.in.handle, nullptr) << "handle 0 for field " << call.in.field;

    PA_Unistring back = PA_GetStringField(1, 1);
    EXPECT_EQ(vemo::testhost::TestHost::Text(back), u"Ada");
    EXPECT_EQ(PA_GetRealField(1, 2), 1.5);
    EXPECT_EQ(PA_GetLongintField(1, 3), -4);
    EXPECT_EQ(PA_GetTimeField(1, 4), 3600);
    EXPECT_EQ(PA_GetIntegerField(1, 5), 300);
    EXPECT_EQ(PA_GetBooleanField(1, 6), 1);
    int16_t d1 = 0, d2 = 0, d3 = 0;
    PA_GetDateField(1, 7, &d1, &d2, &d3);
    // Day and month are checked in one number: 27 * 100 + 12 is 2712, and exchanged they would
    // give 1227.
    EXPECT_EQ(d1 * 100 + d2, 2712);
    EXPECT_EQ(d3, 2026);
    // The getters for objects and pictures return the very reference that was stored, not a
    // duplicate.
    EXPECT_EQ(PA_GetObjectField(1, 8), o);
    EXPECT_EQ(PA_GetPictureField(1, 9), p);
    EXPECT_EQ(+host.Last(-17)->in.blobHandle, nullptr);
    PA_DisposeUnistring(&text);
    // The text that was read is released apart from the one that was stored, since each is the
    // caller's to dispose.
    PA_DisposeUnistring(&back);
}

TEST_F(HostTest, AFailedFieldReadAnswersNullForReferences)
{
    // The answer fills the slots in spite of its error. The made-up references 1, 2 and 3 must
    // come back as null, while plain numbers are passed on as they stand.
    host.SetAnswer(-17, [](HostCallBlock& b) {
        b.error = 9;
        b.picture = reinterpret_cast<PA_Picture>(1);
        b.pointer1 = reinterpret_cast<void*>(2);
        b.blobHandle = reinterpret_cast<PA_Handle>(3);
        b.real = 2.5;
        b.longint = 6;
    });
    EXPECT_EQ(PA_GetPictureField(1, 1), nullptr);
    EXPECT_EQ(PA_GetObjectField(1, 1), nullptr);
    EXPECT_EQ(PA_GetBlobHandleField(1, 1), nullptr);
    EXPECT_EQ(PA_GetRealField(1, 1), 2.5) << "the slot as the host left it";
    EXPECT_EQ(PA_GetLongintField(1, 1), 6);
    EXPECT_EQ(PA_GetBlobField(1, 1, nullptr), 0);
    EXPECT_EQ(PA_GetLastError(), 9);
    // No handle was made along the way, not even for the blob read.
    EXPECT_EQ(host.CountOf(-424), 0u);
}

TEST_F(HostTest, BlobFields)
{
    PA_SetBlobField(2, 1, "bytes", 5);
    // The bytes are first put into a handle by one -424 call, and the field is then written from
    // that handle.
    ASSERT_EQ(host.CountOf(-424), 1u);
    const HostCallBlock& in = host.Last(-18)->in;
    EXPECT_EQ(+in.blobOption, -1);
    EXPECT_EQ(host.HandleBytes(+in.blobHandle), "bytes");
    // The buffer starts as zeros and the blob fills 5 of its 8 bytes, so the text comparison below
    // finds an end.
    char buffer[8] = {};
    EXPECT_EQ(PA_GetBlobField(2, 1, nullptr), 5) << "a null buffer asks for the length";
    EXPECT_EQ(PA_GetBlobField(2, 1, buffer), 5);
    EXPECT_STREQ(buffer, "bytes");

    host.ClearCalls();
    PA_SetBlobField(2, 2, nullptr, 0);
    EXPECT_EQ(host.Selectors(), std::vector<int32_t>{-18}) << "an empty blob: one call";
    EXPECT_EQ(+host.Last(-18)->in.blobHandle, nullptr);
    host.ClearCalls();
    EXPECT_EQ(PA_GetBlobField(2, 2, buffer), 0);
    EXPECT_EQ(host.Selectors(), std::vector<int32_t>{-17}) << "no handle: only the read";
}

TEST_F(HostTest, FormattingAndEvaluation)
{
    // The answer writes k and the last digit of the kind. Kinds 1 and 11 both give k1, which is
    // why param1 is compared in full as well.
    host.SetAnswer(-47, [](HostCallBlock& b) {
        std::u16string out = u"k" + std::u16string(1, char16_t(u'0' + b.param1 % 10));
        std::copy(out.begin(), out.end(), b.text2);
        b.text2[out.size()] = 0;
        b.error = 2;
    });
    PA_Unichar result[256];
    const struct {
        const char* row;
        void (*call)(PA_Unichar*);
        int64_t kind;
    } rows[] = {
        {"PA_FormatString", [](PA_Unichar* r) { PA_FormatString(u"v", u"f", r); }, 0},
        {"PA_FormatReal", [](PA_Unichar* r) { PA_FormatReal(1.25, u"f", r); }, 1},
        {"PA_FormatLongint", [](PA_Unichar* r) { PA_FormatLongint(7, u"f", r); }, 9},
        {"PA_FormatDate", [](PA_Unichar* r) { PA_FormatDate(1, 2, 3, 5, r); }, 4},
        {"PA_FormatTime", [](PA_Unichar* r) { PA_FormatTime(60, 5, r); }, 11},
    };
    for (const auto& row : rows) {
        row.call(result);
        const HostCallBlock& in = host.Last(-47)->in;
        EXPECT_EQ(+in.param1, row.kind) << row.row;
        EXPECT_EQ(std::u16string(result), u"k" + std::u16string(1, char16_t(u'0' + row.kind % 10))) << row.row;
        // The text is delivered although the host reports an error, and the caller can still read
        // that error.
        EXPECT_EQ(PA_GetLastError(), 2) << row.row;
    }
    // A null result is accepted, and the inputs are sent all the same.
    PA_FormatString(u"value", u"format", nullptr);
    const HostCallBlock& s = host.Last(-47)->in;
    // For a string the value takes text2 and the format text1. A real has its own slot, so there
    // the format moves to text2, as the next call shows.
    EXPECT_EQ(std::u16string(s.text2), u"value");
    EXPECT_EQ(std::u16string(s.text1), u"format");
    PA_FormatReal(1.25, u"#.#", result);
    EXPECT_EQ(+host.Last(-47)->in.real, 1.25);
    EXPECT_EQ(std::u16string(host.Last(-47)->in.text2), u"#.#");
    PA_FormatDate(1, 2, 3, 5, result);
    EXPECT_EQ(+host.Last(-47)->in.date[2], 3);
    EXPECT_EQ(+host.Last(-47)->in.param2, 5);

    // One answer fills the slots for all kinds, so each function has to pick the right one.
    // Longint and time share a slot and differ only in the kind they send, 9 and 11.
    host.SetAnswer(-61, [](HostCallBlock& b) {
        b.real = 2.5;
        b.longint = 42;
        b.date[0] = 1;
        b.date[1] = 2;
        b.date[2] = 3;
    });
    EXPECT_EQ(PA_EvalReal(u"2.5"), 2.5);
    EXPECT_EQ(+host.Last(-61)->in.param1, 1);
    EXPECT_EQ(std::u16string(host.Last(-61)->in.text2), u"2.5");
    EXPECT_EQ(PA_EvalLongint(u"42"), 42);
    EXPECT_EQ(+host.Last(-61)->in.param1, 9);
    EXPECT_EQ(PA_EvalTime(u"1:00"), 42);
    EXPECT_EQ(+host.Last(-61)->in.param1, 11);
    int16_t d1 = 0, d2 = 0, d3 = 0;
    PA_EvalDate(u"d", &d1, &d2, &d3);
    EXPECT_EQ(+host.Last(-61)->in.param1, 4);
    // The sum is 123 only when the three parts come back in their order.
    EXPECT_EQ(d1 * 100 + d2 * 10 + d3, 123);
}

TEST_F(HostTest, ComparisonsConversionsAndFilters)
{
    host.SetAnswer(-60, [](HostCallBlock& b) {
        // The low byte of 0x1FF is 0xFF, which is -1 as a signed byte; the bit above it must not
        // count.
        b.param1 = 0x1FF;
        b.error = 4;
    });
    EXPECT_EQ(PA_CompareMacStrings("ab", 2, "abc", 3, 1), -1) << "signed low byte";
    EXPECT_EQ(+host.Last(-60)->in.param3, -2) << "the first length negated";
    EXPECT_EQ(+host.Last(-60)->in.param4, 3);
    // The last argument travels as the sign of the first length: with 1 the host gets -2, with 0
    // it gets 2.
    PA_CompareMacStrings("ab", 2, "abc", 3, 0);
    EXPECT_EQ(+host.Last(-60)->in.param3, 2);

    // The same selector makes handles in other tests. An answer that does nothing replaces that
    // here, where only the parameters matter.
    host.SetAnswer(-424, [](HostCallBlock&) {});
    // Each code depends on more than its own pair of numbers: c and d of 1, 1 give p2 1 in the
    // second row but 3 in the fourth. A 2 for a or c makes p2 -1.
    const struct {
        int32_t a, b, c, d;
        int64_t p1, p2;
    } rows[] = {
        {1, 1, 0, 0, 3, 2}, {1, 0, 1, 1, 2, 1},  {0, 0, 0, 0, 4, 4},
        {0, 1, 1, 1, 4, 3}, {2, 1, 0, 0, 3, -1}, {1, 1, 2, 1, 4, -1},
    };
    for (const auto& row : rows) {
        PA_ConvertStrings(nullptr, row.a, row.b, nullptr, row.c, row.d);
        const HostCallBlock& in = host.Last(-424)->in;
        EXPECT_EQ(+in.param1, row.p1) << row.a << row.b << row.c << row.d;
        EXPECT_EQ(+in.param2, row.p2) << row.a << row.b << row.c << row.d;
    }

    // The answer puts the result in param3, which carried the buffer size on the way in. The
    // recorded input below still shows 32, while the caller gets 17.
    host.SetAnswer(-675, [](HostCallBlock& b) { b.param3 = 17; });
    char out[32];
    EXPECT_EQ(PA_ConvertCharsetToCharset("abc", 3, 1, out, 32, 2), 17);
    const HostCallBlock& cs = host.Last(-675)->in;
    EXPECT_EQ(+cs.param1, 3);
    EXPECT_EQ(+cs.param2, 1);
    EXPECT_EQ(+cs.pointer2, out);
    EXPECT_EQ(+cs.param3, 32);
    EXPECT_EQ(+cs.param4, 2);

    host.SetAnswer(-24, [](HostCallBlock& b) { b.handle = reinterpret_cast<void*>(24); });
    host.SetAnswer(-25, [](HostCallBlock& b) { b.handle = reinterpret_cast<void*>(25); });
    EXPECT_EQ(PA_GetExportFilter(), reinterpret_cast<void*>(24));
    EXPECT_EQ(PA_GetImportFilter(), reinterpret_cast<void*>(25));
}

TEST_F(HostTest, PackedRecords)
{
    PA_SetPackedRecord(3, "packed", 6);
    // The order matters: the handle is made, the record is written from it, and only then is it
    // freed.
    EXPECT_EQ(host.Selectors(), (std::vector<int32_t>{-424, -27, -434}));
    EXPECT_EQ(host.fPackedRecords[3], "packed");
    EXPECT_EQ(host.LiveHandles(), 0u) << "the temporary handle is freed";
    char buffer[8] = {};
    EXPECT_EQ(PA_GetPackedRecord(3, nullptr), 6);
    EXPECT_EQ(PA_GetPackedRecord(3, buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "packed");
    // Both reads had to free the handle the host gave them, including the one that only asked for
    // the length.
    EXPECT_EQ(host.LiveHandles(), 0u);
    host.ClearCalls();
    EXPECT_EQ(PA_GetPackedRecord(4, buffer), 0);
    EXPECT_EQ(host.Selectors(), std::vector<int32_t>{-26}) << "no packed data: nothing freed";
}

TEST_F(HostTest, SelectionsSetsAndNames)
{
    // Copying and cutting a selection share a selector and differ in flag1. Calls without a table
    // argument still send a fixed one: 0 for named selections, 1 for sets.
    const struct {
        const char* row;
        void (*call)();
        int32_t selector;
        int table, flag1;
    } rows[] = {
        {"PA_CopyNamedSelection", [] { PA_CopyNamedSelection(3, u"n"); }, -354, 3, 1},
        {"PA_CutNamedSelection", [] { PA_CutNamedSelection(3, u"n"); }, -354, 3, 0},
        {"PA_UseNamedSelection", [] { PA_UseNamedSelection(u"n"); }, -355, 0, 0},
        {"PA_ClearNamedSelection", [] { PA_ClearNamedSelection(u"n"); }, -356, 0, 0},
        {"PA_CreateEmptySet", [] { PA_CreateEmptySet(3, u"n"); }, -75, 3, 0},
        {"PA_CreateSet", [] { PA_CreateSet(3, u"n"); }, -28, 3, 0},
        {"PA_UseSet", [] { PA_UseSet(u"n"); }, -29, 1, 0},
        {"PA_DeleteSet", [] { PA_DeleteSet(u"n"); }, -76, 1, 0},
        {"PA_AddToSet", [] { PA_AddToSet(3, u"n"); }, -74, 3, 0},
    };
    for (const auto& row : rows) {
        host.ClearCalls();
        row.call();
        // An assertion rather than an expectation, because the next line takes the first call and
        // needs one to be there.
        ASSERT_EQ(host.Selectors(), std::vector<int32_t>{row.selector}) << row.row;
        const HostCallBlock& in = host.Calls()[0].in;
        EXPECT_EQ(+in.table, row.table) << row.row;
        EXPECT_EQ(+in.flag1, row.flag1) << row.row;
        EXPECT_EQ(std::u16string(in.text1), u"n") << row.row;
        EXPECT_EQ(+in.handle, nullptr) << row.row;
    }
    const std::u16string longName = Letters(300);
    // Names longer than 255 units are cut, since text1 needs its last unit for the final zero.
    PA_UseSet(longName.c_str());
    EXPECT_EQ(std::u16string(host.Last(-29)->in.text1), Letters(255));

    host.SetAnswer(-508, [](HostCallBlock& b) { b.param1 = 12; });
    EXPECT_EQ(PA_GetMethodID(u"m"), 12);
    host.SetAnswer(-506, [](HostCallBlock& b) { b.param1 = 13; });
    EXPECT_EQ(PA_GetCommandID(u"c"), 13);
    EXPECT_EQ(std::u16string(host.Last(-506)->in.text1), u"c");
    host.SetAnswer(-507, [](HostCallBlock& b) {
        // Five units are copied, the four letters and the zero that ends them.
        std::copy_n(u"Name", 5, b.text2);
        b.error = 3;
    });
    PA_Unichar name[256];
    PA_GetCommandName(41, name);
    EXPECT_EQ(+host.Last(-507)->in.integer, 41);
    EXPECT_EQ(std::u16string(name), u"Name") << "copied whatever the error";

    // An ID is sent as two marks followed by the numbers 5 and 6, whereas the key below goes in
    // text1 with 0 in place of the marks.
    PA_Unistring a = PA_LocaliseStringByID(5, 6, 1);
    const HostCallBlock& byID = host.Last(-637)->in;
    EXPECT_EQ(+byID.param1, 0x504C5547);
    EXPECT_EQ(+byID.param2, 0x53545223);
    EXPECT_EQ(+byID.param3, 5);
    EXPECT_EQ(+byID.param4, 6);
    PA_Unistring b = PA_LocaliseString(u"key", 0);
    const HostCallBlock& byKey = host.Last(-637)->in;
    EXPECT_EQ(+byKey.param1, 0);
    EXPECT_EQ(+byKey.param2, 0);
    EXPECT_EQ(std::u16string(byKey.text1), u"key");
    (void)a;
    (void)b;
}

TEST_F(HostTest, MethodsAndCode)
{
    PA_Unistring code = host.NewUnistring(u"ALERT");
    PA_CreateMethod(u"m", 0b101011, &code, u"folder");
    const HostCallBlock& in = host.Last(-32)->in;
    EXPECT_EQ(+in.record, 0x31312E30);
    EXPECT_EQ(std::u16string(in.text1), u"m");
    EXPECT_EQ(std::u16string(in.text2), u"folder");
    // The host gets the caller's own text and not a copy, as it also does when the code is
    // executed.
    EXPECT_EQ(+in.unistring.text, +code.text);
    // The attributes are spread over six slots, listed here from the lowest bit up. Bit 0 goes to
    // param2 and bit 1 to param1, so 0b101011 reads 1, 1, 0, 1, 0, 1.
    const int bits[] = {int(in.param2), int(in.param1), int(in.param3), int(in.param4), in.field, in.table};
    const int expected[] = {1, 1, 0, 1, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bits[i], expected[i]) << "attribute bit " << i;
    PA_ModifyMethod(u"m", &code);
    EXPECT_EQ(+host.Last(-672)->in.record, 0x31312E30);
    PA_ExecuteMethod(&code);
    EXPECT_EQ(+host.Last(-30)->in.unistring.text, +code.text);

    host.SetAnswer(-31, [](HostCallBlock& b) { b.error = 1; });
    EXPECT_EQ(+PA_ExecuteFunction(&code).kind, 5) << "undefined after a host failure";
    host.SetAnswer(-31, [](HostCallBlock& b) {
        // The address of the result record is passed as a number in param1, and the host writes
        // the result through it.
        auto* v = reinterpret_cast<PA_Variable*>(b.param1);
        v->kind = 9;
        v->value.longint = 8;
    });
    const PA_Variable v = PA_ExecuteFunction(&code);
    EXPECT_EQ(+v.kind, 9);
    EXPECT_EQ(+v.value.longint, 8);
    PA_DisposeUnistring(&code);
}

TEST_F(HostTest, Tokens)
{
    PA_Unistring code = host.NewUnistring(u"ab");
    char tokens[8] = {};
    // Without a buffer the call only tells the length. The two units of the text take 2 bytes
    // each, which makes 4.
    EXPECT_EQ(PA_Tokenize(&code, nullptr), 4);
    host.SetFault([](int32_t selector, const HostCallBlock&) -> int16_t { return selector == -434 ? 7 : 0; });
    EXPECT_EQ(PA_Tokenize(&code, tokens), 4) << "a failing free does not change the answer";
    EXPECT_EQ(PA_GetLastError(), 0) << "the error of the main call";
    // The fault is lifted here so that the frees that follow work again.
    host.SetFault(nullptr);
    EXPECT_EQ(std::memcmp(tokens, u"ab", 4), 0);
    PA_Unistring empty = host.NewUnistring(u"");
    EXPECT_EQ(PA_Tokenize(&empty, tokens), 0);
    EXPECT_EQ(PA_GetLastError(), 1) << "the host's error";

    PA_Unistring text = PA_Detokenize(tokens, 4);
    EXPECT_EQ(vemo::testhost::TestHost::Text(text), u"ab");
    PA_DisposeUnistring(&text);

    host.ClearCalls();
    PA_ExecuteTokens(nullptr, 0);
    EXPECT_EQ(host.Selectors(), std::vector<int32_t>{-83}) << "a null handle, nothing freed";
    EXPECT_EQ(+host.Calls()[0].in.handle, nullptr);
    const PA_Variable v = PA_ExecuteTokensAsFunction(tokens, 4);
    EXPECT_EQ(+v.kind, 9);
    // The answer equals the number of bytes that were passed.
    EXPECT_EQ(+v.value.longint, 4);

    // Bytes change places in pairs within the caller's buffer: ab becomes ba and cd becomes dc.
    char swapped[4] = {'a', 'b', 'c', 'd'};
    PA_ByteSwapTokens(swapped, 4);
    EXPECT_EQ(std::string(swapped, 4), "badc");
    PA_DisposeUnistring(&code);
    PA_DisposeUnistring(&empty);
}

// The host may answer a swapped handle longer than the caller's tokens:
// only the caller's length is written back.
TEST_F(HostTest, SwappedTokensNeverPassTheCallersBuffer)
{
    // The answer frees the handle it was given and leaves another one in param1. The layer
    // therefore has to take the handle from the block again after the call, both to copy from it
    // and to free it.
    host.SetAnswer(-162, [this](HostCallBlock& b) {
        PA_Handle h = reinterpret_cast<PA_Handle>(b.param1);
        PA_DisposeHandle(h);
        b.param1 = reinterpret_cast<int64_t>(host.NewHandle("0123456789"));
    });
    char buffer[8] = {'a', 'b', 'c', 'd', 'X', 'X', 'X', 'X'};
    PA_ByteSwapTokens(buffer, 4);
    // Four of the ten bytes are written back, and the X after them must remain.
    EXPECT_EQ(std::string(buffer, 8), "0123XXXX");
    // The first handle was freed by the answer, so a count of 0 means that the layer freed the
    // replacement.
    EXPECT_EQ(host.LiveHandles(), 0u);
}

TEST_F(HostTest, MethodByIdPassesItsRecordsInAHandle)
{
    PA_Handle seen = nullptr;
    std::string bytes;
    host.SetAnswer(-118, [&](HostCallBlock& b) {
        seen = static_cast<PA_Handle>(b.handle);
        // The bytes are copied during the call, since the handle no longer exists after it.
        bytes = host.HandleBytes(seen);
        PA_Variable answer = Record(9);
        // The sum ties the result to both inputs: method 40 with a count of 2 gives 42.
        answer.value.longint = int32_t(b.param1 + b.param2);
        // The host returns its result by writing over the first record in the handle.
        std::memcpy(*seen, &answer, sizeof answer);
    });
    PA_Variable params[2] = {Record(9), Record(1)};
    params[0].value.longint = 5;
    const PA_Variable v = PA_ExecuteMethodByID(40, params, 2);
    // A record takes 260 bytes, so the result and two parameters make 3 * 260 = 780 and start at
    // 0, 260 and 520.
    EXPECT_EQ(bytes.size(), 780u);
    EXPECT_EQ(uint8_t(bytes[0]), 5) << "the result record first, kind 5";
    EXPECT_EQ(uint8_t(bytes[260]), 9);
    EXPECT_EQ(uint8_t(bytes[520]), 1);
    EXPECT_EQ(+v.kind, 9);
    EXPECT_EQ(+v.value.longint, 42);
    EXPECT_FALSE(host.IsHandle(seen));
    PA_ExecuteMethodByID(40, nullptr, 0);
    EXPECT_EQ(bytes.size(), 260u) << "count 0: only the result record";

    // The host fails and also takes the handle out of the block, so there is no record to read a
    // result from and the answer must be undefined.
    host.SetAnswer(-118, [](HostCallBlock& b) {
        b.error = 6;
        b.handle = nullptr;
    });
    EXPECT_EQ(+PA_ExecuteMethodByID(40, nullptr, 0).kind, 5);
    EXPECT_EQ(PA_GetLastError(), 6);
    // Now the creation of the handle fails, and the method must not be called without it; the
    // calls are cleared so that the count covers this attempt alone.
    host.SetFault([](int32_t selector, const HostCallBlock& b) -> int16_t {
        return selector == -434 && b.param1 == 1 ? -108 : 0;
    });
    host.ClearCalls();
    EXPECT_EQ(+PA_ExecuteMethodByID(40, nullptr, 0).kind, 5);
    EXPECT_EQ(host.CountOf(-118), 0u);
}

}  // namespace
