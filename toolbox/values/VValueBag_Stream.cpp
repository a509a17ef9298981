// The stream form of bags: the header 'VBAG', version 1, then the minimal
// form, in which the two packed dictionaries of every bag are raw blocks.

#include <memory>
#include <new>

#include "toolbox/files/VStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VArrayString.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

namespace {

constexpr int32 kSignature = 0x56424147;  // 'VBAG'
constexpr int16 kVersion = 1;
// A bag with attributes and elements starts with flags 3; an empty bag is the single byte 0.
constexpr uint8 kHasAttributes = 1;
constexpr uint8 kHasElements = 2;

}  // namespace

// The header takes 8 bytes: a long and two words, the second word 0. Put results are not looked at
// here, because the minimal form ends by asking the stream for its last error.
VError VValueBag::WriteToStream(VStream* stream, int32 /*param*/) const
{
    stream->PutLong(kSignature);
    stream->PutWord(kVersion);
    stream->PutWord(0);
    return WriteToStreamMinimal(stream, true);
}

VError VValueBag::WriteToStreamMinimal(VStream* stream, bool withIndex) const
{
    // One list serves the whole recursion, so a bag met again at any depth below itself is
    // noticed.
    std::vector<const VValueBag*> visiting;
    return _WriteToStreamMinimal(stream, withIndex, visiting);
}

VError VValueBag::_WriteToStreamMinimal(VStream* stream, bool withIndex, std::vector<const VValueBag*>& visiting) const
{
    StVisit visit(visiting, this);
    // Tested before the flags byte, so the repeated bag writes nothing of its own.
    if (visit.fCycle)
        return VE_INVALID_PARAMETER;  // a bag that contains itself has no finite form
    const uint8 flags = static_cast<uint8>((fAttributes.IsEmpty() ? 0 : kHasAttributes) |
                                           (GetElementNamesCount() == 0 ? 0 : kHasElements));
    stream->PutData(&flags, 1);
    if ((flags & kHasAttributes) != 0)
        fAttributes.WriteToStream(stream, withIndex);
    VError result = VE_OK;
    if ((flags & kHasElements) != 0) {
        // The keys come first, then for each key, in the same index order, a bag count and the
        // bags. withIndex governs this bag's dictionaries only; nested bags are written with true.
        fElements->_WriteKeysToStream(stream, withIndex);
        for (size_t i = 0; i < fElements->GetCount(); ++i) {
            const size_t count = fElements->GetBagCountAt(i);
            stream->PutLong(static_cast<int32>(count));
            for (size_t n = 0; n < count; ++n) {
                const VError error = fElements->GetBagAt(i, n)->_WriteToStreamMinimal(stream, true, visiting);
                if (error != VE_OK) {
                    // Keeps the first nested failure. The break leaves only this name's list, so
                    // the outer loop goes on with the next name.
                    if (result == VE_OK)
                        result = error;
                    break;
                }
            }
        }
    }
    // An error of the stream itself outranks one from a nested bag: VE_INVALID_PARAMETER for a
    // cycle comes back only when the stream reports VE_OK.
    const VError error = stream->GetLastError();
    return error != VE_OK ? error : result;
}

VError VValueBag::ReadFromStream(VStream* stream, int32 /*param*/)
{
    // The old content goes first, so the bag ends up empty even when the header is refused.
    Destroy();
    VError error = stream->GetLastError();
    if (error != VE_OK)
        return error;
    int32 signature = 0;
    uint16 version = 0;
    uint16 reserved = 0;
    stream->GetLong(signature);
    stream->GetWord(version);
    // The reserved word is read only to step over it; its value is not tested.
    error = stream->GetWord(reserved);
    if (error != VE_OK)
        return error;
    if (signature != kSignature)
        return VE_STREAM_BAD_SIGNATURE;
    if (version != static_cast<uint16>(kVersion))
        return VE_STREAM_BAD_VERSION;
    return ReadFromStreamMinimal(stream);
}

// Does not empty the bag first, as ReadFromStream does: without the element flag, an existing
// fElements stays as it was.
VError VValueBag::ReadFromStreamMinimal(VStream* stream, int32 depthLeft)
{
    uint8 flags = 0;
    VError error = stream->GetData(&flags, 1);
    if (error != VE_OK)
        return error;
    if ((flags & kHasAttributes) != 0)
        error = fAttributes.ReadFromStream(stream);
    if ((flags & kHasElements) != 0 && error == VE_OK) {
        // Elements nest one level deeper each; the limit keeps a crafted
        // stream from exhausting the reader's stack.
        if (depthLeft <= 0)
            return VE_STREAM_BAD_SIGNATURE;
        // The new dictionary replaces the old one before it is filled, so after a failed read the
        // bag holds whatever was loaded up to then.
        fElements.reset(new (std::nothrow) VPackedDictionary());
        if (fElements == nullptr)
            return VE_MEMORY_FULL;
        error = fElements->ReadFromStream(stream, depthLeft - 1);
    }
    return error;
}

