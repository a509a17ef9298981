/*
 * Holds the binary form of JSON values to its exact bytes in both directions. Write sends a value
 * through VJSONBinaryWriter, Read hands bytes to VJSONBinaryImporter, and Bytes composes by hand
 * what is expected or to be read. A value starts with a tag byte; a container met again becomes a
 * reference text, and a native part or a class closes its object with a signature, a length and a
 * payload. Later tests go through JSON text, which carries the bytes as Base64. The object factory
 * is shared between tests, so a changed registration must be put back.
 */
#include "toolbox/json/VJSONBinaryImporter.h"
#include "toolbox/json/VJSONBinaryWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/json/JSONClassFixture.h"
#include "tests/json/JSONTestText.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONBlob.h"
#include "toolbox/json/VJSONClass.h"
#include "toolbox/json/VJSONClassStore.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONObjectFactory.h"
#include "toolbox/json/VJSONUser.h"
#include "toolbox/json/VJSONVector.h"
#include "toolbox/json/VVectorData.h"
#include "toolbox/values/VCompareOptions.h"
#include "toolbox/values/VTime.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {
namespace {

// Expected from the reader as well as the writer when containers are nested too deep.
constexpr VError kNoStack = MakeVError(kSIGNATURE_VEMO, 108);

// Bytes of the form, built field by field in native order.
struct Bytes {
    std::vector<uint8> data;

    template <class T>
    Bytes& Put(T value)
    {
        // Copies the value as it lies in memory, so the type decides the width: a bare Put(1)
        // would add a whole int. The typed calls below exist to fix that width, and T must be a
        // plain type without pointers.
        const auto* p = reinterpret_cast<const uint8*>(&value);
        data.insert(data.end(), p, p + sizeof(T));
        // Lets the calls form a chain. The chain ends in .data, which is copied out before the
        // temporary Bytes object is gone.
        return *this;
    }
    Bytes& Tag(uint8 tag) { return Put(tag); }
    Bytes& I16(int16 value) { return Put(value); }
    Bytes& I32(int32 value) { return Put(value); }
    Bytes& U32(uint32 value) { return Put(value); }
    Bytes& I64(int64 value) { return Put(value); }
    // Two bytes for each UTF-16 unit and no terminator; the length stands ahead of the text and is
    // added by Name and Text.
    Bytes& Units(const char16_t* text)
    {
        for (const char16_t* c = text; *c != 0; ++c)
            Put(static_cast<UniChar>(*c));
        return *this;
    }
    // A member name with its int16 length.
    Bytes& Name(const char16_t* text)
    {
        // The length counts units, not bytes: "self" gives 4 and then 8 bytes. Negative numbers in
        // this place are marks instead of lengths: -1 ends the object, -2 makes it undefined and
        // -3 announces a signature with its payload.
        I16(static_cast<int16>(std::char_traits<char16_t>::length(text)));
        return Units(text);
    }
    // A string or reference text with its int32 length.
    Bytes& Text(uint8 tag, const char16_t* text)
    {
        // Strings (tag 3) and references (tag 0xFF) share this layout, so the tag is left to the
        // caller.
        Tag(tag).I32(static_cast<int32>(std::char_traits<char16_t>::length(text)));
        return Units(text);
    }
};

// A failure is reported through error alone, so a test that expects one has to pass it; without it
// the returned bytes are all there is to judge by.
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

// Reads the one value at the start of the bytes and returns the reader's own status, which the
// tests compare directly.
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
    // Tag 5 opens the object, then each member follows as name and value. The value here is the
    // reference "#", which means the root, and -1 in the place of a name length ends the object.
    const std::vector<uint8> expected =
        Bytes().Tag(5).Name(u"self").Text(0xFF, u"#").I16(-1).data;
    EXPECT_EQ(Write(object), expected);

