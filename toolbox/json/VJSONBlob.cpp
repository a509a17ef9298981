#include "toolbox/json/VJSONBlob.h"

#include <algorithm>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/SharedBuffer.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {

namespace {

constexpr VError kErrorReadOnly = MakeVError(kSIGNATURE_OSRT, -10702);

}  // namespace

VJSONBlob::VJSONBlob(SharedBuffer* buffer, uint64 start, uint64 end) : fBuffer(buffer), fStart(start), fEnd(end)
{
    if (fBuffer != nullptr)
        fBuffer->Retain();
    else
        fStart = fEnd = 0;
}

VJSONBlob::~VJSONBlob()
{
    if (fBuffer != nullptr)
        fBuffer->Release();
}

VJSONBlob* VJSONBlob::CreateBlob(const void* bytes, size_t count)
{
    if (count == 0)
        return new VJSONBlob(nullptr, 0, 0);
    SharedBuffer* buffer = SharedBuffer::Create(bytes, count);
    if (buffer == nullptr) {
        _ThrowError(VE_MEMORY_FULL);
        return nullptr;
    }
    auto* blob = new VJSONBlob(buffer, 0, count);
    buffer->Release();  // the blob holds it
    return blob;
}

VJSONBlob* VJSONBlob::CreateFromPayload(const void* payload, size_t length, VError* outError)
{
    VJSONBlob* blob = CreateBlob(payload, length);
    if (outError != nullptr)
        *outError = blob != nullptr ? VE_OK : VE_MEMORY_FULL;
    return blob;
}

VJSONBlob* VJSONBlob::CreateSliceBlob(int64 start, int64 end) const
{
    const int64 size = static_cast<int64>(GetSize());
    const auto clamp = [size](int64 offset) {
        if (offset < 0)
            offset = std::max<int64>(size + offset, 0);
        return std::min(offset, size);
    };
    start = clamp(start);
    end = clamp(end);
    if (start >= end)
        return new VJSONBlob(nullptr, 0, 0);
    return new VJSONBlob(fBuffer, fStart + static_cast<uint64>(start), fStart + static_cast<uint64>(end));
}

const uint8* VJSONBlob::GetBytes() const noexcept
{
    return fBuffer != nullptr ? fBuffer->GetBytes() + fStart : nullptr;
}

const VString& VJSONBlob::KeySize()
{
    static const VString sKey("size");
    return sKey;
}

bool VJSONBlob::GetNamedProperty(const VString& name, VJSONValue& out) const
{
    if (!name.EqualToStringRaw(KeySize()))
        return false;
    out.SetNumber(static_cast<double>(GetSize()));
    return true;
}

void VJSONBlob::GetPropertyNames(std::vector<VString>& names) const
{
    names.push_back(KeySize());
}

VError VJSONBlob::GetByteAt(uint64 index, VJSONValue& out) const
{
    if (index >= GetSize()) {
        _ThrowError(VE_JSON_INDEX_OUT_OF_RANGE);
        return VE_JSON_INDEX_OUT_OF_RANGE;
    }
    out.SetNumber(static_cast<double>(GetBytes()[index]));
    return VE_OK;
}

VError VJSONBlob::RefuseChange()
{
    _ThrowError(kErrorReadOnly);
    return kErrorReadOnly;
}

void VJSONBlob::GetDescription(VString& out) const
{
    out.Printf("%zu bytes", static_cast<size_t>(GetSize()));
}

VError VJSONBlob::WritePayload(VMemoryBuffer<>& buffer) const
{
    const int64 size = static_cast<int64>(GetSize());
    if (!buffer.AddData(&size, sizeof(size)) ||
        (size > 0 && !buffer.AddData(GetBytes(), static_cast<size_t>(size)))) {
        _ThrowError(VE_MEMORY_FULL);
        return VE_MEMORY_FULL;
    }
    return VE_OK;
}

}  // namespace vemo
