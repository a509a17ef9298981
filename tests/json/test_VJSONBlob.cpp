#include "toolbox/json/VJSONBlob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/json/SharedBuffer.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {
namespace {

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
    EXPECT_FALSE(blob->GetNamedProperty(VString("Size"), size));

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
        if (!row.bytes.empty()) {
            EXPECT_EQ(slice->GetBuffer(), blob->GetBuffer()) << row.start << ", " << row.end;
        }
    }
    // A slice of a slice views the same buffer, offsets added up.
    VRefPtr<VJSONBlob> middle(blob->CreateSliceBlob(1, 4));
    VRefPtr<VJSONBlob> inner(middle->CreateSliceBlob(1, 99));
    EXPECT_EQ(BytesOf(*inner), (std::vector<uint8>{3, 4}));
    EXPECT_EQ(inner->GetBuffer(), blob->GetBuffer());
    // The bytes live as long as a view does.
    blob.Clear();
    middle.Clear();
    EXPECT_EQ(BytesOf(*inner), (std::vector<uint8>{3, 4}));
}

TEST(VJSONBlob, IndexesDescriptionAndChanges)
{
    const uint8 five[] = {1, 2, 3, 4, 255};
    VRefPtr<VJSONBlob> blob(VJSONBlob::CreateBlob(five, sizeof(five)));
    VJSONValue byte;
    EXPECT_EQ(blob->GetByteAt(4, byte), VE_OK);
    EXPECT_EQ(byte.GetNumber(), 255);
    StErrorContextInstaller errors(false, true);
    EXPECT_EQ(blob->GetByteAt(5, byte), MakeVError(kSIGNATURE_OSRT, -10713));
    EXPECT_EQ(VJSONBlob::RefuseChange(), MakeVError(kSIGNATURE_OSRT, -10702));
    EXPECT_EQ(blob->GetSize(), 5u);

    VString text;
    blob->GetDescription(text);
    EXPECT_EQ(to_string(text), "5 bytes");
    VRefPtr<VJSONBlob> empty(VJSONBlob::CreateBlob(nullptr, 0));
    empty->GetDescription(text);
    EXPECT_EQ(to_string(text), "0 bytes");
    EXPECT_EQ(empty->GetBytes(), nullptr);
    std::vector<VString> names;
    empty->GetPropertyNames(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(to_string(names[0]), "size");
}

TEST(VJSONBlob, Payload)
{
    const uint8 three[] = {7, 8, 9};
    VRefPtr<VJSONBlob> blob(VJSONBlob::CreateBlob(three, sizeof(three)));
    VRefPtr<VJSONBlob> slice(blob->CreateSliceBlob(1, 3));
    VMemoryBuffer<> buffer;
    ASSERT_EQ(slice->WritePayload(buffer), VE_OK);
    // The int64 count, then the bytes of the view only.
    std::vector<uint8> expected(8, 0);
    expected[0] = 2;
    expected.push_back(8);
    expected.push_back(9);
    const auto* written = static_cast<const uint8*>(buffer.GetDataPtr());
    EXPECT_EQ(std::vector<uint8>(written, written + buffer.GetDataSize()), expected);

    VError error = VE_UNKNOWN_ERROR;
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
    SharedBuffer* buffer = SharedBuffer::Create(text, 3);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetCount(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->GetBytes()), 3), "abc");
    buffer->Retain();
    buffer->Release();
    buffer->Release();  // freed: the sanitizers see a leak or a double free otherwise
    EXPECT_EQ(SharedBuffer::Create(~0ull), nullptr);
}

}  // namespace
}  // namespace vemo
