/*
 * Holds one progress session's state and turns it into display text, JSON and a bag that can
 * travel to another side. Setters change the record in place, while copies duplicate the extra
 * attributes and share the collected JSON object by reference count. On the remote path, SaveToBag
 * writes either the whole state or the differences from an earlier record together with a flag
 * mask, LoadFromBag reads back the flagged fields, and UpdateFromRemoteInfo applies a record under
 * such a mask. Nothing here takes a lock, so callers sharing a record between tasks must serialize
 * access themselves.
 */
#include "toolbox/logging/VProgressIndicatorInfo.h"

#include <cmath>

#include "toolbox/foundation/VSystem.h"
#include "toolbox/json/VJSONCloner.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/values/VBagArray.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VDuration.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VLong8.h"
#include "toolbox/values/VTime.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

namespace {

int32 CurrentTaskID()
{
    const VTask* task = VTaskMgr::GetCurrentTask();
    // Code running outside a task gets ID 0.
    return task != nullptr ? task->GetID() : 0;
}

VJSONValue Bool(bool value)
{
    return VJSONValue(value ? JSON_true : JSON_false);
}

// Now minus the milliseconds elapsed since the record started.
VTime StartTimeOf(uint32 elapsed)
{
    VTime time;
    time.FromSystemTime();
    // The cast comes before the negation because negating a uint32 wraps: 5 would become
    // 4294967291 instead of -5.
    time.AddMilliseconds(-static_cast<int64>(elapsed));
    return time;
}

}  // namespace

VProgressIndicatorInfo::VProgressIndicatorInfo()
    : fTaskID(CurrentTaskID()), fIdentifier(true), fStartTime(VSystem::GetCurrentTime())
{
}

VProgressIndicatorInfo::VProgressIndicatorInfo(const VProgressIndicatorInfo& other)
    : VObject(), fTaskID(other.fTaskID), fIdentifier(other.fIdentifier), fStartTime(other.fStartTime)
{
    // fExtra and fCollected are already null through their member initializers, so the setters
    // inside _CopyFrom have nothing old to release. The remote flag is copied separately because
    // _CopyFrom leaves it out for the sake of assignment.
    _CopyFrom(other);
    fRemote = other.fRemote;
}

VProgressIndicatorInfo::~VProgressIndicatorInfo()
{
    _SetExtra(nullptr);
    _SetCollected(nullptr);
}

// Takes over the reference passed in without retaining it, unlike _SetCollected. Callers therefore
// pass a fresh clone or null, never a borrowed bag.
void VProgressIndicatorInfo::_SetExtra(VValueBag* retained)
{
    if (fExtra != nullptr)
        fExtra->Release();
    fExtra = retained;
}

void VProgressIndicatorInfo::_SetCollected(VJSONObject* info)
{
    // Retaining the new object before releasing the old one keeps it alive when both are the same
    // object.
    if (info != nullptr)
        info->Retain();
    if (fCollected != nullptr)
        fCollected->Release();
    fCollected = info;
}

void VProgressIndicatorInfo::AdoptCollectedInfo(VJSONObject* info)
{
    // _SetCollected adds a reference of its own, so the caller's is dropped afterwards and the
    // record ends up holding exactly one.
    _SetCollected(info);
    if (info != nullptr)
        info->Release();
}

void VProgressIndicatorInfo::_CopyFrom(const VProgressIndicatorInfo& other)
{
    fValue = other.fValue;
    fMax = other.fMax;
    fStartTime = other.fStartTime;
    fMessage = other.fMessage;
    fInterruptible = other.fInterruptible;
    // The bag is cloned because SetAttribute and RemoveAttribute edit it in place; a shared bag
    // would let a change to one record show up in its copies.
    _SetExtra(other.fExtra != nullptr ? other.fExtra->Clone() : nullptr);
    fExtraVersion = other.fExtraVersion;
    fTaskID = other.fTaskID;
    fIdentifier = other.fIdentifier;
    fCollector = other.fCollector;
    _SetCollected(other.fCollected);
}

VProgressIndicatorInfo& VProgressIndicatorInfo::operator=(const VProgressIndicatorInfo& other)
{
    if (this != &other)
        _CopyFrom(other);
    return *this;
}

VProgressIndicatorInfo& VProgressIndicatorInfo::operator=(const VProgressIndicatorInfo* other)
{
    // The null case keeps the task ID, identifier and remote flag. It sets the start time to 0,
    // not to the present as Reset does.
    if (other != nullptr)
        return *this = *other;
    fValue = 0;
    fMax = 0;
    fStartTime = 0;
    fMessage.Clear();
    fInterruptible = true;
    fExtraVersion = 0;
    _SetExtra(nullptr);
    _SetCollected(nullptr);
    fCollector = nullptr;
    return *this;
}

