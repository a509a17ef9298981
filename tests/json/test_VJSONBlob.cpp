/*
 * Checks blobs, read-only runs of bytes that sit on a reference-counted buffer, first through
 * direct C++ calls and then as JSON objects whose members are called by name. Slicing is expected
 * to share the buffer, while "new" on the class copies it. Failures are read from an error context
 * installed in the scope of the calls, so a test has to install it before the call it wants to
 * observe. The two BytesOf helpers turn a blob into a vector so that contents can be compared by
 * value.
 */
#include "toolbox/json/VJSONBlob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/json/JSONMemberCall.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/json/JSONClassErrors.h"
#include "toolbox/json/SharedBuffer.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONClass.h"
#include "toolbox/json/VJSONClassStore.h"
#include "toolbox/json/VJSONCloner.h"
#include "toolbox/json/VJSONFunctionContext.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {
namespace {

using test::CallMember;

// GetBytes gives null for an empty blob, which becomes an empty vector here. The result is a copy,
// so it stays valid after the blob is gone.
std::vector<uint8> BytesOf(const VJSONBlob& blob)
{
    const uint8* bytes = blob.GetBytes();
    return bytes == nullptr ? std::vector<uint8>() : std::vector<uint8>(bytes, bytes + blob.GetSize());
}

TEST(VJSONBlob, SlicesShareTheBytes)
{
    const uint8 five[] = {1, 2, 3, 4, 5};
    VRefPtr<VJSONBlob> blob(VJSONBlob::CreateBlob(five, sizeof(five)));
    ASSERT_TRUE(blob);
    VJSONValue size;
    ASSERT_TRUE(blob->GetNamedProperty(VString("size"), size));
    EXPECT_EQ(size.GetNumber(), 5);
    // Property names are case-sensitive: "size" is found, "Size" is not.
    EXPECT_FALSE(blob->GetNamedProperty(VString("Size"), size));

    // The end is exclusive, and a negative position counts back from the size. With 5 bytes, -2
    // becomes 3 and yields {4, 5}, and an end of -1 becomes 4 and yields the first four. Positions
    // still out of range are clamped to 0 or 5, and a start at or past the end gives an empty
    // blob, not a failure.
    const struct {
        int64 start;
        int64 end;
        std::vector<uint8> bytes;
    } rows[] = {
        {1, 3, {2, 3}},        {-2, 5, {4, 5}},    {3, 1, {}},       {0, 99, {1, 2, 3, 4, 5}},
        {-99, 2, {1, 2}},      {5, 5, {}},         {0, -1, {1, 2, 3, 4}}, {99, 100, {}},
    };
    for (const auto& row : rows) {
        VRefPtr<VJSONBlob> slice(blob->CreateSliceBlob(row.start, row.end));
        EXPECT_EQ(BytesOf(*slice), row.bytes) << row.start << ", " << row.end;
        // Only slices with bytes are held to sharing the buffer; for empty ones the table promises
        // nothing about it.
        if (!row.bytes.empty()) {
            EXPECT_EQ(slice->GetBuffer(), blob->GetBuffer()) << row.start << ", " << row.end;
        }
    }
    // A slice of a slice views the same buffer, offsets added up.
    VRefPtr<VJSONBlob> middle(blob->CreateSliceBlob(1, 4));
    // The middle slice holds {2, 3, 4}, so start 1 is offset 2 in the buffer. The end of 99 is
    // clamped to the size of the middle slice, 3, and not to the buffer's 5; otherwise the 5 would
    // reappear.
    VRefPtr<VJSONBlob> inner(middle->CreateSliceBlob(1, 99));
    EXPECT_EQ(BytesOf(*inner), (std::vector<uint8>{3, 4}));
    EXPECT_EQ(inner->GetBuffer(), blob->GetBuffer());
    // The bytes live as long as a view does.
    blob.Clear();
    // From here on the inner slice is the only blob left holding the buffer.
    middle.Clear();
    EXPECT_EQ(BytesOf(*inner), (std::vector<uint8>{3, 4}));
}

TEST(VJSONBlob, IndexesDescriptionAndChanges)
{
    // The last byte is 255 to show that bytes are read as unsigned; a signed read would give -1.
    const uint8 five[] = {1, 2, 3, 4, 255};
    VRefPtr<VJSONBlob> blob(VJSONBlob::CreateBlob(five, sizeof(five)));
    VJSONValue byte;
    EXPECT_EQ(blob->GetByteAt(4, byte), VE_OK);
    EXPECT_EQ(byte.GetNumber(), 255);
    StErrorContextInstaller errors(false, true);
    // Valid indexes run from 0 to 4, so 5 is the first one refused. The error comes back as the
    // return value.
    EXPECT_EQ(blob->GetByteAt(5, byte), MakeVError(kSIGNATURE_OSRT, -10713));
    EXPECT_EQ(VJSONBlob::RefuseChange(), MakeVError(kSIGNATURE_OSRT, -10702));
    EXPECT_EQ(blob->GetSize(), 5u);

    VString text;
    blob->GetDescription(text);
    EXPECT_EQ(to_string(text), "5 bytes");
    // A null pointer with size 0 is valid input: it makes a real blob object whose GetBytes is
    // null.
    VRefPtr<VJSONBlob> empty(VJSONBlob::CreateBlob(nullptr, 0));
    empty->GetDescription(text);
    EXPECT_EQ(to_string(text), "0 bytes");
    EXPECT_EQ(empty->GetBytes(), nullptr);
    // The list of names doesn't depend on the contents, so even an empty blob lists "size".
    std::vector<VString> names;
    empty->GetPropertyNames(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(to_string(names[0]), "size");
}

TEST(VJSONBlob, Payload)
{
    const uint8 three[] = {7, 8, 9};
    VRefPtr<VJSONBlob> blob(VJSONBlob::CreateBlob(three, sizeof(three)));
    // Starting at 1 makes the view differ from its buffer: a payload written from the start of the
    // buffer would contain the 7.
    VRefPtr<VJSONBlob> slice(blob->CreateSliceBlob(1, 3));
    VMemoryBuffer<> buffer;
    ASSERT_EQ(slice->WritePayload(buffer), VE_OK);
    // The int64 count, then the bytes of the view only.
    std::vector<uint8> expected(8, 0);
    // The count is stored low byte first, so 2 is written as a 2 and seven zeros, and the whole
    // payload is 8 + 2 = 10 bytes.
    expected[0] = 2;
    expected.push_back(8);
    expected.push_back(9);
    // Points into the memory buffer, which therefore has to stay alive and unchanged until the
    // payload has been read back below.
    const auto* written = static_cast<const uint8*>(buffer.GetDataPtr());
    EXPECT_EQ(std::vector<uint8>(written, written + buffer.GetDataSize()), expected);

    // Starts as an error, so that VE_OK afterwards proves the call set it.
    VError error = VE_UNKNOWN_ERROR;
    // CreateFromPayload takes the bytes after the count, with the count as an argument. The caller
    // has to step over the 8 count bytes itself.
    VRefPtr<VJSONBlob> read(VJSONBlob::CreateFromPayload(written + 8, 2, &error));
    EXPECT_EQ(error, VE_OK);
    EXPECT_EQ(BytesOf(*read), (std::vector<uint8>{8, 9}));
    VRefPtr<VJSONBlob> none(VJSONBlob::CreateFromPayload(nullptr, 0, &error));
    EXPECT_EQ(error, VE_OK);
    EXPECT_EQ(none->GetSize(), 0u);
}

TEST(SharedBuffer, CountsAndCopies)
{
    const char text[] = "abc";
    // Create hands over one reference. Retain makes it two, so two calls of Release are needed to
    // free the buffer.
    SharedBuffer* buffer = SharedBuffer::Create(text, 3);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetCount(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->GetBytes()), 3), "abc");
    buffer->Retain();
    buffer->Release();
    buffer->Release();  // freed: the sanitizers see a leak or a double free otherwise
    // A count of 2^64 - 1 can't be allocated, and the answer is expected to be null.
    EXPECT_EQ(SharedBuffer::Create(~0ull), nullptr);
}

