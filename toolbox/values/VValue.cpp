/*
 * Supplies the default behaviour of values and keeps the process-wide registry that finds a kind's
 * info by its number. The defaults describe a value without content: it compares equal, takes no
 * packed space and has no JSON form. Many of them forward to a more basic virtual method, so a
 * class that overrides the basic comparison gets the equality, swapped, beginning and _Like forms
 * with it. Infos enter the registry through RegisterValueInfo, and NewValueFromValueKind looks a
 * kind up there and lets its info make the value. SetNull and SetDirty change the flags and tell
 * the subclass through hooks.
 */
#include "toolbox/values/VValue.h"

#include <map>
#include <new>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/files/VStream.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VString_info.h"
#include "toolbox/values/VArrayBlob.h"
#include "toolbox/values/VArrayBoolean.h"
#include "toolbox/values/VArrayByte.h"
#include "toolbox/values/VArrayDuration.h"
#include "toolbox/values/VArrayImage.h"
#include "toolbox/values/VArrayLong.h"
#include "toolbox/values/VArrayLong8.h"
#include "toolbox/values/VArrayReal.h"
#include "toolbox/values/VArrayString.h"
#include "toolbox/values/VArrayTime.h"
#include "toolbox/values/VArrayWord.h"
#include "toolbox/values/VBlob.h"
#include "toolbox/values/VBlobWithPtr.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VByte.h"
#include "toolbox/values/VEmpty.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VLong8.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VTime.h"
#include "toolbox/values/VUUID.h"
#include "toolbox/values/VValueInfo.h"
#include "toolbox/values/VWord.h"

