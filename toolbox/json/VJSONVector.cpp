/*
 * Implements a read-only vector of doubles as a native JSON class: built from an array or a binary
 * payload, read by index, compared with another vector and turned back into an array. Script calls
 * enter through the do_ functions, which check the call and hand over to the data methods; the
 * IJSON_ methods answer operations on the object itself and translate a VError into a status. An
 * error is pushed where it is found, so the layers above only pass the failure on. The values live
 * in a reference counted VVectorData, and null stands for an empty vector, so the data is
 * dereferenced only after the length is known.
 */
#include "toolbox/json/VJSONVector.h"

#include <cstring>
#include <new>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/IJSONFunctionContext.h"
#include "toolbox/json/JSONClassTools.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/json/VVectorData.h"

namespace vemo {

namespace {

constexpr VError kErrorReadOnly = MakeVError(kSIGNATURE_OSRT, -10702);

// Pushes the error and hands the same value back, so that a failing path can report and leave in
// one return statement.
VError Throw(VError error)
{
    _ThrowError(error);
    return error;
}

JSONNativeClass& VectorClass()
{
    // A local static is built on the first call and stays until the process ends, so all callers
    // share one JSONNativeClass and nothing is set up before something asks for the class.
    static JSONNativeClass sClass("Vector",
                                  {{VString("euclideanDistance"), VJSONVector::do_euclideanDistance, 0},
                                   {VString("dotSimilarity"), VJSONVector::do_dotSimilarity, 0},
                                   {VString("cosineSimilarity"), VJSONVector::do_cosineSimilarity, 0},
                                   {VString("toCollection"), VJSONVector::do_toCollection, 0}},
                                  VJSONVector::do_instantiate);
    return sClass;
}

using Similarity = VError (VJSONVector::*)(const VJSONVector*, double&) const;

// A similarity of the this vector with the one parameter.
EJSONStatus CallSimilarity(IJSONFunctionContext* context, Similarity similarity)
{
    // GetThis answers null for a null context too, so the test on self has to stay first: it keeps
    // GetParamCount from being called on a null context.
    const VJSONVector* self = VJSONVector::GetThis(context);
    if (self == nullptr || context->GetParamCount() != 1) {
        Throw(VE_INVALID_PARAMETER);
        return eJSONStatusFailed;
    }
    // Parameters count from 1. The kind of vector is not checked here: CastJSONObject gives null
    // for any other object, and Compare turns that null into the error, which is thus pushed once.
    const VJSONVector* other = VJSONVector::CastJSONObject(context->GetParam(1).GetObject());
    double result = 0;
    // A parameter that is no vector, or one of another length: vemo 3.
    if ((self->*similarity)(other, result) != VE_OK)
        return eJSONStatusFailed;
    context->SetResult(VJSONValue(result), 5);
    return eJSONStatusDone;
}

}  // namespace

// ---- Vector objects ------------------------------------------------------------

VJSONObject* VJSONVector::Create(std::vector<double>&& values)
{
    // The VRefPtr keeps the class object alive until the new object has been built with it.
    VRefPtr<VJSONObject> classObject = GetClass();
    auto* vector = new VJSONVector(std::move(values));
    auto* object = new VJSONObject(classObject.Get(), vector, false);
    vector->Release();  // the object holds it
    return object;
}

VJSONVector* VJSONVector::CastJSONObject(const VJSONObject* object)
{
    // The pointer is borrowed: no reference is added, so it may be used only while the object
    // keeps its implementation. The cast tells a vector from other native implementations and
    // passes a null one through.
    return object != nullptr ? dynamic_cast<VJSONVector*>(object->GetImplementation()) : nullptr;
}

VJSONVector* VJSONVector::GetThis(const IJSONFunctionContext* context)
{
    return context != nullptr ? CastJSONObject(context->GetThisObject()) : nullptr;
}

VRefPtr<VJSONObject> VJSONVector::GetClass()
{
    return VectorClass().Get();
}

IJSONObject* VJSONVector::CreateIJSONObject(VJSONObject* /*object*/, uint32 /*signature*/, const void* payload,
                                            size_t length, VRefPtr<VJSONObject>& outClassObject, VError* outError)
{
    // On failure outClassObject stays as it was and the reason is in outError. On success the
    // caller gets the vector with the one reference it was created with.
    VJSONVector* vector = CreateFromPayload(payload, length, outError);
    if (vector != nullptr)
        outClassObject = GetClass();
    return vector;
}

VJSONObject* VJSONVector::do_instantiate(VJSONObject* /*classObject*/, IJSONFunctionContext* context)
{
    // Any count other than one leaves a default value here, so a wrong count and a parameter of
    // the wrong kind fail at the same place, in ValuesFromArray.
    const VJSONValue source = context->GetParamCount() == 1 ? context->GetParam(1) : VJSONValue();
    std::vector<double> values;
    // Not one array (ValuesFromArray refuses null), or an element that is
    // not a number: vemo 3.
    if (ValuesFromArray(source.GetArray(), values) != VE_OK)
        return nullptr;
    return Create(std::move(values));
}

EJSONStatus VJSONVector::do_euclideanDistance(const VJSONObject*, IJSONFunctionContext* context)
{
    return CallSimilarity(context, &VJSONVector::EuclideanDistance);
}

EJSONStatus VJSONVector::do_dotSimilarity(const VJSONObject*, IJSONFunctionContext* context)
{
    return CallSimilarity(context, &VJSONVector::DotSimilarity);
}

EJSONStatus VJSONVector::do_cosineSimilarity(const VJSONObject*, IJSONFunctionContext* context)
{
    return CallSimilarity(context, &VJSONVector::CosineSimilarity);
}

EJSONStatus VJSONVector::do_toCollection(const VJSONObject*, IJSONFunctionContext* context)
{
    const VJSONVector* self = GetThis(context);
    if (self == nullptr || context->GetParamCount() != 0) {
        Throw(VE_INVALID_PARAMETER);
        return eJSONStatusFailed;
    }
    VJSONValue collection;
    // ToArray has already pushed its error when it fails, and the result of the call is set only
    // after it succeeded.
    if (self->ToArray(collection) != VE_OK)
        return eJSONStatusFailed;
    context->SetResult(collection, 5);
    return eJSONStatusDone;
}

// ---- The data --------------------------------------------------------------------

VJSONVector::VJSONVector(std::vector<double>&& values) : fData(new VVectorData(std::move(values))) {}

// Takes a reference of its own, so the one behind the passed pointer stays with its owner. The
// other constructor keeps the reference that comes with new; either way the destructor has exactly
// one to release.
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
        // resize throws length_error for a count beyond what a vector can ever hold and bad_alloc
        // when the memory is missing. Both become the same VError, so neither exception leaves
        // this method, and the values are unchanged after either.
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
    // The values were sized beforehand, so a failure midway leaves them partly filled: [1, "a", 3]
    // ends with the error and 1, 0, 0. Callers must drop them unless the answer is VE_OK.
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
    // Only whole doubles are accepted: 24 bytes give three elements, while 20 leave a remainder of
    // 4 and are refused before anything is allocated.
    if (length % sizeof(double) != 0)
        error = Throw(VE_INVALID_PARAMETER);
    else
        error = Allocate(length / sizeof(double), values);
    // Written on success as well, as VE_OK, so the caller need not set it beforehand.
    if (outError != nullptr)
        *outError = error;
    if (error != VE_OK)
        return nullptr;
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes. For the rest, copying bytes means that the payload needs no alignment; the doubles
    // are taken in the byte order of the machine.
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
    // The index is compared before it is narrowed, so the cast below cannot lose bits. The test
    // also covers a vector without data, whose length is 0.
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
    // Costs one more reference and no copy of the values. Sharing them is sound because no method
    // here changes the values once the vector exists.
    return new VJSONVector(fData);
}