void VProgressIndicatorInfo::Reset()
{
    fValue = 0;
    fMax = 0;
    fMessage.Clear();
    _ResetStartTime();
    _SetExtra(nullptr);
    // The version moves on instead of restarting, so a delta against an earlier copy of this
    // record sees that the attributes changed. The identifier, task ID, interruptible setting and
    // remote flag survive a reset.
    ++fExtraVersion;
    fCollector = nullptr;
    _SetCollected(nullptr);
}

void VProgressIndicatorInfo::_ResetStartTime()
{
    fStartTime = VSystem::GetCurrentTime();
}

uint32 VProgressIndicatorInfo::GetElapsed() const
{
    // Unsigned subtraction stays correct across one wrap of the clock: a start of 0xFFFFFFF0 and a
    // present of 0x10 give 0x20, or 32 ms.
    return VSystem::GetCurrentTime() - fStartTime;
}

void VProgressIndicatorInfo::SetAttribute(const VString& name, const VValueSingle& value)
{
    if (fExtra == nullptr)
        fExtra = new VValueBag();
    fExtra->SetAttribute(VValueBag::StKey(name), value);
    // SaveToBag compares versions, not bag contents, so each edit of the bag has to raise this
    // number or a delta would omit it.
    ++fExtraVersion;
}

void VProgressIndicatorInfo::RemoveAttribute(const VString& name)
{
    if (fExtra == nullptr)
        return;
    fExtra->RemoveAttribute(VValueBag::StKey(name));
    ++fExtraVersion;
}

// Hands out the live bag, not a clone: later attribute changes on this record are visible through
// it. The caller releases a non-null result.
VValueBag* VProgressIndicatorInfo::RetainExtraInfoBag() const
{
    if (fExtra != nullptr)
        fExtra->Retain();
    return fExtra;
}

void VProgressIndicatorInfo::GetMessage(VString& out) const
{
    if (fMessage.IsEmpty())
        return;
    out = fMessage;
    const uint32 elapsed = GetElapsed();
    int64 rate = 0;
    if (fMax != 0) {
        // Working in double avoids int64 overflow in the multiplication by 100. Value 50 of 200
        // gives 25; a maximum of -1 gives a negative result, which leaves the rate at 0. The upper
        // bound lies just under the int64 limit, beyond which the cast would be undefined.
        const double computed = static_cast<double>(fValue) * 100.0 / static_cast<double>(fMax);
        // Out of range counts as no rate, as a negative one does.
        if (computed > 0 && computed < 9.2e18)
            rate = static_cast<int64>(computed);
    }
    VValueBag* bag = new VValueBag();
    bag->SetLong8("maxValue", fMax);
    bag->SetLong8("curValue", fValue);
    bag->SetLong8("rateValue", rate);
    bag->SetTime("startTime", StartTimeOf(elapsed));
    bag->SetAttribute("duration", VDuration(static_cast<int64>(elapsed)));
    out.Format(bag, true);
    bag->Release();
}

void VProgressIndicatorInfo::GetJSONObject(VJSONObject& out) const
{
    out.Clear();
    VString message;
    GetMessage(message);
    const uint32 elapsed = GetElapsed();
    VString uuid;
    fIdentifier.GetString(uuid);
    VString start;
    StartTimeOf(elapsed).GetStringLocalTime(start);
    out.SetProperty(VString("message"), VJSONValue(message.IsNull() ? VString("") : message));
    // JSON numbers are doubles here, so magnitudes above 2^53 may lose their low digits.
    out.SetProperty(VString("maxValue"), VJSONValue(static_cast<double>(fMax)));
    out.SetProperty(VString("currentValue"), VJSONValue(static_cast<double>(fValue)));
    out.SetProperty(VString("interruptible"), Bool(fInterruptible));
    out.SetProperty(VString("remote"), Bool(fRemote));
    out.SetProperty(VString("uuid"), VJSONValue(uuid));
    out.SetProperty(VString("taskId"), VJSONValue(static_cast<double>(fTaskID)));
    out.SetProperty(VString("startTime"), VJSONValue(start));
    out.SetProperty(VString("duration"), VJSONValue(static_cast<double>(elapsed)));
    if (fCollected != nullptr) {
        // The collector's properties, copied, replace equally named ones.
        VJSONCloner cloner;
        VJSONValue copy(fCollected);
        // Merging comes last so that the collector's values win. If cloning fails or yields no
        // object, the record's own properties stand alone.
        if (cloner.CloneValue(copy) == VE_OK && copy.GetObject() != nullptr)
            out.MergeWith(copy.GetObject(), false);
    }
}