    VJSONValue read;
    ASSERT_EQ(Read(expected, read), VE_OK);
    ASSERT_TRUE(read.IsObject());
    EXPECT_EQ(read.GetProperty(VString("self")).GetObject(), read.GetObject());
    // Both objects hold a reference to themselves, so their counts would never reach zero;
    // removing the properties breaks the cycles.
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
    // The first occurrence is written in full: tag 5, the name "k", tag 4 with a double of 8
    // bytes, and the end mark. The second is just the path to the first, "#/0" for index 0 of the
    // root array.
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
    // In a JSON pointer "~" is spelled ~0 and "/" is spelled ~1, so "a/b~c" turns into "a~1b~0c".
    // A bare slash would be read as a step into a further container.
    const std::vector<uint8> reference = Bytes().Text(0xFF, u"#/a~1b~0c").data;
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), reference.begin(), reference.end()), bytes.end());

    // first and second name the two places of the shared object. They are used for objects; an
    // array is read at 0 and 1 whatever they say.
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
        // Parsed text cannot hold one object twice, so the percent row comes with null under "y"
        // and gets its second reference here. The other rows share their object already and pass
        // by.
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
        // Needed before the next check: two values that are no objects would both give a null
        // pointer and count as equal.
        EXPECT_TRUE(first.IsObject()) << row.what;
        EXPECT_EQ(first.GetObject(), second.GetObject()) << row.what;
    }
}

TEST(VJSONBinary, RoundTripsOfEveryKind)
{
    VJSONValue date;
    date.SetDate(2024, 2, 29);
    // Puts the awkward cases into one value: a number near the upper limit of a double, an empty
    // string, a character made of two UTF-16 units, and empty containers inside others.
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
        // Writing the value that was read must give the same bytes again, so the order of members
        // and the exact bits of numbers have survived too.
        EXPECT_EQ(Write(read), bytes) << row.what;
    }
    // A date travels as milliseconds from the epoch of the toolbox calendar.
    VTime time;
    // Takes the time from the date value itself, so the expected number rests on the same
    // conversion and not on a constant.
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
    // An unknown tag is followed by a size that counts its own 4 bytes: a size of 6 covers them
    // and 2 more, so the last Tag(2) is the next element, true. A mark of -2 in the place of the
    // first name, or of the array count, makes the container undefined, and nothing more belongs
    // to it. The unknown mark -7 is passed over, and the next name follows directly.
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
    // The class payload of 26 bytes is two names with their lengths, (2 + 5 × 2) + (2 + 6 × 2). It
    // closes the object without a -1, so the tag after it is already the next array element. A
    // payload that makes no sense is stepped over by its length, and a reference at the root has
    // no container to point to and gives undefined.
    for (const auto& row : rows) {
        VJSONValue read;
        EXPECT_EQ(Read(row.bytes, read), VE_OK) << row.what;
        EXPECT_EQ(test::JSONText(read), row.text) << row.what;
    }
    // The tag 0x20 alone, with its size of 6 and two more bytes.
    VJSONValue read(JSON_true);
    // The value starts as true, so undefined afterwards shows that the skipped kind has
    // overwritten it.
    EXPECT_EQ(Read(Bytes().Tag(0x20).U32(6).Tag(1).Tag(1).data, read), VE_OK);
    EXPECT_TRUE(read.IsUndefined());
    // No data at all.
    VJSONBinaryImporter none(nullptr, 12);
    // Null data counts as no data, whatever the length of 12 says, and succeeds. An empty buffer
    // with a real address is an error instead, as the test of damaged data shows.
    EXPECT_EQ(none.GetValue(read), VE_OK);
    EXPECT_TRUE(read.IsUndefined());
}

struct PayloadSeen {
    uint32 signature = 0;
    std::vector<uint8> payload;
    int calls = 0;
};
// Filled by RecordPayload, a free function with no other place to leave its record. Reset it
// before each read that is to be checked, since the calls add up.
PayloadSeen gSeen;

// Returns no native part, so the object being read stays a plain one. A payload of exactly 1 byte
// is the sign to fail: the error then goes to the error context and also back through the error
// pointer.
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
    // Puts the recorder in the place of the blobs' own creator until the end of the test. Use no
    // ASSERT in between: its early return would leave the tests that follow without that creator.
    factory->RegisterSignature(kBlob, RecordPayload);
    EXPECT_TRUE(factory->IsSignatureSupported(kBlob));
    gSeen = PayloadSeen();
    // A blob of 3 bytes with no own properties, then a value after it.
    const std::vector<uint8> bytes =
        Bytes().Tag(6).I32(2).Tag(5).I16(-3).U32(kBlob).I64(3).Tag(1).Tag(2).Tag(3).Tag(2).data;
    VJSONValue read;
    EXPECT_EQ(Read(bytes, read), VE_OK);
    // The creator gets the 3 payload bytes and nothing else. The Tag(2) behind them must still
    // come out as true, so reading goes on after the payload even though no native part was made.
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
    // The same bytes without a creator: the payload is passed over by its length, and the count of
    // calls stays at 0.
    EXPECT_EQ(Read(bytes, read), VE_OK);
    EXPECT_EQ(gSeen.calls, 0);
    EXPECT_EQ(test::JSONText(read), "[{},true]");  // no creator: a plain object
    // The blobs' own creator, for the tests that follow.
    factory->RegisterSignature(kBlob, VJSONBlob::CreateIJSONObject);
}