// Returns {99} for an object that is no blob, so that it can't be mistaken for an empty blob. No
// expected row may therefore consist of a single 99.
std::vector<uint8> BytesOf(const VJSONObject* object)
{
    const VJSONBlob* blob = VJSONBlob::CastJSONObject(object);
    return blob != nullptr ? BytesOf(*blob) : std::vector<uint8>{99};
}

TEST(VJSONBlob, ObjectsOfTheClassBlob)
{
    const uint8 five[] = {1, 2, 3, 4, 5};
    VRefPtr<VJSONObject> object(VJSONBlob::Create(five, sizeof(five)));
    ASSERT_TRUE(object);
    // The class registers itself in the process store on first use.
    VRefPtr<VJSONObject> classObject = VJSONBlob::GetClass();
    ASSERT_TRUE(classObject);
    EXPECT_EQ(object->GetClassObject(), classObject.Get());
    EXPECT_EQ(VJSONClassStore::GetProcessClassStore()->GetClassObject(VString("Blob"), false), classObject);
    EXPECT_EQ(VJSONBlob::GetClass(), classObject);
    VString text;
    object->GetClassName(text);
    EXPECT_EQ(to_string(text), "Blob");

    EXPECT_EQ(object->GetProperty(VString("size")).GetNumber(), 5);
    // Bytes are also the indexed properties of the object, counted from zero: five of them, with
    // the last at index 4.
    EXPECT_EQ(object->GetCountPropertiesByIndex(), 5u);
    EXPECT_EQ(object->GetPropertyByIndex(4).GetNumber(), 5);
    object->GetDescription(text, false);
    EXPECT_EQ(to_string(text), "5 bytes");
    {
        StErrorContextInstaller errors(false, true);
        // Starts as done, so that the failed status below must have been written by the call.
        EJSONStatus status = eJSONStatusDone;
        EXPECT_TRUE(object->GetPropertyByIndex(5, &status).IsUndefined());
        EXPECT_EQ(status, eJSONStatusFailed);
        EXPECT_EQ(errors.GetLastError(), MakeVError(kSIGNATURE_OSRT, -10713));
        // The write is refused and reported, and the size read afterwards is still 5. The new
        // error replaces the index error as the last one.
        EXPECT_FALSE(object->SetProperty(VString("size"), VJSONValue(9.0)));
        EXPECT_EQ(errors.GetLastError(), VE_JSON_READ_ONLY_PROPERTY);
        EXPECT_EQ(object->GetProperty(VString("size")).GetNumber(), 5);
        // The size can be read from the object, yet it doesn't count as one of its own properties.
        EXPECT_FALSE(object->HasOwnProperty(VString("size")));
    }
    VRefPtr<VJSONObject> empty(VJSONBlob::Create(nullptr, 0));
    empty->GetDescription(text, false);
    EXPECT_EQ(to_string(text), "0 bytes");
    // An empty blob has no buffer at all, but the cast still recognizes it. A null buffer is thus
    // no sign that an object isn't a blob.
    EXPECT_EQ(VJSONBlob::CastJSONObject(empty.Get())->GetBuffer(), nullptr);
    // Other objects are no blobs.
    VRefPtr<VJSONObject> plain(new VJSONObject());
    EXPECT_EQ(VJSONBlob::CastJSONObject(plain.Get()), nullptr);
    EXPECT_EQ(VJSONBlob::CastJSONObject(nullptr), nullptr);
    // The class object is a JSON object too, but not an instance of the class it describes.
    EXPECT_EQ(VJSONBlob::CastJSONObject(classObject.Get()), nullptr);
}

