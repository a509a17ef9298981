/*
 * Carries the state of a progress indicator between processes as a value bag. The sending side
 * fills the object with FromProgressInfo and writes it with SaveToBag; the receiving side rebuilds
 * it with LoadFromBag. fFlags steers both directions: it is written first, and a field is written
 * or read only when its bit is set. The records travel in one of two forms, the current record
 * alone or the whole stack, and the current form wins when both bits are set.
 */
#include "toolbox/logging/VRemoteProgressSessionInfo.h"

#include "toolbox/values/VBagArray.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

// Goes through the assignment, so fCurrentUpdateFlags stays 0 here, unlike in the copy constructor
// below.
VRemoteProgressSessionInfo::VRemoteProgressSessionInfo(const VRemoteProgressSessionInfo* other)
{
    if (other != nullptr)
        *this = *other;
}

VRemoteProgressSessionInfo::VRemoteProgressSessionInfo(const VRemoteProgressSessionInfo& other) : VObject()
{
    *this = other;
    // The assignment leaves this field out, so a full copy has to add it.
    fCurrentUpdateFlags = other.fCurrentUpdateFlags;
}

VRemoteProgressSessionInfo& VRemoteProgressSessionInfo::operator=(const VRemoteProgressSessionInfo& other)
{
    if (this == &other)
        return *this;
    fSessionCount = other.fSessionCount;
    fRecords = other.fRecords;
    fChangesVersion = other.fChangesVersion;
    fMasterSessionVersion = other.fMasterSessionVersion;
    fSessionVersion = other.fSessionVersion;
    fUserAbort = other.fUserAbort;
    fCanInterrupt = other.fCanInterrupt;
    fFlags = other.fFlags;
    return *this;
}

void VRemoteProgressSessionInfo::Reset()
{
    fFlags = 0;
    fSessionCount = 0;
    fChangesVersion = 0;
    fMasterSessionVersion = 0;
    fSessionVersion = 0;
    fUserAbort = false;
    fCanInterrupt = false;
    fRecords.clear();
}

// Writes the flags and the fields they announce. The previous message matters only for the current
// form, where it lets the record be saved against its older state.
VError VRemoteProgressSessionInfo::SaveToBag(VValueBag& bag, VString& kind,
                                             const VRemoteProgressSessionInfo* previous) const
{
    bag.SetAttribute("fFlags", VLong(static_cast<int32>(fFlags)));
    if (fFlags & kSessionCountFlag)
        bag.SetAttribute("fSessionCount", VLong(fSessionCount));
    if (fFlags & kChangesVersionFlag)
        bag.SetAttribute("fChangesVersion", VLong(fChangesVersion));
    if (fFlags & kSessionVersionFlag)
        bag.SetAttribute("fSessionVersion", VLong(static_cast<int32>(fSessionVersion)));
    if (fFlags & kMasterVersionFlag)
        bag.SetAttribute("fMasterSessionVersion", VLong(fMasterSessionVersion));
    if (fFlags & kUserAbortFlag)
        bag.SetAttribute("fUserAbort", VBoolean(fUserAbort));
    if (fFlags & kCanInterruptFlag)
        bag.SetAttribute("fCanInterrupt", VBoolean(fCanInterrupt));
    VString recordKind;
    if ((fFlags & kCurrentFlag) != 0) {
        if (!fRecords.empty()) {
            const VProgressIndicatorInfo* against = nullptr;
            // The last records of two messages are compared only when both have the same session
            // count. After a session was opened or closed, the last record may belong to another
            // session, so it is saved without a comparison.
            if (previous != nullptr && !previous->fRecords.empty() && fSessionCount >= 0 &&
                previous->fSessionCount == fSessionCount)
                against = &previous->fRecords.back();
            VValueBag* element = new VValueBag();
            fRecords.back().SaveToBag(*element, recordKind, against);
            bag.AddElement("fCurrent", element);
            element->Release();
        }
    } else if (fFlags >= kStackFlag) {
        for (const VProgressIndicatorInfo& record : fRecords) {
            VValueBag* element = new VValueBag();
            record.SaveToBag(*element, recordKind);
            bag.AddElement("fSessionStack", element);
            element->Release();
        }
    }
    kind = VString("DistantSessionInfo");
    return VE_OK;
}