TEST(VJSONBinary, DamagedDataIsRefused)
{
    // Each row breaks a length in its own way, cut off, negative or larger than the data, and all
    // must end in the same error. A count of 5 with 2 bytes left cannot be right, as a value takes
    // at least its tag byte. A size of 2 for an unknown kind is refused because the size field
    // alone takes 4.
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
        // An empty vector may give a null pointer, which the importer takes for no data and
        // answers with success. The address of "" turns the row into a real buffer of length 0.
        VJSONBinaryImporter importer(row.bytes.empty() ? reinterpret_cast<const uint8*>("") : row.bytes.data(),
                                     row.bytes.size());
        EXPECT_EQ(importer.GetValue(read), VE_STREAM_EOF) << row.what;
    }
}

TEST(VJSONBinary, DeepNestingFailsCleanly)
{
    // 100000 arrays, each with one element, and a null in the innermost. The data is complete, so
    // nothing but the depth can make the reader fail.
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
    // A handle on the innermost container so far. Each turn hangs a new object into it and steps
    // down, while root keeps the whole chain.
    VJSONValue inner = root;
    for (int i = 0; i < VJSONBinaryWriter::kMaxDepth + 10; ++i) {
        VJSONValue next(JSON_object);
        // True on the first turn alone, as just the root is an array; the levels below are objects
        // linked through "n".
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
    // One unit more than an int16 length can hold. 32768 would turn into a negative number, which
    // the reader takes for a mark and not for a name.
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
        // With option 1 alone a cycle is refused, as the file tests show; the 0x800 added here
        // lets the writer fall back on the binary form. The error context must stay empty, since
        // the caller sees a success.
        ASSERT_EQ(object.Stringify(text, 0x801), VE_OK);
        EXPECT_EQ(errors.GetLastError(), VE_OK);
    }
    const std::vector<uint8> golden = Bytes().Tag(5).Name(u"self").Text(0xFF, u"#").I16(-1).data;
    VString base64;
    // The expected text comes from bytes built by hand and not from Write, so an error in the
    // writer cannot hide on both sides of the comparison.
    base64.EncodeBase64(golden.data(), golden.size());
    EXPECT_EQ(to_string(text), "{\"__PRIVATE_BINARY_OBJECT\":\"" + to_string(base64) + "\"}");

    VJSONValue parsed;
    ASSERT_EQ(VJSONImporter::ParseString(text, parsed, 0), VE_OK);
    ASSERT_TRUE(parsed.IsObject());
    // The wrapper object is gone: the parsed value is the object from the bytes itself, and its
    // "self" leads back to it and not to a copy.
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
    // Compared by address, because two separate copies with equal content would look the same as
    // text.
    EXPECT_EQ(inner.GetArray()->GetAt(0).GetObject(), inner.GetArray()->GetAt(1).GetObject());

    // What text can carry stays text.
    ASSERT_EQ(shared.Stringify(text, 0x801), VE_OK);
    EXPECT_EQ(to_string(text), "{\"k\":2}");
    object.GetObject()->ClearInternalProperties();
}

TEST(VJSONBinary, ParserReadsTheWrapper)
{
    // The wrapper takes effect if its value is a string. The decoded value then replaces the whole
    // object, which is why "x" is lost, while a number under the same name leaves an ordinary
    // object. An empty string gives undefined and no error.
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
        // A null text marks the row whose parsing fails; what the value holds after that is left
        // open.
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
    // Written to a buffer directly, because Stringify would keep such a simple object as plain
    // text. The wrapper around it is put together by hand below.
    ASSERT_EQ(writer.StreamValue(inner, buffer), VE_OK);
    VString base64;
    base64.EncodeBase64(buffer.GetDataPtr(), static_cast<size_t>(buffer.GetDataSize()));
    VString text("{\"__PRIVATE_BINARY_OBJECT\":\"");
    text.AppendString(base64);
    text.AppendCString("\"}");
    VRefPtr<VValueBag> bag(new VValueBag());
    VJSONImporter importer(text, 0);
    // A different way into the parser from ParseString, filling a bag instead of a value, so the
    // wrapper has to be recognised here as well.
    ASSERT_EQ(importer.JSONObjectToBag(*bag), VE_OK);
    VString name;
    EXPECT_TRUE(bag->GetString("name", name));
    EXPECT_EQ(to_string(name), "n");
    int32 count = 0;
    EXPECT_TRUE(bag->GetLong("count", count));
    EXPECT_EQ(count, 3);
}

