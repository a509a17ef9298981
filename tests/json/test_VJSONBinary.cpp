#include "toolbox/json/VJSONBinaryImporter.h"
#include "toolbox/json/VJSONBinaryWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/json/JSONTestText.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONObjectFactory.h"
#include "toolbox/values/VCompareOptions.h"
#include "toolbox/values/VTime.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {
namespace {

constexpr VError kNoStack = MakeVError(kSIGNATURE_VEMO, 108);

// Bytes of the form, built field by field in native order.
struct Bytes {
    std::vector<uint8> data;

    template <class T>
    Bytes& Put(T value)
    {
        const auto* p = reinterpret_cast<const uint8*>(&value);
        data.insert(data.end(), p, p + sizeof(T));
        return *this;
    }
    Bytes& Tag(uint8 tag) { return Put(tag); }
    Bytes& I16(int16 value) { return Put(value); }
    Bytes& I32(int32 value) { return Put(value); }
    Bytes& U32(uint32 value) { return Put(value); }
    Bytes& I64(int64 value) { return Put(value); }
    Bytes& Units(const char16_t* text)
    {
        for (const char16_t* c = text; *c != 0; ++c)
            Put(static_cast<UniChar>(*c));
        return *this;
    }
    // A member name with its int16 length.
    Bytes& Name(const char16_t* text)
    {
        I16(static_cast<int16>(std::char_traits<char16_t>::length(text)));
        return Units(text);
    }
    // A string or reference text with its int32 length.
    Bytes& Text(uint8 tag, const char16_t* text)
    {
        Tag(tag).I32(static_cast<int32>(std::char_traits<char16_t>::length(text)));
        return Units(text);
    }
};

std::vector<uint8> Write(const VJSONValue& value, VError* error = nullptr)
{
    VJSONBinaryWriter writer(0);
    VJSONBinaryWriter::Buffer buffer;
    const VError result = writer.StreamValue(value, buffer);
    if (error != nullptr)
        *error = result;
    const auto* p = static_cast<const uint8*>(buffer.GetDataPtr());
    return std::vector<uint8>(p, p + buffer.GetDataSize());
}

VError Read(const std::vector<uint8>& bytes, VJSONValue& out)
{
    VJSONBinaryImporter importer(bytes.data(), bytes.size());
    return importer.GetValue(out);
}

VJSONValue Parse(const char* text)
{
    VJSONValue value;
    EXPECT_EQ(VJSONImporter::ParseString(VString(text), value, 0x3), VE_OK) << text;
    return value;
}

TEST(VJSONBinary, ObjectWithinItself)
{
    VJSONValue object(JSON_object);
    object.SetProperty(VString("self"), object);
    const std::vector<uint8> expected =
        Bytes().Tag(5).Name(u"self").Text(0xFF, u"#").I16(-1).data;
    EXPECT_EQ(Write(object), expected);

    VJSONValue read;
    ASSERT_EQ(Read(expected, read), VE_OK);
    ASSERT_TRUE(read.IsObject());
    EXPECT_EQ(read.GetProperty(VString("self")).GetObject(), read.GetObject());
    read.GetObject()->ClearInternalProperties();
    object.GetObject()->ClearInternalProperties();
}

TEST(VJSONBinary, SharedContainersBecomeReferences)
{
    // The same object twice in an array, and one under a name that needs
    // escaping in a pointer.
    VJSONValue shared = Parse("{\"k\":1}");
    VJSONValue array(JSON_array);
    array.GetArray()->Push(shared);
    array.GetArray()->Push(shared);
    EXPECT_EQ(Write(array), Bytes()
                                .Tag(6)
                                .I32(2)
                                .Tag(5)
                                .Name(u"k")
                                .Tag(4)
                                .Put(1.0)
                                .I16(-1)
                                .Text(0xFF, u"#/0")
                                .data);

    VJSONValue named(JSON_object);
    named.SetProperty(VString("a/b~c"), shared);
    named.SetProperty(VString("again"), shared);
    const std::vector<uint8> bytes = Write(named);
    const std::vector<uint8> reference = Bytes().Text(0xFF, u"#/a~1b~0c").data;
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), reference.begin(), reference.end()), bytes.end());

    const struct {
        const char* what;
        VJSONValue value;
        const char* first;
        const char* second;
    } rows[] = {
        {"array", array, "0", "1"},
        {"escaped name", named, "a/b~c", "again"},
        // A '%' in a name must not be read back as an escape of the
        // reference text.
        {"percent in name", Parse("{\"x%41\":{\"v\":1},\"y\":null}"), "x%41", "y"},
    };
    for (const auto& row : rows) {
        VJSONValue value = row.value;
        if (value.IsObject() && !value.GetProperty(VString(row.second)).IsObject())
            value.SetProperty(VString(row.second), value.GetProperty(VString(row.first)));
        VJSONValue read;
        ASSERT_EQ(Read(Write(value), read), VE_OK) << row.what;
        VJSONValue first;
        VJSONValue second;
        if (read.IsArray()) {
            first = read.GetArray()->GetAt(0);
            second = read.GetArray()->GetAt(1);
        } else {
            first = read.GetProperty(VString(row.first));
            second = read.GetProperty(VString(row.second));
        }
        EXPECT_TRUE(first.IsObject()) << row.what;
        EXPECT_EQ(first.GetObject(), second.GetObject()) << row.what;
    }
}