// Reports nothing to the caller: a failed read just ends the function, and entries already
// appended stay in the bag.
void VValueBag::_ReadFromStream_v1(VStream* stream)
{
    // Attributes: the names, then per attribute its kind and stream form.
    VArrayString names;
    if (names.ReadFromStream(stream, 0) != VE_OK)
        return;
    int32 count = 0;
    if (stream->GetLong(count) != VE_OK)
        return;
    VString name;
    for (int32 i = 1; i <= count; ++i) {
        int32 kind = 0;
        if (stream->GetLong(kind) != VE_OK)
            return;
        // Numbers outside 0 to 0xFFFF are turned away before the cast, so they never reach
        // NewValueFromValueKind and end as a null value.
        std::unique_ptr<VValue> value(kind >= 0 && kind <= 0xFFFF ? NewValueFromValueKind(static_cast<ValueKind>(kind))
                                                                  : nullptr);
        VValueSingle* single = value != nullptr ? value->IsVValueSingle() : nullptr;
        if (single == nullptr)
            continue;  // nothing of it is read
        if (single->ReadFromStream(stream, 0) != VE_OK)
            return;
        // Names and values are paired by 1-based position. A skipped attribute still uses up its
        // position, so the later pairs stay aligned.
        names.GetString(name, i);
        fAttributes.Append(StPackedDictionaryKey(name), *single);
    }

    // Elements: the names, then per name a list of bags in the minimal form.
    VArrayString elementNames;
    if (elementNames.ReadFromStream(stream, 0) != VE_OK)
        return;
    if (stream->GetLong(count) != VE_OK || count <= 0)
        return;
    VPackedDictionary* elements = _ElementsForWrite();
    if (elements == nullptr)
        return;
    for (int32 j = 1; j <= count; ++j) {
        VBagArray* list = new (std::nothrow) VBagArray();
        if (list == nullptr)
            return;
        const VError error = list->ReadFromStreamMinimal(stream);
        if (error == VE_OK) {
            elementNames.GetString(name, j);
            elements->Append(StPackedDictionaryKey(name), list);
        }
        // Gives up the creation reference on both paths; a list that failed to read was not
        // appended before this.
        list->Release();
        if (error != VE_OK)
            return;
    }
}

VError VBagArray::WriteToStreamMinimal(VStream* stream) const
{
    stream->PutLong(GetCount());
    for (const VValueBag* bag : fBags) {
        // Each bag starts a cycle check of its own. The count is already out by now, so after an
        // error the stream holds fewer bags than it announces.
        const VError error = bag->WriteToStreamMinimal(stream, true);
        if (error != VE_OK)
            return error;
    }
    return stream->GetLastError();
}

VError VBagArray::ReadFromStreamMinimal(VStream* stream, int32 depthLeft)
{
    VError error = stream->GetLastError();
    if (error != VE_OK)
        return error;
    int32 count = 0;
    error = stream->GetLong(count);
    if (error != VE_OK)
        return error;
    // Every bag takes at least its flags byte.
    if (count < 0)
        return VE_STREAM_BAD_SIGNATURE;
    // Keeps a small stream from causing a huge reservation: with 10 bytes left, a count of 11 is
    // refused, while 10 passes, since ten empty bags fit exactly.
    if (static_cast<uint64>(count) > StreamBytesLeft(stream)) {
        // Past the data: read to the end so that the stream reports it.
        uint8 scratch[256];
        // Only an error ends this loop, so the return below cannot answer VE_OK.
        do {
            error = stream->GetData(scratch, sizeof scratch);
        } while (error == VE_OK);
        return error;
    }
    try {
        // Adds to the bags already in the list. Room for all of them is made here, so push_back
        // below need not reallocate and cannot throw after a bag has been created.
        fBags.reserve(fBags.size() + static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return VE_MEMORY_FULL;
    }
    for (int32 n = 0; n < count; ++n) {
        VValueBag* bag = new (std::nothrow) VValueBag();
        if (bag == nullptr)
            return VE_MEMORY_FULL;
        // depthLeft is passed on unchanged: a list is not a level of its own, as the bag already
        // took one off when it read its dictionary. On failure the bags read earlier stay in the
        // list.
        error = bag->ReadFromStreamMinimal(stream, depthLeft);
        if (error != VE_OK) {
            bag->Release();
            return error;
        }
        fBags.push_back(bag);  // the list keeps the creation reference
    }
    return VE_OK;
}

}  // namespace vemo