constexpr uint32 kBlobSignature = 0x4A426C62;    // 'JBlb'
constexpr uint32 kVectorSignature = 0x4A566563;  // 'JVec'
// Marks a payload that names a store and a class, where the two signatures above stand before the
// content of a native part.
constexpr uint32 kClassSignature = 0x2A2A2A2A;   // '****'

// The bytes of a blob, or {99} for an object that is none. No blob in these tests holds 99, so the
// mark cannot be mistaken for content, and an empty result really means an empty blob. The null
// check keeps the range from being built on a null pointer.
std::vector<uint8> BlobBytes(const VJSONObject* object)
{
    const VJSONBlob* blob = VJSONBlob::CastJSONObject(object);
    if (blob == nullptr)
        return {99};
    const uint8* bytes = blob->GetBytes();
    return bytes != nullptr ? std::vector<uint8>(bytes, bytes + blob->GetSize()) : std::vector<uint8>();
}

TEST(VJSONBinary, BlobsAndVectorsTravelWithTheirPayloads)
{
    const uint8 three[] = {1, 2, 3};
    VRefPtr<VJSONObject> blob(VJSONBlob::Create(three, sizeof(three)));
    const std::vector<uint8> blobBytes = Bytes().Tag(5).I16(-3).U32(kBlobSignature).I64(3).Tag(1).Tag(2).Tag(3).data;
    EXPECT_EQ(Write(VJSONValue(blob.Get())), blobBytes);
    // A slice writes the bytes of its view only.
    VRefPtr<VJSONObject> slice(VJSONBlob::CastJSONObject(blob.Get())->CreateSlice(1, 3));
    // The view leaves out the first byte, so the length written is 2 and not the 3 of the blob it
    // was cut from.
    EXPECT_EQ(Write(VJSONValue(slice.Get())), Bytes().Tag(5).I16(-3).U32(kBlobSignature).I64(2).Tag(2).Tag(3).data);

    VRefPtr<VJSONObject> vector(VJSONVector::Create({1, -2.5}));
    // Two doubles of 8 bytes each make the payload length of 16; the number of elements is not
    // written separately.
    const std::vector<uint8> vectorBytes = Bytes().Tag(5).I16(-3).U32(kVectorSignature).I64(16).Put(1.0).Put(-2.5).data;
    EXPECT_EQ(Write(VJSONValue(vector.Get())), vectorBytes);

    // Read back: objects of their classes, with their native parts.
    VJSONValue read;
    ASSERT_EQ(Read(blobBytes, read), VE_OK);
    ASSERT_TRUE(read.IsObject());
    EXPECT_EQ(BlobBytes(read.GetObject()), (std::vector<uint8>{1, 2, 3}));
    // The bytes hold a signature but no class name, so the class must come from the creator
    // registered for that signature.
    EXPECT_EQ(read.GetObject()->GetClassObject(), VJSONBlob::GetClass().Get());
    // No member called "size" is in the bytes either: the property is answered by the blob.
    EXPECT_EQ(read.GetProperty(VString("size")).GetNumber(), 3);
    ASSERT_EQ(Read(vectorBytes, read), VE_OK);
    const VJSONVector* readVector = VJSONVector::CastJSONObject(read.GetObject());
    ASSERT_NE(readVector, nullptr);
    EXPECT_EQ(readVector->GetData()->GetValues(), (std::vector<double>{1, -2.5}));
    EXPECT_EQ(read.GetObject()->GetClassObject(), VJSONVector::GetClass().Get());

    // In a graph: met twice, the second is a reference to the first.
    VRefPtr<VJSONObject> empty(VJSONBlob::Create(nullptr, 0));
    VRefPtr<VJSONObject> none(VJSONVector::Create({}));
    VJSONValue graph(JSON_object);
    VJSONValue list(JSON_array);
    list.GetArray()->Push(VJSONValue(blob.Get()));
    list.GetArray()->Push(VJSONValue(vector.Get()));
    list.GetArray()->Push(VJSONValue(blob.Get()));
    graph.SetProperty(VString("list"), list);
    graph.SetProperty(VString("empty"), VJSONValue(empty.Get()));
    graph.SetProperty(VString("none"), VJSONValue(none.Get()));
    graph.SetProperty(VString("n"), VJSONValue(4.0));
    const std::vector<uint8> bytes = Write(graph);
    // The blob stands first in "list" and comes again at index 2, so the second one is written as
    // the path to the first: the name in the root, then the index.
    const std::vector<uint8> reference = Bytes().Text(0xFF, u"#/list/0").data;
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), reference.begin(), reference.end()), bytes.end());
    ASSERT_EQ(Read(bytes, read), VE_OK);
    const VJSONArray* readList = read.GetProperty(VString("list")).GetArray();
    ASSERT_NE(readList, nullptr);
    ASSERT_EQ(readList->GetCount(), 3u);
    EXPECT_EQ(BlobBytes(readList->GetAt(0).GetObject()), (std::vector<uint8>{1, 2, 3}));
    // One blob in two places again, and not two blobs with equal bytes.
    EXPECT_EQ(readList->GetAt(0).GetObject(), readList->GetAt(2).GetObject());
    ASSERT_NE(VJSONVector::CastJSONObject(readList->GetAt(1).GetObject()), nullptr);
    EXPECT_EQ(VJSONVector::CastJSONObject(readList->GetAt(1).GetObject())->GetLength(), 2u);
    EXPECT_EQ(BlobBytes(read.GetProperty(VString("empty")).GetObject()), std::vector<uint8>());
    // A payload of length 0 must still bring back a vector. Without this check an object that lost
    // its native part would lead to a call through a null pointer on the next line.
    ASSERT_NE(VJSONVector::CastJSONObject(read.GetProperty(VString("none")).GetObject()), nullptr);
    EXPECT_EQ(VJSONVector::CastJSONObject(read.GetProperty(VString("none")).GetObject())->GetLength(), 0u);
    EXPECT_EQ(read.GetProperty(VString("n")).GetNumber(), 4);
    // Equal bytes also mean that the sharing survived, or the blob would now be written out twice.
    EXPECT_EQ(Write(read), bytes);

    // A vector payload that is no whole number of doubles.
    StErrorContextInstaller errors(false, true);
    // 12 bytes are one and a half doubles. All of them are present, so the refusal comes from the
    // vector's creator and differs from the error for data that ends too early.
    const std::vector<uint8> twelve = Bytes().Tag(5).I16(-3).U32(kVectorSignature).I64(12).I64(0).I32(0).data;
    EXPECT_EQ(Read(twelve, read), VE_INVALID_PARAMETER);
    EXPECT_EQ(VJSONVector::CastJSONObject(read.GetObject()), nullptr);
}

