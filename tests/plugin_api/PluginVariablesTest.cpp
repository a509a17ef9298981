// Variable records, command parameters and results.
#include <cstring>

#include "tests/plugin_api/PluginMainProbe.h"

using vemo::testhost::Record;
using vemo::testhost::TestHost;

namespace {

// Views a record as raw bytes, for checks on its exact layout.
const unsigned char* Bytes(const void* p)
{
    return static_cast<const unsigned char*>(p);
}

// A new array has count 0 but already holds element 0, so its handle is not empty: 20 bytes for
// one text element and 2 zero bytes for booleans.
TEST_F(HostTest, CreatedArraysHoldOneEmptyElement)
{
    PA_Variable texts = PA_CreateVariable(eVK_ArrayText);
    EXPECT_EQ(+texts.kind, eVK_ArrayText);
    EXPECT_EQ(+texts.value.array.count, 0);
    EXPECT_EQ(+texts.value.array.current, 0);
    ASSERT_TRUE(host.IsHandle(texts.value.array.elements));
    EXPECT_EQ(host.HandleBytes(texts.value.array.elements).size(), 20u);
    PA_Unistring first = PA_GetStringInArray(texts, 0);
    EXPECT_TRUE(host.IsUnistring(first.text));
    EXPECT_EQ(+first.length, 0);

    PA_Variable booleans = PA_CreateVariable(eVK_ArrayBoolean);
    EXPECT_EQ(host.HandleBytes(booleans.value.array.elements), std::string(2, '\0'));

    // Clearing a text array has to free the text in element 0 as well as the handle that holds the
    // elements.
    PA_ClearVariable(&texts);
    PA_ClearVariable(&booleans);
    EXPECT_EQ(host.LiveHandles(), 0u);
    EXPECT_EQ(host.LiveUnistrings(), 0u);
    EXPECT_EQ(+host.fBadReleases, 0);
}

TEST_F(HostTest, KindsWithoutValueMakeNoHostCall)
{
    // 255 is the largest kind that fits the record's one-byte field.
    for (int32_t kind : {5, 13, 20, 23, 42, 255}) {
        PA_Variable v = PA_CreateVariable(kind);
        EXPECT_EQ(+v.kind, uint8_t(kind));
        EXPECT_EQ(+v.marker, 0);
    }
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(HostTest, CreatedValuesAreEmpty)
{
    PA_Variable text = PA_CreateVariable(eVK_Text);
    EXPECT_TRUE(host.IsUnistring(text.value.text.text));
    PA_Variable picture = PA_CreateVariable(eVK_Picture);
    EXPECT_EQ(host.References(picture.value.picture), 1);
    PA_Variable blob = PA_CreateVariable(eVK_Blob);
    // An empty blob has size 0 but still owns a real handle, which clearing must release.
    EXPECT_EQ(+blob.value.blob.size, 0);
    EXPECT_TRUE(host.IsHandle(blob.value.blob.handle));
    PA_Variable objects = PA_CreateVariable(eVK_ArrayObject);
    EXPECT_EQ(host.LiveObjects(), 1u) << "element 0 of an object array is a new object";
    for (PA_Variable* v : {&text, &picture, &blob, &objects})
        PA_ClearVariable(v);
    // The counts are unsigned, so the sum is 0 only when each of them is 0.
    EXPECT_EQ(host.LiveHandles() + host.LiveUnistrings() + host.LivePictures() + host.LiveObjects(), 0u);
    EXPECT_EQ(+host.fBadReleases, 0);
}

TEST(Variables, KindsAsReported)
{
    const struct {
        uint8_t kind;
        int32_t reported;
        // True comes back as 0xFF and not 1, so callers should test for non-zero. The raw kind
        // decides: 18 is reported as 34 but is no array, while a raw 34 is one.
        char isArray;
    } rows[] = {
        {24, 33, 0},  {0, 33, 0},           {2, 33, 0},           {21, 34, 0}, {18, 34, 0},
        {255, -1, 0}, {13, 13, char(0xFF)}, {34, 34, char(0xFF)}, {9, 9, 0},
    };
    for (const auto& row : rows) {
        PA_Variable v = Record(row.kind);
        EXPECT_EQ(PA_GetVariableKind(v), row.reported) << "kind " << int(row.kind);
        EXPECT_EQ(PA_IsArrayVariable(&v), row.isArray) << "kind " << int(row.kind);
    }
    EXPECT_EQ(PA_IsArrayVariable(nullptr), 0);
}

TEST(Variables, TypedReadersAnswerZeroForAnotherKind)
{
    PA_Variable v = Record(5);
    PA_SetLongintVariable(&v, 42);
    EXPECT_EQ(PA_GetLongintVariable(v), 42);
    EXPECT_EQ(PA_GetTimeVariable(v), 0);
    EXPECT_EQ(PA_GetRealVariable(v), +0.0);
    EXPECT_EQ(PA_GetBooleanVariable(v), 0);
    EXPECT_EQ(PA_GetObjectVariable(v), nullptr);
    // Three sevens add up to 21, so a write of zeros or of the longint's value into these
    // variables changes the sum.
    int16_t a = 7, b = 7, c = 7;
    PA_GetDateVariable(v, &a, &b, &c);
    EXPECT_EQ(a + b + c, 21) << "a date reader on a longint writes nothing";

    // A setter changes the record's kind along with its value, so one record can go through
    // several types here. The null argument on the next line skips that part of the date.
    PA_SetDateVariable(&v, 1, 2, 3);
    PA_GetDateVariable(v, &a, nullptr, &c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 3);
    PA_SetRealVariable(&v, 2.5);
    EXPECT_EQ(PA_GetRealVariable(v), +2.5);
    PA_SetTimeVariable(&v, 3600);
    EXPECT_EQ(PA_GetTimeVariable(v), 3600);
    PA_SetBooleanVariable(&v, 1);
    EXPECT_EQ(PA_GetBooleanVariable(v), 1);
}

TEST(Variables, OperatorsAndFieldReferences)
{
    PA_Variable v = Record(9);
    // A marker value in the code byte shows that an unknown operator still sets kind and marker
    // but writes no code.
    v.value.raw[0] = 0x77;
    PA_SetOperationVariable(&v, '+');
    EXPECT_EQ(+v.kind, 0);
    EXPECT_EQ(+v.marker, 1);
    EXPECT_EQ(+v.value.raw[0], 0x77) << "an unknown operator leaves the code byte";
    PA_SetOperationVariable(&v, '*');
    EXPECT_EQ(+v.value.raw[0], 3);
    PA_SetOperationVariable(&v, '>');
    EXPECT_EQ(+v.value.raw[0], 5);

    PA_SetTableFieldVariable(&v, 2, 7);
    // The field number comes before the table number in memory, although the call takes the table
    // first.
    const unsigned char expected[] = {3, 1, 7, 0, 2, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&v, expected, sizeof expected), 0);

    PA_PointerRecord variablePointer{};
    variablePointer.kind = 1;
    variablePointer.byte1 = 0x42;
    // Bytes 2 to 37 get the distinct values 1 to 36, so a copy that is shifted or too short would
    // be noticed.
    for (int i = 0; i < 36; ++i)
        reinterpret_cast<unsigned char*>(&variablePointer)[2 + i] = uint8_t(i + 1);
    int32_t last = 0x01020304;
    // Offset 38 is not a multiple of four, so the integer is copied bytewise and not stored
    // through an int pointer.
    std::memcpy(reinterpret_cast<unsigned char*>(&variablePointer) + 38, &last, 4);
    PA_SetVariableOrFieldReference(&v, &variablePointer);
    EXPECT_EQ(+v.kind, 9);
    EXPECT_EQ(+v.marker, 1);
    EXPECT_EQ(std::memcmp(Bytes(&v) + 2, Bytes(&variablePointer) + 2, 36), 0);
    // The marker takes byte 1 in the variable record, so the pointer's own byte 1 moves to offset
    // 38. The integer that stood there goes to reference.value.
    EXPECT_EQ(Bytes(&v)[38], 0x42);
    EXPECT_EQ(+v.value.reference.value, last);

    // Zero initialization leaves kind at 0, which selects the field form: the result matches what
    // PA_SetTableFieldVariable would build from table 6 and field 4.
    PA_PointerRecord fieldPointer{};
    fieldPointer.field = 4;
    fieldPointer.table = 6;
    PA_SetVariableOrFieldReference(&v, &fieldPointer);
    const unsigned char field[] = {3, 1, 4, 0, 6, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&v, field, sizeof field), 0);
}