TEST(VJSONBlob, SliceThroughTheClass)
{
    const uint8 five[] = {1, 2, 3, 4, 5};
    VRefPtr<VJSONObject> object(VJSONBlob::Create(five, sizeof(five)));
    const SharedBuffer* buffer = VJSONBlob::CastJSONObject(object.Get())->GetBuffer();
    // A missing or undefined start means 0 and a missing end means the size, without an error. A
    // text or null parameter falls back to the same defaults but reports an error: "2" with 4
    // gives the bytes from 0 to 4. Fractions lose their decimals first, so 1.9 and -1.9 become 1
    // and -1, that is 1 to 4. Values far beyond int64, such as 1e300, must end up clamped like
    // other large ones.
    const struct {
        const char* what;
        std::vector<VJSONValue> parameters;
        std::vector<uint8> bytes;
        VError error;
    } rows[] = {
        {"1, 3", {VJSONValue(1.0), VJSONValue(3.0)}, {2, 3}, VE_OK},
        {"-2", {VJSONValue(-2.0)}, {4, 5}, VE_OK},
        {"3, 1", {VJSONValue(3.0), VJSONValue(1.0)}, {}, VE_OK},
        {"0, 99", {VJSONValue(0.0), VJSONValue(99.0)}, {1, 2, 3, 4, 5}, VE_OK},
        {"none", {}, {1, 2, 3, 4, 5}, VE_OK},
        {"truncated toward zero", {VJSONValue(1.9), VJSONValue(-1.9)}, {2, 3, 4}, VE_OK},
        {"huge", {VJSONValue(-1e300), VJSONValue(1e300)}, {1, 2, 3, 4, 5}, VE_OK},
        {"undefined start", {VJSONValue(), VJSONValue(2.0)}, {1, 2}, VE_OK},
        {"text start", {VJSONValue(VString("2")), VJSONValue(4.0)}, {1, 2, 3, 4}, VE_JSON_PARAM_NOT_NUMBER},
        {"null end", {VJSONValue(1.0), VJSONValue::sNull}, {2, 3, 4, 5}, VE_JSON_PARAM_NOT_NUMBER},
    };
    for (const auto& row : rows) {
        // A new context for each row keeps the error of one row from showing up in the next.
        StErrorContextInstaller errors(false, true);
        VJSONValue result;
        // The status is done even in the rows that report an error; a bad parameter doesn't abort
        // the call.
        EXPECT_EQ(CallMember(object.Get(), "slice", row.parameters, result), eJSONStatusDone) << row.what;
        EXPECT_EQ(errors.GetLastError(), row.error) << row.what;
        ASSERT_TRUE(result.IsObject()) << row.what;
        EXPECT_EQ(result.GetObject()->GetClassObject(), VJSONBlob::GetClass().Get()) << row.what;
        EXPECT_EQ(BytesOf(result.GetObject()), row.bytes) << row.what;
        if (!row.bytes.empty()) {
            EXPECT_EQ(VJSONBlob::CastJSONObject(result.GetObject())->GetBuffer(), buffer) << row.what;
        }
    }
    // A slice of a slice shares the same buffer.
    VJSONValue middle;
    ASSERT_EQ(CallMember(object.Get(), "slice", {VJSONValue(1.0), VJSONValue(4.0)}, middle), eJSONStatusDone);
    VJSONValue inner;
    ASSERT_EQ(CallMember(middle.GetObject(), "slice", {VJSONValue(1.0)}, inner), eJSONStatusDone);
    EXPECT_EQ(BytesOf(inner.GetObject()), (std::vector<uint8>{3, 4}));
    EXPECT_EQ(VJSONBlob::CastJSONObject(inner.GetObject())->GetBuffer(), buffer);

    // On a this that is no blob: failed, and no error of its own.
    StErrorContextInstaller errors(false, true);
    VRefPtr<VJSONObject> plain(new VJSONObject());
    std::vector<VJSONValue> none;
    // Calls the function directly with a plain object as its this, which a call by name on a blob
    // could not produce.
    VJSONFunctionContext context(plain.Get(), nullptr, &none, nullptr, nullptr);
    EXPECT_EQ(VJSONBlob::do_slice(nullptr, &context), eJSONStatusFailed);
    EXPECT_EQ(errors.GetLastError(), VE_OK);
}