TEST(VJSONBinary, SharedObjectsWriteEachOfTheirValues)
{
    // A shared object is walked by name: each name with its own value.
    VRefPtr<VJSONObject> shared(new VJSONObject(nullptr, nullptr, true));
    {
        // The shared object is changed within the scope of a VJSONUser. The block ends that scope
        // before Write walks the object.
        VJSONUser user(shared.Get(), false);
        ASSERT_TRUE(shared->SetProperty(VString("a"), VJSONValue(1.0)));
        ASSERT_TRUE(shared->SetProperty(VString("b"), VJSONValue(VString("two"))));
    }
    const std::vector<uint8> bytes = Write(VJSONValue(shared.Get()));
    // The two members differ in kind and value, so a walk that paired a name with the wrong value
    // would show at once.
    EXPECT_EQ(bytes, Bytes().Tag(5).Name(u"a").Tag(4).Put(1.0).Name(u"b").Text(3, u"two").I16(-1).data);
    VJSONValue read;
    ASSERT_EQ(Read(bytes, read), VE_OK);
    EXPECT_EQ(test::JSONText(read), "{\"a\":1,\"b\":\"two\"}");
}

TEST(VJSONBinary, TextCarriesBlobsThroughTheBinaryForm)
{
    const uint8 bytes[] = {0, 255, 7};
    VRefPtr<VJSONObject> blob(VJSONBlob::Create(bytes, sizeof(bytes)));
    VJSONValue holder(JSON_object);
    holder.SetProperty(VString("data"), VJSONValue(blob.Get()));
    VString text;
    // There is no cycle and no shared container here: a single blob inside is enough to send the
    // whole holder into the binary form.
    ASSERT_EQ(holder.Stringify(text, 0x801), VE_OK);
    // Searching backwards from position 0 can match at the very start alone, so a result of 0
    // means that the text begins with the wrapper.
    EXPECT_EQ(to_string(text).rfind("{\"__PRIVATE_BINARY_OBJECT\":\"", 0), 0u) << to_string(text);
    VJSONValue parsed;
    ASSERT_EQ(VJSONImporter::ParseString(text, parsed, 0), VE_OK);
    const VJSONValue data = parsed.GetProperty(VString("data"));
    EXPECT_EQ(BlobBytes(data.GetObject()), (std::vector<uint8>{0, 255, 7}));
    EXPECT_EQ(data.GetObject()->GetClassObject(), VJSONBlob::GetClass().Get());
}