namespace vemo {

namespace {

using InfoMap = std::map<ValueKind, const VValueInfo*>;

// Made by the first registration and never destroyed: value infos of other
// translation units register before main and unregister after it, in any
// order relative to this file.
InfoMap* sInfos = nullptr;

}  // namespace

// Each kind registers itself from the static info object of its class. In a
// static library an object file is linked only when something refers to it,
// so this table (with external linkage, so that it is kept) refers to every
// kind's info: whatever links the value base links every kind.
extern const VValueInfo* const kBuiltInValueInfos[];
// The entries are only addresses, so the table can refer to infos that are not constructed yet;
// registering is left to the infos' own constructors.
const VValueInfo* const kBuiltInValueInfos[] = {
    &VEmpty::sInfo,       &VBoolean::sInfo,    &VByte::sInfo,         &VWord::sInfo,      &VLong::sInfo,
    &VLong8::sInfo,       &VReal::sInfo,       &VTime::sInfo,         &VDuration::sInfo,  &VString::sInfo,
    &VBlob::sInfo,        &VUUID::sInfo,       &VArrayBoolean::sInfo, &VArrayByte::sInfo, &VArrayWord::sInfo,
    &VArrayLong::sInfo,   &VArrayLong8::sInfo, &VArrayReal::sInfo,    &VArrayTime::sInfo, &VArrayDuration::sInfo,
    &VArrayString::sInfo, &VArrayImage::sInfo, &VArrayBlob::sInfo,
};

const VValueInfo* VValue::GetValueInfo() const
{
    // Built on the first call, so kind 65535 stays out of the registry until a class without an
    // override is asked for its info.
    static const VValueInfo_default<VEmpty, VK_DEFAULT> sDefaultInfo;
    return &sDefaultInfo;
}

void VValue::Clear() {}

const VValueSingle* VValue::IsVValueSingle() const
{
    return nullptr;
}

VValueSingle* VValue::IsVValueSingle()
{
    return nullptr;
}

VError VValue::FromJSONString(const VString& /*text*/, uint32 /*options*/)
{
    // The error is both pushed and returned, so it stays on record even when a caller ignores the
    // result.
    _ThrowError(VE_UNIMPLEMENTED);
    return VE_UNIMPLEMENTED;
}

VError VValue::GetJSONString(VString& /*text*/, uint32 /*options*/) const
{
    _ThrowError(VE_UNIMPLEMENTED);
    return VE_UNIMPLEMENTED;
}

VError VValue::FromJSONValue(const VJSONValue& /*json*/)
{
    _ThrowError(VE_UNIMPLEMENTED);
    return VE_UNIMPLEMENTED;
}

VError VValue::GetJSONValue(VJSONValue& json, uint32 /*options*/) const
{
    json.SetUndefined();
    _ThrowError(VE_UNIMPLEMENTED);
    return VE_UNIMPLEMENTED;
}

CompareResult VValue::CompareToSameKindWithOptions(const VValue* /*other*/, const VCompareOptions& /*options*/) const
{
    return CR_EQUAL;
}

bool VValue::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const
{
    // Rests on the comparison, so overriding that one method keeps equality and order in
    // agreement.
    return CompareToSameKindWithOptions(other, options) == CR_EQUAL;
}

CompareResult VValue::CompareToSameKindPtrWithOptions(const void* /*data*/, const VCompareOptions& /*options*/) const
{
    return CR_EQUAL;
}

bool VValue::EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const
{
    return CompareToSameKindPtrWithOptions(data, options) == CR_EQUAL;
}

CompareResult VValue::Swap_CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const
{
    // The inner call compares this value with the data; the swapped form answers for the data
    // against this value. CR_SMALLER thus becomes CR_BIGGER, while CR_EQUAL and CR_UNRELEVANT stay
    // as they are.
    return InvertCompResult(CompareToSameKindPtrWithOptions(data, options));
}

CompareResult VValue::CompareToSameKind(const VValue* /*other*/, bool /*diacritical*/) const
{
    return CR_EQUAL;
}

CompareResult VValue::CompareBeginingToSameKind(const VValue* other, bool diacritical) const
{
    // A kind that can match just a prefix has to override this; otherwise the whole value is
    // compared.
    return CompareToSameKind(other, diacritical);
}

bool VValue::EqualToSameKind(const VValue* other, bool diacritical) const
{
    return CompareToSameKind(other, diacritical) == CR_EQUAL;
}

bool VValue::FromValueSameKind(const VValue* /*other*/)
{
    return false;
}

CompareResult VValue::CompareToSameKindPtr(const void* /*data*/, bool /*diacritical*/) const
{
    return CR_EQUAL;
}

CompareResult VValue::Swap_CompareToSameKindPtr(const void* data, bool diacritical) const
{
    return InvertCompResult(CompareToSameKindPtr(data, diacritical));
}

CompareResult VValue::CompareBeginingToSameKindPtr(const void* data, bool diacritical) const
{
    return CompareToSameKindPtr(data, diacritical);
}

CompareResult VValue::IsTheBeginingToSameKindPtr(const void* data, bool diacritical) const
{
    return CompareToSameKindPtr(data, diacritical);
}

bool VValue::EqualToSameKindPtr(const void* data, bool diacritical) const
{
    return CompareToSameKindPtr(data, diacritical) == CR_EQUAL;
}

CompareResult VValue::CompareToSameKind_Like(const VValue* other, bool diacritical) const
{
    // Without wildcards the plain comparison is the answer. The call is virtual, so the subclass's
    // own CompareToSameKind runs.
    return CompareToSameKind(other, diacritical);
}

CompareResult VValue::CompareBeginingToSameKind_Like(const VValue* other, bool diacritical) const
{
    return CompareBeginingToSameKind(other, diacritical);
}

bool VValue::EqualToSameKind_Like(const VValue* other, bool diacritical) const
{
    return EqualToSameKind(other, diacritical);
}

CompareResult VValue::CompareToSameKindPtr_Like(const void* data, bool diacritical) const
{
    return CompareToSameKindPtr(data, diacritical);
}

CompareResult VValue::Swap_CompareToSameKindPtr_Like(const void* data, bool diacritical) const
{
    // Inverts the plain comparison and not CompareToSameKindPtr_Like, so a kind that overrides the
    // wildcard form must override this one too.
    return InvertCompResult(CompareToSameKindPtr(data, diacritical));
}

CompareResult VValue::CompareBeginingToSameKindPtr_Like(const void* data, bool diacritical) const
{
    return CompareBeginingToSameKindPtr(data, diacritical);
}

CompareResult VValue::IsTheBeginingToSameKindPtr_Like(const void* data, bool diacritical) const
{
    return IsTheBeginingToSameKindPtr(data, diacritical);
}

bool VValue::EqualToSameKindPtr_Like(const void* data, bool diacritical) const
{
    return EqualToSameKindPtr(data, diacritical);
}

bool VValue::Swap_EqualToSameKindPtr_Like(const void* data, bool diacritical) const
{
    // Equality is the same in both directions, so nothing is inverted here.
    return EqualToSameKindPtr(data, diacritical);
}

const void* VValue::LoadFromPtr(const void* data, bool /*reserved*/)
{
    // No bytes are read, so the address just after the value is the start itself; WriteToPtr and
    // GetSpace agree with this by writing nothing and answering 0.
    return data;
}

void* VValue::WriteToPtr(void* data, bool /*reserved*/, size_t /*maxBytes*/) const
{
    return data;
}

size_t VValue::GetSpace(uint64& /*extra*/, size_t /*maxBytes*/) const
{
    return 0;
}

bool VValue::CanBeStreamed() const
{
    return false;
}

size_t VValue::GetFullSpaceOnDisk(uint64& extra) const
{
    return GetSpace(extra, 0);
}

VError VValue::ReadFromStream(VStream* stream, int32 /*param*/)
{
    // Reads nothing, but an error already pending in the stream still comes back to the caller.
    return stream->GetLastError();
}

VError VValue::WriteToStream(VStream* stream, int32 /*param*/) const
{
    return stream->GetLastError();
}

size_t VValue::GetStreamSpace() const
{
    uint64 extra = 0;
    return GetSpace(extra, 0);
}

VError VValue::Flush(void* /*owner*/, void* /*context*/) const
{
    return VE_OK;
}

void VValue::SetReservedBlobNumber(int32 /*number*/) {}

VValue* VValue::FullyClone(bool /*forPush*/) const
{
    return Clone();
}

void VValue::RestoreFromPop(void* /*context*/) {}

void VValue::Detach(bool /*mayBeDeleted*/) {}

bool VValue::WillContainBlobData() const
{
    return false;
}

void VValue::SetOutsidePath(const VString& /*path*/, bool /*isRelative*/) {}

void VValue::GetOutsidePath(VString& /*path*/, bool* /*isRelative*/) {}

void VValue::SetOutsideSuffixe(const VString& /*suffix*/) {}

bool VValue::IsOutsidePath()
{
    return false;
}

bool VValue::IsStoredOnDisk()
{
    return false;
}

VError VValue::ReloadFromOutsidePath()
{
    return VE_OK;
}

bool VValue::ForcePathIfEmpty() const
{
    return false;
}

void VValue::SetForcePathIfEmpty(bool /*force*/) {}

void VValue::ResetOutsidePath() {}

void VValue::SetHintRecNum(int32 /*table*/, int32 /*field*/, int32 /*record*/, bool /*reserved*/) {}

void VValue::AssociateRecord(void* /*record*/, int32 /*field*/) {}

bool VValue::HasInternalPropertyChanged() const
{
    return false;
}

void VValue::ResetInternalPropertyChanged() {}

void VValue::AddJSONStamp() {}

VError VValue::ReadRawFromStream(VStream* stream, int32 param)
{
    // Goes through the virtual ReadFromStream, so a kind without a separate raw form needs only
    // that one.
    return ReadFromStream(stream, param);
}

VBlob* VValue::GetDataBlob() const
{
    return nullptr;
}

bool VValue::CanBeEvaluated() const
{
    return true;
}

void VValue::DoNullChanged() {}

void VValue::DoDirtyChanged() {}

void VValue::SetNull(bool null)
{
    // An unchanged flag ends the call here: neither hook runs and the dirty bit stays as it is,
    // which is why _MarkWritten sets that bit itself.
    if (IsNull() == null)
        return;
    // The flag is stored before the hook so that DoNullChanged can ask IsNull for the new state,
    // as VUUID does to zero its bytes.
    fFlags = static_cast<uint8>(null ? fFlags | kValueFlagNull : fFlags & ~kValueFlagNull);
    DoNullChanged();
    // The hook may not change the outcome.
    fFlags = static_cast<uint8>(null ? fFlags | kValueFlagNull : fFlags & ~kValueFlagNull);
    // From flags 0x00, SetNull(true) ends at 0x03 with both hooks called; from 0x02 it also ends
    // at 0x03, but DoDirtyChanged is not called.
    if (!IsDirty()) {
        fFlags |= kValueFlagDirty;
        DoDirtyChanged();
    }
}

void VValue::SetDirty(bool dirty)
{
    if (IsDirty() == dirty)
        return;
    fFlags = static_cast<uint8>(dirty ? fFlags | kValueFlagDirty : fFlags & ~kValueFlagDirty);
    DoDirtyChanged();
}

void VValue::RegisterValueInfo(const VValueInfo* info)
{
    if (info == nullptr)
        return;
    if (sInfos == nullptr) {
        // Runs during static initialisation, where an escaping exception would end the program;
        // without memory the kind just stays unregistered.
        sInfos = new (std::nothrow) InfoMap;
        if (sInfos == nullptr)
            return;
    }
    // A second info for the same kind replaces the first.
    try {
        (*sInfos)[info->GetRegisteredKind()] = info;
    } catch (const std::bad_alloc&) {
        // A lost registration leaves the kind unknown.
    }
}

void VValue::UnregisterValueInfo(const VValueInfo* info)
{
    // The map itself is kept even when it becomes empty, since other infos may still come to
    // unregister.
    if (info != nullptr && sInfos != nullptr)
        sInfos->erase(info->GetRegisteredKind());
}

const VValueInfo* VValue::ValueInfoFromValueKind(ValueKind kind)
{
    // A lookup made before the first registration finds no map and answers null.
    if (sInfos == nullptr)
        return nullptr;
    const auto found = sInfos->find(kind);
    return found == sInfos->end() ? nullptr : found->second;
}

VValue* VValue::NewValueFromValueKind(ValueKind kind)
{
    const VValueInfo* info = ValueInfoFromValueKind(kind);
    // Each call asks the info for a value; an unknown kind gives null, which the caller has to
    // check.
    return info == nullptr ? nullptr : info->Generate();
}

}  // namespace vemo