TEST(VJSONBinary, RoundTripsOfEveryKind)
{
    VJSONValue date;
    date.SetDate(2024, 2, 29);
    VJSONValue nested = Parse("{\"a\":[1,-0.5,1e308,\"\",\"\\u00e9\\ud83d\\ude00\",true,false,null,{}],\"b\":{\"c\":[]}}");
    const struct {
        const char* what;
        VJSONValue value;
    } rows[] = {
        {"null", VJSONValue(JSON_null)},     {"false", VJSONValue(JSON_false)},
        {"true", VJSONValue(JSON_true)},     {"undefined", VJSONValue()},
        {"number", VJSONValue(-1234.5)},     {"empty string", VJSONValue(VString(""))},
        {"string", VJSONValue(VString("a\"b"))},
        {"date", date},                      {"empty object", VJSONValue(JSON_object)},
        {"empty array", VJSONValue(JSON_array)}, {"nested", nested},
    };
    for (const auto& row : rows) {
        VError error = VE_OK;
        const std::vector<uint8> bytes = Write(row.value, &error);
        ASSERT_EQ(error, VE_OK) << row.what;
        VJSONValue read;
        ASSERT_EQ(Read(bytes, read), VE_OK) << row.what;
        EXPECT_EQ(read.GetType(), row.value.GetType()) << row.what;
        EXPECT_TRUE(read.DeepEqualTo(row.value, VCompareOptions())) << row.what << ": " << test::JSONText(read);
        EXPECT_EQ(Write(read), bytes) << row.what;
    }
    // A date travels as milliseconds from the epoch of the toolbox calendar.
    VTime time;
    date.GetTime(time);
    EXPECT_EQ(Write(date), Bytes().Tag(8).I64(time.GetMilliseconds()).data);
    // A date outside the calendar's reach is written as null, as it would
    // read back.
    VJSONValue far;
    far.SetDate(-2716, 4, 15);
    EXPECT_EQ(Write(far), Bytes().Tag(0).data);
}