// Native parts of the tests' own.
class ReplacedNative : public IJSONObject {
public:
    // What is set here is written in place of the whole object, so neither tag 5 nor a signature
    // appears in the bytes.
    void IJSON_GetValueToWriteToBuffer(VJSONValue& value) const override { value.SetString(VString("instead")); }
};

// Names a signature but does not override the method that writes the payload, which makes the
// writer fail with error 915.
class SilentNative : public IJSONObject {
public:
    uint32 IJSON_GetBinarySignature() const override { return 0x54737473; }  // 'Tsts'
};

// Answers that it does not handle the payload. The writer takes this for an empty payload of
// length 0 and not for an error, which sets it apart from its base class.
class UnhandledNative : public SilentNative {
public:
    EJSONStatus IJSON_WriteToBuffer(Buffer&, VError&) const override { return eJSONStatusNotHandled; }
};

// Takes over the caller's reference to the native part. The object must be made before the
// Release, because until then the caller's reference is the one that keeps the part alive. The
// returned value in turn keeps the object alive after the local holder is gone.
VJSONValue WithNative(IJSONObject* native)
{
    VRefPtr<VJSONObject> object(new VJSONObject(nullptr, native, false));
    native->Release();  // the object holds it
    VJSONValue value(object.Get());
    return value;
}

TEST(VJSONBinary, NativePartsDecideTheirForm)
{
    // Another value in the object's place.
    VJSONValue holder(JSON_array);
    holder.GetArray()->Push(WithNative(new ReplacedNative()));
    EXPECT_EQ(Write(holder), Bytes().Tag(6).I32(1).Text(3, u"instead").data);
    // A part that does not handle its payload: an empty one.
    const std::vector<uint8> empty = Bytes().Tag(5).I16(-3).U32(0x54737473).I64(0).data;
    EXPECT_EQ(Write(WithNative(new UnhandledNative())), empty);
    // No creator for the signature: read back as a plain object.
    VJSONValue read;
    ASSERT_EQ(Read(empty, read), VE_OK);
    ASSERT_TRUE(read.IsObject());
    // The signature is lost on the way: without a creator no native part is made, and no error
    // tells of it.
    EXPECT_EQ(read.GetObject()->GetImplementation(), nullptr);
    // A signature without a payload writer fails.
    StErrorContextInstaller errors(false, true);
    VError error = VE_OK;
    Write(WithNative(new SilentNative()), &error);
    EXPECT_EQ(error, MakeVError(kSIGNATURE_VEMO, 915));
    // The error is both returned by the writer and left in the error context.
    EXPECT_EQ(errors.GetLastError(), MakeVError(kSIGNATURE_VEMO, 915));
}

// A fixture apart from the plain tests above, because the classes added here need the fresh store
// "ostra" and must not stay in the process afterwards.
class VJSONBinaryClasses : public test::JSONClassTest {};