// The quotes belong to the text, because VJSONWriter appends what IJSON_Stringify gives as it
// stands, without quoting or escaping it.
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
    // Bytes are counted, not elements: three doubles give 24, followed by their 24 bytes, 32 in
    // all. An empty vector writes just the count 0, and the size test then keeps fData, perhaps
    // null, from being touched.
    const int64 size = static_cast<int64>(GetLength() * sizeof(double));
    if (!buffer.AddData(&size, sizeof(size)) ||
        (size > 0 && !buffer.AddData(fData->GetValues().data(), static_cast<size_t>(size))))
        return Throw(VE_MEMORY_FULL);
    return VE_OK;
}

VError VJSONVector::ToArray(VJSONValue& out) const
{
    // The array is built aside and moved out at the end, so `out` keeps its former value when the
    // resize fails.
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

using DataSimilarity = bool (*)(const VVectorData&, const VVectorData&, double&);

VError Compare(const VJSONVector& self, const VJSONVector* other, double& result, DataSimilarity similarity)
{
    // Set first, so that the refusals below leave 0 and not whatever the caller had there.
    result = 0;
    if (other == nullptr || self.GetLength() != other->GetLength())
        return Throw(VE_INVALID_PARAMETER);
    // Two empty vectors answer 0 for all three similarities. The return is needed because either
    // may have null data; past it, equal lengths above 0 mean that both have some.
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

// ---- As the native implementation of its object ------------------------------

EJSONStatus VJSONVector::IJSON_GetProperty(const VJSONObject*, const VString& name, VJSONValue& out,
                                           VDBLanguageContext*) const
{
    // The member functions are found through the class.
    return GetNamedProperty(name, out) ? eJSONStatusDone : eJSONStatusNotHandled;
}

EJSONStatus VJSONVector::IJSON_SetProperty(VJSONObject*, const VString&, const VJSONValue&, VDBLanguageContext*)
{
    // Refuses every name alike, "length" included; the status is failed and not "not handled".
    RefuseChange();
    return eJSONStatusFailed;
}

EJSONStatus VJSONVector::IJSON_RemoveProperty(VJSONObject*, const VString&)
{
    RefuseChange();
    return eJSONStatusFailed;
}

EJSONStatus VJSONVector::IJSON_GetPropertyNames(std::vector<VString>& names) const
{
    // Gives "length" alone. The elements are not listed by name but counted by
    // IJSON_GetCountPropertiesByIndex and read by index.
    GetPropertyNames(names);
    return eJSONStatusDone;
}

EJSONStatus VJSONVector::IJSON_GetPropertyByIndex(const VJSONObject*, size_t index, VJSONValue& out) const
{
    return GetElementAt(index, out) == VE_OK ? eJSONStatusDone : eJSONStatusFailed;
}

EJSONStatus VJSONVector::IJSON_GetCountPropertiesByIndex(const VJSONObject*, uint64& count) const
{
    count = GetLength();
    return eJSONStatusDone;
}

EJSONStatus VJSONVector::IJSON_WriteToBuffer(Buffer& buffer, VError& error) const
{
    error = WritePayload(buffer);
    return error == VE_OK ? eJSONStatusDone : eJSONStatusFailed;
}

EJSONStatus VJSONVector::IJSON_CloneImpl(const VJSONObject*, VJSONCloner&, IJSONObject*& outImpl, bool& outShared,
                                         VError& error) const
{
    // The cloner is not needed, since doubles refer to no further JSON objects. The new vector's
    // one reference passes to the caller.
    outImpl = CloneData();
    outShared = false;
    error = VE_OK;
    return eJSONStatusDone;
}

EJSONStatus VJSONVector::IJSON_Stringify(const VJSONObject*, VJSONWriter&, VString& out, VError& error) const
{
    GetStringifiedText(out);
    error = VE_OK;
    return eJSONStatusDone;
}

EJSONStatus VJSONVector::IJSON_GetDescription(const VJSONObject*, VString& out) const
{
    GetDescription(out);
    return eJSONStatusDone;
}

uint32 VJSONVector::IJSON_GetBinarySignature() const
{
    return kSignature;
}

bool VJSONVector::IJSON_IsSharable(const VJSONObject*, bool& flag) const
{
    flag = false;
    return true;
}

}  // namespace vemo