TEST(VJSONBlob, NewOnTheClass)
{
    VRefPtr<VJSONObject> classObject = VJSONBlob::GetClass();
    ASSERT_TRUE(classObject);
    const uint8 three[] = {7, 8, 9};
    VRefPtr<VJSONObject> source(VJSONBlob::Create(three, sizeof(three)));
    // A parameter of the wrong kind reports an error but still makes an empty blob. Too many
    // parameters make nothing: the result is null, though the status is done.
    const struct {
        const char* what;
        std::vector<VJSONValue> parameters;
        bool made;
        std::vector<uint8> bytes;
        VError error;
    } rows[] = {
        {"no parameter", {}, true, {}, VE_OK},
        {"a blob", {VJSONValue(source.Get())}, true, {7, 8, 9}, VE_OK},
        {"not a blob", {VJSONValue(VString("789"))}, true, {}, VE_JSON_PARAM_NOT_OBJECT},
        {"a plain object", {VJSONValue(JSON_object)}, true, {}, VE_JSON_PARAM_NOT_OBJECT},
        {"two", {VJSONValue(source.Get()), VJSONValue(source.Get())}, false, {}, VE_JSON_TOO_MANY_PARAMS},
    };
    for (const auto& row : rows) {
        StErrorContextInstaller errors(false, true);
        VJSONValue result;
        EXPECT_EQ(CallMember(classObject.Get(), "new", row.parameters, result), eJSONStatusDone) << row.what;
        EXPECT_EQ(errors.GetLastError(), row.error) << row.what;
        if (!row.made) {
            EXPECT_TRUE(result.IsNull()) << row.what;
            continue;
        }
        ASSERT_TRUE(result.IsObject()) << row.what;
        EXPECT_EQ(result.GetObject()->GetClassObject(), classObject.Get()) << row.what;
        EXPECT_EQ(BytesOf(result.GetObject()), row.bytes) << row.what;
    }
    // A copy: its own buffer.
    VJSONValue copy;
    // The source has to contain bytes for this comparison, because empty blobs have a null buffer
    // and two of them would compare equal.
    ASSERT_EQ(CallMember(classObject.Get(), "new", {VJSONValue(source.Get())}, copy), eJSONStatusDone);
    EXPECT_NE(VJSONBlob::CastJSONObject(copy.GetObject())->GetBuffer(),
              VJSONBlob::CastJSONObject(source.Get())->GetBuffer());
}