TEST_F(VJSONBinaryClasses, ClassedObjectsNameTheirClass)
{
    // A class of a store named "store": the class payload of the form.
    VRefPtr<VJSONObject> person(VJSONClass::Create(VString("Person"), nullptr, nullptr, VString("store"), 0));
    ASSERT_TRUE(person);
    VRefPtr<VJSONObject> object(new VJSONObject(person.Get(), nullptr, false));
    object->SetProperty(VString("a"), VJSONValue(1.0));
    // The object's own members come first and the class payload last, where it stands in the place
    // of the -1 end mark.
    const std::vector<uint8> golden = Bytes()
                                          .Tag(5)
                                          .Name(u"a")
                                          .Tag(4)
                                          .Put(1.0)
                                          .I16(-3)
                                          .U32(kClassSignature)
                                          .I64(26)
                                          .Name(u"store")
                                          .Name(u"Person")
                                          .data;
    EXPECT_EQ(Write(VJSONValue(object.Get())), golden);
    // The process knows no store of that name: a plain object, no error.
    StErrorContextInstaller errors(true, true);
    VJSONValue read;
    ASSERT_EQ(Read(golden, read), VE_OK);
    EXPECT_EQ(errors.GetLastError(), VE_OK);
    ASSERT_TRUE(read.IsObject());
    // The bytes name "Person", but the object gets the root class of the process store, and its
    // members are kept.
    EXPECT_EQ(read.GetObject()->GetClassObject(), fStore->GetRootObjectClass());
    EXPECT_EQ(read.GetProperty(VString("a")).GetNumber(), 1);

    // Classes of the process store come back, built as deep as they go.
    VRefPtr<VJSONObject> base = fStore->AddClass(VString("Base"), {}, nullptr, nullptr, nullptr, 0);
    // Made on top of Base, so an instance read back has to pass through two classes; the table
    // below expects level 2 for it and 1 for Base.
    VRefPtr<VJSONObject> derived = fStore->AddClass(VString("Derived"), {}, base.Get(), nullptr, nullptr, 0);
    ASSERT_TRUE(base && derived);
    VJSONValue list(JSON_array);
    for (VJSONObject* classObject : {base.Get(), derived.Get()}) {
        VRefPtr<VJSONObject> instance(new VJSONObject(classObject, nullptr, false));
        instance->SetProperty(VString("n"), VJSONValue(2.0));
        list.GetArray()->Push(VJSONValue(instance.Get()));
    }
    // A class the process store does not hold (a store of the same name).
    VRefPtr<VJSONObject> stranger(VJSONClass::Create(VString("Stranger"), nullptr, nullptr, VString("ostra"), 0));
    // Its payload names the process store, so finding the store is not enough: the class itself is
    // missing from it.
    VRefPtr<VJSONObject> unknown(new VJSONObject(stranger.Get(), nullptr, false));
    list.GetArray()->Push(VJSONValue(unknown.Get()));
    // Plain objects of the root class carry no class payload.
    list.GetArray()->Push(VJSONValue(JSON_object));
    // Kept for its size, which is compared at the end. The stranger then loses 4 + 8 + 30 = 42
    // bytes; its mark changes from -3 to -1, but both take 2 bytes, so that does not count.
    const std::vector<uint8> bytes = Write(list);
    ASSERT_EQ(Read(bytes, read), VE_OK);
    EXPECT_EQ(errors.GetLastError(), VE_OK);
    const VJSONArray* readList = read.GetArray();
    ASSERT_NE(readList, nullptr);
    ASSERT_EQ(readList->GetCount(), 4u);
    // The rows follow the order in which the objects were pushed, since the loop uses the row
    // number as the index into the list. The level counts the classes above the root class, which
    // itself is 0.
    const struct {
        const char* what;
        VJSONObject* classObject;
        int32 level;
    } rows[] = {
        {"Base", base.Get(), 1},
        {"Derived", derived.Get(), 2},
        {"Stranger", fStore->GetRootObjectClass(), 0},
        {"plain", fStore->GetRootObjectClass(), 0},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const VJSONObject* instance = readList->GetAt(i).GetObject();
        ASSERT_NE(instance, nullptr) << rows[i].what;
        EXPECT_EQ(instance->GetClassObject(), rows[i].classObject) << rows[i].what;
        EXPECT_EQ(instance->GetConstructionLevel(), rows[i].level) << rows[i].what;
    }
    EXPECT_EQ(readList->GetAt(1).GetProperty(VString("n")).GetNumber(), 2);
    // Written again, the same bytes but for the stranger, which lost its
    // class: its signature, length and payload of 4 + 2 × (5 + 8) bytes.
    EXPECT_EQ(Write(read).size(), bytes.size() - (4 + 8 + 4 + 2 * (5 + 8)));
}

}  // namespace
}  // namespace vemo