TEST(VJSONBinary, ReadOnlyForms)
{
    const struct {
        const char* what;
        std::vector<uint8> bytes;
        const char* text;  // JSONText of what is read
    } rows[] = {
        {"unknown kind skipped by its size",
         Bytes().Tag(6).I32(2).Tag(0x20).U32(6).Tag(1).Tag(2).Tag(2).data, "[undefined,true]"},
        {"undefined object", Bytes().Tag(6).I32(2).Tag(5).I16(-2).Tag(2).data, "[undefined,true]"},
        {"undefined array", Bytes().Tag(6).I32(2).Tag(6).I32(-2).Tag(2).data, "[undefined,true]"},
        {"unknown mark at a member position", Bytes().Tag(5).I16(-7).Name(u"a").Tag(2).I16(-1).data,
         "{\"a\":true}"},
        {"class payload",
         Bytes()
             .Tag(6)
             .I32(2)
             .Tag(5)
             .Name(u"age")
             .Tag(4)
             .Put(7.0)
             .I16(-3)
             .U32(0x2A2A2A2A)
             .I64(26)
             .Name(u"store")
             .Name(u"Person")
             .Tag(2)
             .data,
         "[{\"age\":7},true]"},
        {"class payload with bad counts", Bytes().Tag(5).I16(-3).U32(0x2A2A2A2A).I64(4).I16(-5).I16(99).data, "{}"},
        {"signature without creator", Bytes().Tag(5).I16(-3).U32(0x51515151).I64(2).Tag(1).Tag(1).data, "{}"},
        {"reference at the root", Bytes().Text(0xFF, u"#").data, "undefined"},
    };
    for (const auto& row : rows) {
        VJSONValue read;
        EXPECT_EQ(Read(row.bytes, read), VE_OK) << row.what;
        EXPECT_EQ(test::JSONText(read), row.text) << row.what;
    }
    // The tag 0x20 alone, with its size of 6 and two more bytes.
    VJSONValue read(JSON_true);
    EXPECT_EQ(Read(Bytes().Tag(0x20).U32(6).Tag(1).Tag(1).data, read), VE_OK);
    EXPECT_TRUE(read.IsUndefined());
    // No data at all.
    VJSONBinaryImporter none(nullptr, 12);
    EXPECT_EQ(none.GetValue(read), VE_OK);
    EXPECT_TRUE(read.IsUndefined());
}

struct PayloadSeen {
    uint32 signature = 0;
    std::vector<uint8> payload;
    int calls = 0;
};
PayloadSeen gSeen;

IJSONObject* RecordPayload(VJSONObject* /*object*/, uint32 signature, const void* payload, size_t length,
                           VRefPtr<VJSONObject>& /*classObject*/, VError* error)
{
    ++gSeen.calls;
    gSeen.signature = signature;
    const auto* p = static_cast<const uint8*>(payload);
    gSeen.payload.assign(p, p + length);
    if (length == 1 && error != nullptr) {
        _ThrowError(VE_INVALID_PARAMETER);
        *error = VE_INVALID_PARAMETER;
    }
    return nullptr;
}

TEST(VJSONBinary, NativePayloadsGoToTheFactory)
{
    constexpr uint32 kBlob = 0x4A426C62;  // 'JBlb'
    VJSONObjectFactory* factory = VJSONObjectFactory::Get();
    factory->RegisterSignature(kBlob, RecordPayload);
    EXPECT_TRUE(factory->IsSignatureSupported(kBlob));
    gSeen = PayloadSeen();
    // A blob of 3 bytes with no own properties, then a value after it.
    const std::vector<uint8> bytes =
        Bytes().Tag(6).I32(2).Tag(5).I16(-3).U32(kBlob).I64(3).Tag(1).Tag(2).Tag(3).Tag(2).data;
    VJSONValue read;
    EXPECT_EQ(Read(bytes, read), VE_OK);
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.signature, kBlob);
    EXPECT_EQ(gSeen.payload, (std::vector<uint8>{1, 2, 3}));
    EXPECT_EQ(test::JSONText(read), "[{},true]");
    {
        // The creator's error is the reader's.
        StErrorContextInstaller errors(false, true);
        EXPECT_EQ(Read(Bytes().Tag(5).I16(-3).U32(kBlob).I64(1).Tag(9).data, read), VE_INVALID_PARAMETER);
    }
    factory->UnRegisterSignature(kBlob);
    EXPECT_FALSE(factory->IsSignatureSupported(kBlob));
    gSeen = PayloadSeen();
    EXPECT_EQ(Read(bytes, read), VE_OK);
    EXPECT_EQ(gSeen.calls, 0);
}