VError VProgressIndicatorInfo::SaveToBag(VValueBag& bag, VString& kind, const VProgressIndicatorInfo* previous) const
{
    if (previous == nullptr) {
        bag.SetAttribute("fUpdateFlags", VLong(static_cast<int32>(kCompleteFlag)));
        bag.SetString("fMessage", fMessage);
        bag.SetLong8("fValue", fValue);
        bag.SetLong8("fMax", fMax);
        bag.SetAttribute("fStartTime", VLong(static_cast<int32>(fStartTime)));
        bag.SetAttribute("fCanInterrupt", VBoolean(fInterruptible));
        bag.SetAttribute("fExtraInfoBagVersion", VLong(fExtraVersion));
        if (fExtra != nullptr) {
            VValueBag* copy = fExtra->Clone();
            bag.AddElement("ExtraInfo", copy);
            if (copy != nullptr)
                copy->Release();
        }
    } else {
        // Each differing field is written along with its bit. If only the value went from 10 to
        // 11, the bag holds fValue 11 and flags 0x02; with no difference it holds just flags 0.
        uint32 flags = 0;
        if (!fMessage.EqualToString(previous->fMessage, false)) {
            bag.SetString("fMessage", fMessage);
            flags |= kMessageFlag;
        }
        if (fValue != previous->fValue) {
            bag.SetLong8("fValue", fValue);
            flags |= kValueFlag;
        }
        if (fMax != previous->fMax) {
            bag.SetLong8("fMax", fMax);
            flags |= kMaxFlag;
        }
        if (fStartTime != previous->fStartTime) {
            // The cast keeps all 32 bits, and LoadFromBag casts back, so start times above the
            // int32 range survive the round trip.
            bag.SetAttribute("fStartTime", VLong(static_cast<int32>(fStartTime)));
            flags |= kStartTimeFlag;
        }
        if (fInterruptible != previous->fInterruptible) {
            bag.SetAttribute("fCanInterrupt", VBoolean(fInterruptible));
            flags |= kCanInterruptFlag;
        }
        if (fExtraVersion != previous->fExtraVersion) {
            bag.SetAttribute("fExtraInfoBagVersion", VLong(fExtraVersion));
            flags |= kExtraVersionFlag;
        }
        if (fExtra != nullptr && fExtraVersion != previous->fExtraVersion) {
            VValueBag* copy = fExtra->Clone();
            bag.AddElement("ExtraInfo", copy);
            if (copy != nullptr)
                copy->Release();
            flags |= kExtraInfoFlag;
        }
        bag.SetAttribute("fUpdateFlags", VLong(static_cast<int32>(flags)));
    }
    kind = VString("VProgressIndicatorInfo");
    return VE_OK;
}

VError VProgressIndicatorInfo::LoadFromBag(const VValueBag& bag)
{
    int32 read = 0;
    // A bag without flags, or with the complete bit set, counts as a full record, and the all-ones
    // mask then makes every field be read. The identifier and task ID are not part of the bag form
    // and stay as they were.
    const bool partial = bag.GetLong("fUpdateFlags", read) && (static_cast<uint32>(read) & kCompleteFlag) == 0;
    const uint32 flags = partial ? static_cast<uint32>(read) : 0xFFFFFFFFu;
    if (flags & kMessageFlag) {
        if (!bag.GetString("fMessage", fMessage))
            fMessage.Clear();
    }
    if (flags & kValueFlag)
        bag.GetLong8("fValue", fValue);
    if (flags & kMaxFlag)
        bag.GetLong8("fMax", fMax);
    if (flags & kStartTimeFlag) {
        int32 start = 0;
        if (bag.GetLong("fStartTime", start))
            fStartTime = static_cast<uint32>(start);
    }
    if (flags & kCanInterruptFlag)
        bag.GetBool("fCanInterrupt", fInterruptible);
    if (flags & kExtraVersionFlag)
        bag.GetLong("fExtraInfoBagVersion", fExtraVersion);
    if (flags & kExtraInfoFlag) {
        const VBagArray* elements = bag.GetElements("ExtraInfo");
        VValueBag* copy = nullptr;
        // Exactly one element is accepted, fetched with a 1-based index. None or several leave the
        // record without extra attributes.
        if (elements != nullptr && elements->GetCount() == 1)
            copy = elements->GetNth(1)->Clone();
        _SetExtra(copy);
    }
    return VE_OK;
}

void VProgressIndicatorInfo::UpdateFromRemoteInfo(const VProgressIndicatorInfo& other, uint32 flags)
{
    // A complete update goes through assignment, so it also replaces the identifier, task ID,
    // collector and collected object, while this record's remote flag stays.
    if (flags & kCompleteFlag) {
        *this = other;
        return;
    }
    if (flags & kMessageFlag)
        fMessage = other.fMessage;
    if (flags & kValueFlag)
        fValue = other.fValue;
    if (flags & kMaxFlag)
        fMax = other.fMax;
    if (flags & kCanInterruptFlag)
        fInterruptible = other.fInterruptible;
    if (flags & kExtraVersionFlag)
        fExtraVersion = other.fExtraVersion;
    if (flags & kExtraInfoFlag)
        _SetExtra(other.fExtra != nullptr ? other.fExtra->Clone() : nullptr);
}

}  // namespace vemo