TEST(VJSONBlob, ClonesReferToTheSameBlob)
{
    const uint8 two[] = {1, 2};
    VRefPtr<VJSONObject> blob(VJSONBlob::Create(two, sizeof(two)));
    VJSONValue graph(JSON_object);
    graph.SetProperty(VString("b"), VJSONValue(blob.Get()));
    VJSONValue list(JSON_array);
    // The same blob is reachable twice, directly and through the array, so both paths of the clone
    // can be checked. Objects and arrays are duplicated, while the blob inside them stays the same
    // object.
    list.GetArray()->Push(VJSONValue(blob.Get()));
    graph.SetProperty(VString("list"), list);
    VJSONValue copy;
    VJSONCloner cloner;
    ASSERT_EQ(cloner.CloneObject(graph.GetObject(), copy), VE_OK);
    ASSERT_NE(copy.GetObject(), graph.GetObject());
    EXPECT_EQ(copy.GetProperty(VString("b")).GetObject(), blob.Get());
    EXPECT_NE(copy.GetProperty(VString("list")).GetArray(), list.GetArray());
    EXPECT_EQ(copy.GetProperty(VString("list")).GetArray()->GetAt(0).GetObject(), blob.Get());
}

TEST(VJSONBlob, FunctionContextsHandBlobsOver)
{
    const uint8 three[] = {4, 5, 6};
    VRefPtr<VJSONObject> blob(VJSONBlob::Create(three, sizeof(three)));
    VRefPtr<VJSONObject> slice(VJSONBlob::CastJSONObject(blob.Get())->CreateSlice(1, 3));
    VRefPtr<VJSONObject> empty(VJSONBlob::Create(nullptr, 0));
    std::vector<VJSONValue> parameters = {VJSONValue(blob.Get()), VJSONValue(slice.Get()), VJSONValue(empty.Get()),
                                          VJSONValue(JSON_object), VJSONValue(3.0)};
    VJSONFunctionContext context(nullptr, nullptr, &parameters, nullptr, nullptr);
    // Indexes count from 1, so 4 is the plain object, 5 the number and 6 lies past the last
    // parameter. Being optional silences the error, even for the object at 4 that is present but
    // no blob; it never turns a miss into a find.
    const struct {
        int32 index;
        bool optional;
        bool found;
        std::vector<uint8> bytes;
        VError error;
    } rows[] = {
        {1, false, true, {4, 5, 6}, VE_OK},
        {2, false, true, {5, 6}, VE_OK},
        {3, false, true, {}, VE_OK},
        {4, true, false, {}, VE_OK},
        {4, false, false, {}, VE_JSON_PARAM_NOT_OBJECT},
        {5, false, false, {}, VE_JSON_PARAM_NOT_OBJECT},
        {6, true, false, {}, VE_OK},
    };
    for (const auto& row : rows) {
        StErrorContextInstaller errors(false, true);
        const IJSONFunctionContext::BlobParam param = context.GetBlobParam(row.index, row.optional);
        // The found flag is what tells an empty blob from no blob, since the data pointer is null
        // in both cases.
        EXPECT_EQ(param.fFound, row.found) << row.index;
        EXPECT_EQ(errors.GetLastError(), row.error) << row.index;
        const auto* bytes = static_cast<const uint8*>(param.fData);
        const std::vector<uint8> seen =
            bytes != nullptr ? std::vector<uint8>(bytes, bytes + param.fSize) : std::vector<uint8>();
        EXPECT_EQ(seen, row.bytes) << row.index;
        // Checked separately because a non-null pointer with size 0 would also give an empty
        // vector above.
        if (!row.found || row.bytes.empty()) {
            EXPECT_EQ(param.fData, nullptr) << row.index;
        }
    }
}

}  // namespace
}  // namespace vemo