TEST(VJSONBinary, DamagedDataIsRefused)
{
    const struct {
        const char* what;
        std::vector<uint8> bytes;
    } rows[] = {
        {"empty", {}},
        {"string cut", Bytes().Tag(3).I32(3).Units(u"ab").data},
        {"negative string length", Bytes().Tag(3).I32(-1).data},
        {"huge string length", Bytes().Tag(3).I32(0x7FFFFFFF).data},
        {"number cut", Bytes().Tag(4).I32(0).data},
        {"date cut", Bytes().Tag(8).I16(0).data},
        {"array count past the end", Bytes().Tag(6).I32(5).Tag(0).Tag(0).data},
        {"negative array count", Bytes().Tag(6).I32(-3).data},
        {"huge array count", Bytes().Tag(6).I32(0x7FFFFFFF).data},
        // The inner array claims the bytes its sibling still needs.
        {"nested counts past the end", Bytes().Tag(6).I32(3).Tag(6).I32(2).Tag(0).Tag(0).data},
        {"object without end", Bytes().Tag(5).Name(u"a").Tag(0).data},
        {"name cut", Bytes().Tag(5).I16(4).Units(u"ab").data},
        {"payload past the end", Bytes().Tag(5).I16(-3).U32(1).I64(10).Tag(0).data},
        {"negative payload length", Bytes().Tag(5).I16(-3).U32(1).I64(-1).data},
        {"signature cut", Bytes().Tag(5).I16(-3).I16(0).data},
        {"unknown kind past the end", Bytes().Tag(0x30).U32(100).data},
        {"unknown kind with a size below its own", Bytes().Tag(0x30).U32(2).data},
        {"reference cut", Bytes().Tag(6).I32(1).Tag(0xFF).I32(4).Units(u"#").data},
    };
    for (const auto& row : rows) {
        StErrorContextInstaller errors(false, true);
        VJSONValue read;
        VJSONBinaryImporter importer(row.bytes.empty() ? reinterpret_cast<const uint8*>("") : row.bytes.data(),
                                     row.bytes.size());
        EXPECT_EQ(importer.GetValue(read), VE_STREAM_EOF) << row.what;
    }
}

TEST(VJSONBinary, DeepNestingFailsCleanly)
{
    Bytes deep;
    for (int i = 0; i < 100000; ++i)
        deep.Tag(6).I32(1);
    deep.Tag(0);
    {
        StErrorContextInstaller errors(false, true);
        VJSONValue read;
        EXPECT_EQ(Read(deep.data, read), kNoStack);
    }
    VJSONValue root(JSON_array);
    VJSONValue inner = root;
    for (int i = 0; i < VJSONBinaryWriter::kMaxDepth + 10; ++i) {
        VJSONValue next(JSON_object);
        if (inner.IsArray())
            inner.GetArray()->Push(next);
        else
            inner.SetProperty(VString("n"), next);
        inner = next;
    }
    StErrorContextInstaller errors(false, true);
    VError error = VE_OK;
    Write(root, &error);
    EXPECT_EQ(error, kNoStack);
}

TEST(VJSONBinary, NameTooLongForItsCount)
{
    VJSONValue object(JSON_object);
    VString name;
    for (int i = 0; i < 32768; ++i)
        name.AppendUniChar(u'n');
    object.SetProperty(name, VJSONValue(JSON_true));
    StErrorContextInstaller errors(false, true);
    VError error = VE_OK;
    Write(object, &error);
    EXPECT_EQ(error, VE_INVALID_PARAMETER);
}

