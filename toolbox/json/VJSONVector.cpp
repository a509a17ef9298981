#include "toolbox/json/VJSONVector.h"

#include <cstring>
#include <new>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/json/VVectorData.h"

namespace vemo {

namespace {

constexpr VError kErrorReadOnly = MakeVError(kSIGNATURE_OSRT, -10702);

VError Throw(VError error)
{
    _ThrowError(error);
    return error;
}

}  // namespace

VJSONVector::VJSONVector(std::vector<double>&& values) : fData(new VVectorData(std::move(values))) {}

VJSONVector::VJSONVector(VVectorData* data) : fData(data)
{
    if (fData != nullptr)
        fData->Retain();
}

VJSONVector::~VJSONVector()
{
    if (fData != nullptr)
        fData->Release();
}

VError VJSONVector::Allocate(size_t count, std::vector<double>& values)
{
    try {
        values.resize(count, 0.0);
    } catch (const std::bad_alloc&) {
        return Throw(VE_MEMORY_FULL);
    } catch (const std::length_error&) {
        return Throw(VE_MEMORY_FULL);
    }
    return VE_OK;
}

VError VJSONVector::ValuesFromArray(const VJSONArray* array, std::vector<double>& values)
{
    if (array == nullptr)
        return Throw(VE_INVALID_PARAMETER);
    if (const VError error = Allocate(array->GetCount(), values); error != VE_OK)
        return error;
    for (size_t i = 0; i < values.size(); ++i) {
        const VJSONValue element = array->GetAt(i);
        if (!element.IsNumber())
            return Throw(VE_INVALID_PARAMETER);
        values[i] = element.GetNumber();
    }
    return VE_OK;
}

VJSONVector* VJSONVector::CreateFromPayload(const void* payload, size_t length, VError* outError)
{
    VError error = VE_OK;
    std::vector<double> values;
    if (length % sizeof(double) != 0)
        error = Throw(VE_INVALID_PARAMETER);
    else
        error = Allocate(length / sizeof(double), values);
    if (outError != nullptr)
        *outError = error;
    if (error != VE_OK)
        return nullptr;
    if (length > 0)
        std::memcpy(values.data(), payload, length);
    return new VJSONVector(std::move(values));
}

size_t VJSONVector::GetLength() const noexcept
{
    return fData != nullptr ? fData->GetCount() : 0;
}

const VString& VJSONVector::KeyLength()
{
    static const VString sKey("length");
    return sKey;
}

bool VJSONVector::GetNamedProperty(const VString& name, VJSONValue& out) const
{
    if (!name.EqualToStringRaw(KeyLength()))
        return false;
    out.SetNumber(static_cast<double>(GetLength()));
    return true;
}

void VJSONVector::GetPropertyNames(std::vector<VString>& names) const
{
    names.push_back(KeyLength());
}

VError VJSONVector::GetElementAt(uint64 index, VJSONValue& out) const
{
    if (index >= GetLength())
        return Throw(VE_JSON_INDEX_OUT_OF_RANGE);
    out.SetNumber(fData->GetValues()[static_cast<size_t>(index)]);
    return VE_OK;
}

VError VJSONVector::RefuseChange()
{
    return Throw(kErrorReadOnly);
}

VJSONVector* VJSONVector::CloneData() const
{
    return new VJSONVector(fData);
}

void VJSONVector::GetStringifiedText(VString& out)
{
    out.FromCString("\"[object Vector]\"");
}

void VJSONVector::GetDescription(VString& out) const
{
    out.FromCString("Vector, length: ");
    out.AppendLong8(static_cast<int64>(GetLength()));
}

VError VJSONVector::WritePayload(VMemoryBuffer<>& buffer) const
{
    const int64 size = static_cast<int64>(GetLength() * sizeof(double));
    if (!buffer.AddData(&size, sizeof(size)) ||
        (size > 0 && !buffer.AddData(fData->GetValues().data(), static_cast<size_t>(size))))
        return Throw(VE_MEMORY_FULL);
    return VE_OK;
}

VError VJSONVector::ToArray(VJSONValue& out) const
{
    VJSONValue result(JSON_array);
    VJSONArray* array = result.GetArray();
    const size_t length = GetLength();
    if (!array->Resize(length, JSON_null))
        return Throw(VE_MEMORY_FULL);
    for (size_t i = 0; i < length; ++i)
        array->SetAt(i, VJSONValue(fData->GetValues()[i]), false);
    out = std::move(result);
    return VE_OK;
}

namespace {

using Similarity = bool (*)(const VVectorData&, const VVectorData&, double&);

VError Compare(const VJSONVector& self, const VJSONVector* other, double& result, Similarity similarity)
{
    result = 0;
    if (other == nullptr || self.GetLength() != other->GetLength())
        return Throw(VE_INVALID_PARAMETER);
    if (self.GetLength() == 0)
        return VE_OK;
    similarity(*self.GetData(), *other->GetData(), result);
    return VE_OK;
}

}  // namespace

VError VJSONVector::EuclideanDistance(const VJSONVector* other, double& result) const
{
    return Compare(*this, other, result, VVectorData::DoEuclideanDistance);
}

VError VJSONVector::DotSimilarity(const VJSONVector* other, double& result) const
{
    return Compare(*this, other, result, VVectorData::DoDotProduct);
}

VError VJSONVector::CosineSimilarity(const VJSONVector* other, double& result) const
{
    return Compare(*this, other, result, VVectorData::DoCosineSimilarity);
}

}  // namespace vemo