// Replaces the whole state, so nothing of an earlier message survives. A field whose flag is
// missing becomes 0 or false even if the bag has an attribute of that name, and missing elements
// leave fRecords empty while the answer is still VE_OK.
VError VRemoteProgressSessionInfo::LoadFromBag(const VValueBag& bag)
{
    fRecords.clear();
    fCurrentUpdateFlags = 0;
    int32 number = 0;
    fFlags = bag.GetLong("fFlags", number) ? static_cast<uint32>(number) : 0;
    auto readLong = [&bag](const char* key) {
        int32 value = 0;
        bag.GetLong(key, value);
        return value;
    };
    auto readBool = [&bag](const char* key) {
        bool value = false;
        bag.GetBool(key, value);
        return value;
    };
    fSessionCount = (fFlags & kSessionCountFlag) ? readLong("fSessionCount") : 0;
    fChangesVersion = (fFlags & kChangesVersionFlag) ? readLong("fChangesVersion") : 0;
    fSessionVersion = (fFlags & kSessionVersionFlag) ? static_cast<uint32>(readLong("fSessionVersion")) : 0;
    fMasterSessionVersion = (fFlags & kMasterVersionFlag) ? readLong("fMasterSessionVersion") : 0;
    fUserAbort = (fFlags & kUserAbortFlag) ? readBool("fUserAbort") : false;
    fCanInterrupt = (fFlags & kCanInterruptFlag) ? readBool("fCanInterrupt") : false;
    if ((fFlags & kCurrentFlag) != 0) {
        const VBagArray* elements = bag.GetElements("fCurrent");
        // Exactly one element is accepted, and any other count leaves fRecords empty. Elements are
        // numbered from 1.
        if (elements != nullptr && elements->GetCount() == 1) {
            const VValueBag* element = elements->GetNth(1);
            fRecords.emplace_back();
            fRecords.back().LoadFromBag(*element);
            int32 flags = 0;
            // Kept beside the record so that the receiver can see the update flags this element
            // came with; 0 when the attribute is absent.
            element->GetLong("fUpdateFlags", flags);
            fCurrentUpdateFlags = static_cast<uint32>(flags);
        }
    } else if (fFlags >= kStackFlag) {
        if (const VBagArray* elements = bag.GetElements("fSessionStack"); elements != nullptr) {
            for (int32 i = 1; i <= elements->GetCount(); ++i) {
                fRecords.emplace_back();
                fRecords.back().LoadFromBag(*elements->GetNth(i));
            }
        }
    }
    return VE_OK;
}

void VRemoteProgressSessionInfo::FromProgressInfo(const VProgressIndicatorInfo* current,
                                                  const std::deque<VProgressIndicatorInfo>* stack, int32 sessionCount,
                                                  uint32 changeCounter, uint32 sessionVersion, uint32 masterVersion)
{
    // Flags are added to those already set, so call Reset before filling a used object again: a
    // kCurrentFlag left over would make SaveToBag write only the last record instead of the stack.
    // The abort and interrupt fields are not touched here.
    fFlags |= kSessionCountFlag | kChangesVersionFlag | kSessionVersionFlag | kMasterVersionFlag;
    fSessionCount = sessionCount;
    fChangesVersion = static_cast<int32>(changeCounter);
    fSessionVersion = sessionVersion;
    fMasterSessionVersion = static_cast<int32>(masterVersion);
    if (stack != nullptr) {
        fFlags |= kStackFlag;
        fRecords = *stack;
        // The current record goes last, because SaveToBag takes the back of fRecords as the
        // current one.
        if (current != nullptr)
            fRecords.push_back(*current);
    } else if (sessionCount > 0 && current != nullptr) {
        fRecords.clear();
        fRecords.push_back(*current);
        fFlags |= kCurrentFlag;
    }
}

}  // namespace vemo