TEST(VJSONBinary, TextFallBackThroughBase64)
{
    // A cycle cannot be written as text: the binary form goes in its place.
    VJSONValue object(JSON_object);
    object.SetProperty(VString("self"), object);
    VString text;
    {
        // The text writer's refusal does not reach the caller.
        StErrorContextInstaller errors(true, true);
        ASSERT_EQ(object.Stringify(text, 0x801), VE_OK);
        EXPECT_EQ(errors.GetLastError(), VE_OK);
    }
    const std::vector<uint8> golden = Bytes().Tag(5).Name(u"self").Text(0xFF, u"#").I16(-1).data;
    VString base64;
    base64.EncodeBase64(golden.data(), golden.size());
    EXPECT_EQ(to_string(text), "{\"__PRIVATE_BINARY_OBJECT\":\"" + to_string(base64) + "\"}");

    VJSONValue parsed;
    ASSERT_EQ(VJSONImporter::ParseString(text, parsed, 0), VE_OK);
    ASSERT_TRUE(parsed.IsObject());
    EXPECT_EQ(parsed.GetProperty(VString("self")).GetObject(), parsed.GetObject());
    parsed.GetObject()->ClearInternalProperties();

    // Inside an array too, and a container met twice.
    VJSONValue shared = Parse("{\"k\":2}");
    VJSONValue array(JSON_array);
    array.GetArray()->Push(shared);
    array.GetArray()->Push(shared);
    ASSERT_EQ(array.Stringify(text, 0x801), VE_OK);
    VString wrapped("[1,");
    wrapped.AppendString(text);
    wrapped.AppendCString("]");
    ASSERT_EQ(VJSONImporter::ParseString(wrapped, parsed, 0x3), VE_OK);
    const VJSONValue inner = parsed.GetArray()->GetAt(1);
    ASSERT_TRUE(inner.IsArray());
    EXPECT_EQ(inner.GetArray()->GetAt(0).GetObject(), inner.GetArray()->GetAt(1).GetObject());

    // What text can carry stays text.
    ASSERT_EQ(shared.Stringify(text, 0x801), VE_OK);
    EXPECT_EQ(to_string(text), "{\"k\":2}");
    object.GetObject()->ClearInternalProperties();
}

TEST(VJSONBinary, ParserReadsTheWrapper)
{
    const struct {
        const char* what;
        const char* text;
        VError error;
        const char* read;
    } rows[] = {
        {"empty Base64", "{\"__PRIVATE_BINARY_OBJECT\":\"\"}", VE_OK, "undefined"},
        {"other properties dropped", "{\"x\":1,\"__PRIVATE_BINARY_OBJECT\":\"AQ==\"}", VE_OK, "false"},
        {"not a string", "{\"__PRIVATE_BINARY_OBJECT\":1}", VE_OK, "{\"__PRIVATE_BINARY_OBJECT\":1}"},
        {"damaged bytes", "{\"__PRIVATE_BINARY_OBJECT\":\"Aw==\"}", VE_STREAM_EOF, nullptr},
    };
    for (const auto& row : rows) {
        StErrorContextInstaller errors(false, true);
        VJSONValue value;
        EXPECT_EQ(VJSONImporter::ParseString(VString(row.text), value, 0), row.error) << row.what;
        if (row.read != nullptr) {
            EXPECT_EQ(test::JSONText(value), row.read) << row.what;
        }
    }
}

TEST(VJSONBinary, BagReadsTheWrapper)
{
    VJSONValue inner = Parse("{\"name\":\"n\",\"count\":3}");
    VJSONBinaryWriter writer(0);
    VJSONBinaryWriter::Buffer buffer;
    ASSERT_EQ(writer.StreamValue(inner, buffer), VE_OK);
    VString base64;
    base64.EncodeBase64(buffer.GetDataPtr(), static_cast<size_t>(buffer.GetDataSize()));
    VString text("{\"__PRIVATE_BINARY_OBJECT\":\"");
    text.AppendString(base64);
    text.AppendCString("\"}");
    VRefPtr<VValueBag> bag(new VValueBag());
    VJSONImporter importer(text, 0);
    ASSERT_EQ(importer.JSONObjectToBag(*bag), VE_OK);
    VString name;
    EXPECT_TRUE(bag->GetString("name", name));
    EXPECT_EQ(to_string(name), "n");
    int32 count = 0;
    EXPECT_TRUE(bag->GetLong("count", count));
    EXPECT_EQ(count, 3);
}

}  // namespace
}  // namespace vemo
