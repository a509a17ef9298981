/*
 * Implements an immutable byte view over a reference-counted SharedBuffer, and the JSON object
 * wrapped around it. Two layers work together: CreateBlob and CreateSliceBlob build the bare view,
 * and _Wrap puts it in a VJSONObject for scripts and native callers. The script entry points
 * do_instantiate and do_slice read their parameters and then go through that same path. The IJSON_
 * methods at the end hold little logic of their own; they translate the results of the data
 * methods into EJSONStatus values. No method writes to the offsets or the bytes after
 * construction, which is what lets slices and clones share them.
 */
#include "toolbox/json/VJSONBlob.h"

#include <algorithm>
#include <cmath>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/IJSONFunctionContext.h"
#include "toolbox/json/JSONClassErrors.h"
#include "toolbox/json/JSONClassTools.h"
#include "toolbox/json/SharedBuffer.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {

namespace {

constexpr VError kErrorReadOnly = MakeVError(kSIGNATURE_OSRT, -10702);

// A slice bound: truncated toward zero; NaN reads as 0 and the numbers past
// the 64-bit range as its ends, rather than an undefined conversion.
int64 SliceBound(double number)
{
    // NaN has to be caught first: both range comparisons below are false for it, so it would reach
    // the cast.
    if (std::isnan(number))
        return 0;
    const double truncated = std::trunc(number);
    // As a double this constant is rounded up to 2^63, one more than INT64_MAX, so `>=` also
    // catches the first value that the cast could not represent. For example 1e300 gives
    // INT64_MAX, while -2.7 has become -2 and passes through to the cast.
    if (truncated >= 9223372036854775807.0)
        return INT64_MAX;
    if (truncated <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64>(truncated);
}

JSONNativeClass& BlobClass()
{
    // Built on the first call and kept for the life of the process. The language makes the
    // initialisation of a local static happen once even when several threads arrive together.
    static JSONNativeClass sClass("Blob", {{VString("slice"), VJSONBlob::do_slice, 0}}, VJSONBlob::do_instantiate);
    return sClass;
}

}  // namespace

VJSONBlob::VJSONBlob(SharedBuffer* buffer, uint64 start, uint64 end) : fBuffer(buffer), fStart(start), fEnd(end)
{
    // The blob takes its own reference, so the creator still has to drop the one it holds. Without
    // a buffer the offsets passed in are ignored and set to 0, so that GetSize() gives 0 and no
    // reader goes on to use the null pointer from GetBytes().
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

// ---- Blob objects ------------------------------------------------------------

VJSONObject* VJSONBlob::_Wrap(VJSONBlob* blob)
{
    // A null blob means that its creation failed and has already pushed its error, so null is
    // passed on without a second one.
    if (blob == nullptr)
        return nullptr;
    VRefPtr<VJSONObject> classObject = GetClass();
    auto* object = new VJSONObject(classObject.Get(), blob, false);
    blob->Release();  // the object holds it
    return object;
}

VJSONObject* VJSONBlob::Create(const void* bytes, size_t count)
{
    return _Wrap(CreateBlob(bytes, count));
}

VJSONObject* VJSONBlob::CreateSlice(int64 start, int64 end) const
{
    return _Wrap(CreateSliceBlob(start, end));
}

VJSONBlob* VJSONBlob::CastJSONObject(const VJSONObject* object)
{
    // dynamic_cast also gives null for an object without a native implementation, so plain objects
    // and objects of other native classes end the same way.
    return object != nullptr ? dynamic_cast<VJSONBlob*>(object->GetImplementation()) : nullptr;
}

VJSONBlob* VJSONBlob::GetThis(const IJSONFunctionContext* context)
{
    return context != nullptr ? CastJSONObject(context->GetThisObject()) : nullptr;
}

VRefPtr<VJSONObject> VJSONBlob::GetClass()
{
    // The first call builds the static in BlobClass(), so any path that wraps a blob also sets up
    // the class.
    return BlobClass().Get();
}

IJSONObject* VJSONBlob::CreateIJSONObject(VJSONObject* /*object*/, uint32 /*signature*/, const void* payload,
                                          size_t length, VRefPtr<VJSONObject>& outClassObject, VError* outError)
{
    VJSONBlob* blob = CreateFromPayload(payload, length, outError);
    // The class is handed out only with a blob; on failure `outClassObject` keeps the value it
    // had.
    if (blob != nullptr)
        outClassObject = GetClass();
    return blob;
}

VJSONObject* VJSONBlob::do_instantiate(VJSONObject* /*classObject*/, IJSONFunctionContext* context)
{
    const int32 count = context->GetParamCount();
    // The count is checked before any parameter is read, so a call with too many has no other
    // effect than the error.
    if (count > 1) {
        _ThrowError(VE_JSON_TOO_MANY_PARAMS);
        return nullptr;
    }
    if (count == 0)
        return Create(nullptr, 0);
    // Not a blob: OSRT 54 is pushed, and the blob is empty.
    const IJSONFunctionContext::BlobParam source = context->GetBlobParam(1, false);
    // Create copies the bytes, so the new blob shares no buffer with its source, unlike a slice.
    return Create(source.fData, static_cast<size_t>(source.fSize));
}

EJSONStatus VJSONBlob::do_slice(const VJSONObject* /*object*/, IJSONFunctionContext* context)
{
    const VJSONBlob* blob = GetThis(context);
    // Fails without pushing an error of its own when the function is called on something that is
    // not a blob.
    if (blob == nullptr)
        return eJSONStatusFailed;
    double number = 0;
    // A bound of another type than number or undefined pushes OSRT 7 and
    // takes its default.
    const int64 start = context->GetNumberOptParam(1, &number) ? SliceBound(number) : 0;
    // `number` is reused for both bounds, but it is read only when the call just before returned
    // true, so the start can never leak into the end. With a 10-byte blob, slice(-3) gives start
    // -3 and end 10, which CreateSliceBlob turns into bytes 7 to 10.
    const int64 end = context->GetNumberOptParam(2, &number) ? SliceBound(number) : static_cast<int64>(blob->GetSize());
    VRefPtr<VJSONObject> slice(blob->CreateSlice(start, end));
    context->SetResult(VJSONValue(slice.Get()), 5);
    return eJSONStatusDone;
}

// ---- The data ----------------------------------------------------------------

VJSONBlob* VJSONBlob::CreateBlob(const void* bytes, size_t count)
{
    // Zero bytes never reach SharedBuffer::Create, so `bytes` may be null here and a null return
    // from that call can be treated as lack of memory.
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
    // CreateBlob returns null only when memory is short, which is why a null blob can be mapped to
    // this single error code. `outError` may be null.
    if (outError != nullptr)
        *outError = blob != nullptr ? VE_OK : VE_MEMORY_FULL;
    return blob;
}

VJSONBlob* VJSONBlob::CreateSliceBlob(int64 start, int64 end) const
{
    const int64 size = static_cast<int64>(GetSize());
    const auto clamp = [size](int64 offset) {
        // The sum cannot overflow, even for INT64_MIN, because a negative offset is added to a
        // size that is not negative. With size 10, -3 becomes 7, -20 becomes 0 and 25 becomes 10.
        if (offset < 0)
            offset = std::max<int64>(size + offset, 0);
        return std::min(offset, size);
    };
    start = clamp(start);
    end = clamp(end);
    // An empty slice gets no buffer and so does not keep the source's bytes in memory. An empty
    // source also ends here, since both bounds are clamped to 0; below this point fBuffer is
    // therefore not null.
    if (start >= end)
        return new VJSONBlob(nullptr, 0, 0);
    // The bounds are relative to this view and the offsets to the buffer, so fStart is added.
    // Slicing 1 to 3 out of a view on bytes 4 to 10 gives a view on bytes 5 to 7.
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
    // This must come before GetBytes(), which is null for an empty blob; with size 0 every index
    // is refused here.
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
    // The count comes first, in the machine's own byte order, and the bytes follow: a 3-byte blob
    // adds 8 + 3 = 11 bytes. For an empty blob the count stands alone, because GetBytes() has no
    // pointer to give.
    if (!buffer.AddData(&size, sizeof(size)) ||
        (size > 0 && !buffer.AddData(GetBytes(), static_cast<size_t>(size)))) {
        _ThrowError(VE_MEMORY_FULL);
        return VE_MEMORY_FULL;
    }
    return VE_OK;
}

// ---- As the native implementation of its object ----------------------------

EJSONStatus VJSONBlob::IJSON_GetProperty(const VJSONObject*, const VString& name, VJSONValue& out,
                                         VDBLanguageContext*) const
{
    // Other names are reported as not handled, with no error pushed, rather than as failed.
    return GetNamedProperty(name, out) ? eJSONStatusDone : eJSONStatusNotHandled;
}

EJSONStatus VJSONBlob::IJSON_SetProperty(VJSONObject*, const VString&, const VJSONValue&, VDBLanguageContext*)
{
    RefuseChange();
    return eJSONStatusFailed;
}

EJSONStatus VJSONBlob::IJSON_Clone(const VJSONObject* object, VJSONCloner&, VJSONValue& out, VError& error) const
{
    // Blobs never change: a clone refers to the same object.
    out.SetObject(const_cast<VJSONObject*>(object));
    error = VE_OK;
    return eJSONStatusDone;
}

uint32 VJSONBlob::IJSON_GetBinarySignature() const
{
    return kSignature;
}

EJSONStatus VJSONBlob::IJSON_WriteToBuffer(Buffer& buffer, VError& error) const
{
    error = WritePayload(buffer);
    return error == VE_OK ? eJSONStatusDone : eJSONStatusFailed;
}

EJSONStatus VJSONBlob::IJSON_GetPropertyNames(std::vector<VString>& names) const
{
    GetPropertyNames(names);
    return eJSONStatusDone;
}

EJSONStatus VJSONBlob::IJSON_GetDescription(const VJSONObject*, VString& out) const
{
    GetDescription(out);
    return eJSONStatusDone;
}

EJSONStatus VJSONBlob::IJSON_GetPropertyByIndex(const VJSONObject*, size_t index, VJSONValue& out) const
{
    return GetByteAt(index, out) == VE_OK ? eJSONStatusDone : eJSONStatusFailed;
}

EJSONStatus VJSONBlob::IJSON_GetCountPropertiesByIndex(const VJSONObject*, uint64& count) const
{
    count = GetSize();
    return eJSONStatusDone;
}

bool VJSONBlob::IJSON_IsSharable(const VJSONObject*, bool& flag) const
{
    // The answer is in `flag`; the return value is true although the flag is false, so the two
    // must not be mixed up.
    flag = false;
    return true;
}

}  // namespace vemo