// A command call as the host makes it: one value per parameter.
struct Command {
    int16_t shortValue = 0;
    int32_t longValue = 0;
    double real = 0;
    PA_Unistring text{};
    PA_Picture picture = nullptr;
    PA_Handle blob = nullptr;
    int16_t date[3] = {0, 0, 0};
    PA_Variable variable = Record(5);
    // Parameter numbers start at 1, so parameter 5 is params[4], the picture. The array points at
    // this object's own members, so a copied Command would still refer to the original.
    void* params[8] = {&shortValue, &longValue, &real, &text, &picture, &blob, date, &variable};
    int64_t resultSlot = 0;
    PluginBlock block{params, &resultSlot, nullptr};
};

TEST_F(HostTest, ParametersAreReadAndWrittenInPlace)
{
    Command c;
    PA_SetShortParameter(&c.block, 1, -2);
    // 70000 doesn't fit in 16 bits, so the value survives only if the whole long is written and
    // read.
    PA_SetLongParameter(&c.block, 2, 70000);
    PA_SetDoubleParameter(&c.block, 3, 1.25);
    PA_SetDateParameter(&c.block, 7, 2024, 12, 31);
    EXPECT_EQ(PA_GetShortParameter(&c.block, 1), -2);
    EXPECT_EQ(PA_GetLongParameter(&c.block, 2), 70000);
    EXPECT_EQ(PA_GetTimeParameter(&c.block, 2), 70000);
    EXPECT_EQ(PA_GetDoubleParameter(&c.block, 3), +1.25);
    // The call returns the address of the parameter's own text record, so changes made through it
    // reach the caller.
    EXPECT_EQ(PA_GetStringParameter(&c.block, 4), +&c.text);
    int16_t a = 0, b = 0, d = 0;
    PA_GetDateParameter(&c.block, 7, &a, &b, &d);
    EXPECT_EQ(a, 2024);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(d, 31);
    EXPECT_EQ(+c.date[2], 31);
    EXPECT_EQ(PA_GetShortParameter(&c.block, 0), 0) << "index 0 reaches no parameter";
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(HostTest, BlobParameters)
{
    Command c;
    EXPECT_EQ(PA_GetBlobParameter(&c.block, 6, nullptr), 0);
    EXPECT_TRUE(host.Calls().empty()) << "a null blob handle makes no call";
    // The parameter holds no handle yet, so the call has to create one and store it in c.blob.
    PA_SetBlobParameter(&c.block, 6, "bytes", 5);
    ASSERT_TRUE(host.IsHandle(c.blob));
    // The call copies bytes and returns their count; the zeros after the fifth byte end the string
    // for EXPECT_STREQ.
    char out[8] = {};
    EXPECT_EQ(PA_GetBlobParameter(&c.block, 6, out), 5);
    EXPECT_STREQ(out, "bytes");
    EXPECT_EQ(PA_GetBlobHandleParameter(&c.block, 6), +c.blob);
    PA_SetBlobHandleParameter(&c.block, 6, nullptr);
    EXPECT_EQ(+c.blob, nullptr);
}

TEST_F(HostTest, PictureParameterDisposesTheOldPicture)
{
    Command c;
    PA_Picture first = host.NewPicture("one");
    PA_SetPictureParameter(&c.block, 5, first);
    EXPECT_TRUE(host.Calls().empty()) << "no old picture, no call";
    PA_Picture second = host.NewPicture("two");
    // Only now is there an old picture to give up. Its sole reference goes with the one -620 call,
    // and the new pointer takes its place.
    PA_SetPictureParameter(&c.block, 5, second);
    EXPECT_EQ(host.CountOf(-620), 1u);
    EXPECT_EQ(host.References(first), 0);
    EXPECT_EQ(PA_GetPictureParameter(&c.block, 5), second);
}

TEST_F(HostTest, VariableParameterCopiesByKindAndClearsOnlyWhenAsked)
{
    Command c;
    PA_ObjectRef old = host.NewObject();
    c.variable = Record(eVK_Object);
    c.variable.value.object = old;
    PA_ObjectRef fresh = host.NewObject();
    PA_Variable v = Record(5);
    PA_SetObjectVariable(&v, fresh);
    // The record is copied with its pointer, so the parameter now refers to the very object that v
    // holds. With clearOld 0 the old object is left to whoever else holds it.
    PA_SetVariableParameter(&c.block, 8, v, 0);
    EXPECT_EQ(+c.variable.value.object, fresh);
    EXPECT_EQ(host.References(old), 1) << "clearOld false leaves the old value";
    EXPECT_EQ(host.CountOf(-410), 0u);

    PA_Variable text = Record(5);
    PA_Unistring u = host.NewUnistring(u"new");
    PA_SetStringVariable(&text, &u);
    PA_SetVariableParameter(&c.block, 8, text, 1);
    EXPECT_EQ(host.CountOf(-410), 1u);
    EXPECT_EQ(host.References(fresh), 0) << "clearOld frees the old value";
    EXPECT_EQ(TestHost::Text(PA_GetVariableParameter(&c.block, 8).value.text), u"new");
}

TEST_F(HostTest, Results)
{
    Command c;
    std::memset(&c.resultSlot, 0, 8);
    // The slot starts at zero, so a write of only the low four bytes would read back as 4294967295
    // instead of -1.
    PA_ReturnLong(&c.block, -1);
    EXPECT_EQ(+c.resultSlot, -1) << "all eight bytes";
    PA_ReturnShort(&c.block, -3);
    EXPECT_EQ(+c.resultSlot, -3);
    PA_Picture p = host.NewPicture("p");
    PA_ReturnPicture(&c.block, p);
    EXPECT_EQ(+c.resultSlot, reinterpret_cast<int64_t>(p));

    double real = 0;
    // For doubles, dates and texts the slot holds the address of the result, and the layer writes
    // through it. Longs, shorts, pictures and blobs are stored in the slot itself.
    c.resultSlot = reinterpret_cast<int64_t>(&real);
    PA_ReturnDouble(&c.block, 6.5);
    EXPECT_EQ(real, +6.5);
    int16_t date[3] = {};
    c.resultSlot = reinterpret_cast<int64_t>(date);
    PA_ReturnDate(&c.block, 1, 2, 3);
    EXPECT_EQ(date[1], 2);
    PA_Unistring text = host.NewUnistring(u"old");
    c.resultSlot = reinterpret_cast<int64_t>(&text);
    PA_ReturnString(&c.block, u"answer");
    EXPECT_EQ(TestHost::Text(text), u"answer");
    EXPECT_EQ(host.LiveUnistrings(), 1u) << "the host replaced the old text";

    // The slot is set back to 0 because it still holds the text's address, while a blob result
    // puts a handle there.
    c.resultSlot = 0;
    PA_ReturnBlob(&c.block, "xy", 2);
    EXPECT_EQ(host.HandleBytes(reinterpret_cast<PA_Handle>(c.resultSlot)), "xy");
}

TEST_F(HostTest, BlobsAndTextsOfRecords)
{
    PA_Variable v = Record(5);
    PA_SetBlobVariable(&v, "abc", 3);
    EXPECT_EQ(+v.value.blob.size, 3);
    char out[4] = {};
    EXPECT_EQ(PA_GetBlobVariable(v, out), 3);
    EXPECT_STREQ(out, "abc");
    PA_Handle h = host.NewHandle("12345");
    PA_SetBlobHandleVariable(&v, h);
    // The caller passes no size: 5 is taken from the handle.
    EXPECT_EQ(+v.value.blob.size, 5);
    EXPECT_EQ(PA_GetBlobHandleVariable(v), h);
    PA_SetBlobVariable(&v, nullptr, 0);
    // Drops the calls made while setting up, so the check below covers only the read of an empty
    // blob.
    host.ClearCalls();
    EXPECT_EQ(PA_GetBlobVariable(v, out), 0);
    EXPECT_TRUE(host.Calls().empty());

    PA_Variable text = PA_CreateVariable(eVK_Text);
    PA_SetUnistring(&text.value.text, u"shared");
    PA_Unistring read = PA_GetStringVariable(text);
    // The reader makes no copy, so disposing of the returned text would also take it away from the
    // record.
    EXPECT_EQ(+read.text, +text.value.text.text) << "the text is shared with the record";
    const HostCallBlock& in = host.Last(-615)->in;
    EXPECT_EQ(+in.unistring.text, nullptr);
}

TEST_F(HostTest, PointerParameterDependsOnTheCompiledFlag)
{
    int32_t target = 5;
    void* behind = &target;
    PA_Variable pointer = Record(eVK_Pointer);
    // The value points at behind, which in turn points at target, so the two possible answers are
    // different addresses.
    pointer.value.pointer = &behind;
    void* params[1] = {&pointer};
    PluginBlock block{params, nullptr, nullptr};
    EXPECT_EQ(PA_GetPointerParameter(&block, 1), &pointer);
    // With bit 23 set, the call reads the pointer stored at value.pointer and returns &target;
    // without it, it returns the address of the parameter record.
    host.fFlags = int64_t(1) << 23;
    EXPECT_EQ(PA_GetPointerParameter(&block, 1), &target);
    // The flag is still set, so the null answer comes from the kind alone.
    pointer.kind = eVK_Longint;
    EXPECT_EQ(PA_GetPointerParameter(&block, 1), nullptr);
}

TEST_F(HostTest, PointerValues)
{
    // Plants error 9 first, so the 0 expected after PA_GetPointerValue(nullptr) shows that the
    // call resets the last error. Writing through a null pointer does report one, 4012.
    host.SetAnswer(-136, [](HostCallBlock& b) { b.error = 9; });
    PA_QuitOstra();
    PA_Variable none = PA_GetPointerValue(nullptr);
    EXPECT_EQ(+none.kind, eVK_Undefined);
    EXPECT_EQ(PA_GetLastError(), 0);
    PA_SetPointerValue(nullptr, none);
    EXPECT_EQ(PA_GetLastError(), 4012);

    PA_PointerRecord p{};
    p.kind = 1;
    // The host finds the result record in handle and the pointer record in param1. The factor is 1
    // only if param1 is set, so 77 proves that both arrived.
    host.SetAnswer(-585, [](HostCallBlock& b) {
        auto* v = static_cast<PA_Variable*>(b.handle);
        PA_SetLongintVariable(v, int32_t(b.param1 != 0) * 77);
    });
    EXPECT_EQ(PA_GetLongintVariable(PA_GetPointerValue(&p)), 77);
    PA_SetPointerValue(&p, none);
    EXPECT_EQ(+(host.Last(-586)->in.param1), reinterpret_cast<int64_t>(&p));
}

}  // namespace
