/*
 * Stores data as a tree of reference-counted bags: a bag maps names to single values (attributes)
 * and names to lists of child bags (elements), with the element dictionary made on first write.
 * Path functions split text at slashes and walk that tree, while merging, sorting and dumping
 * recurse through it. Recursive work passes along a vector of bags being visited, so a bag that
 * contains itself ends the recursion. Numbered access counts from 1. Plain getters lend pointers;
 * functions that clone or retain hand the caller a reference to release. A loader reads UUIDs from
 * bags and can swap them for new ones consistently.
 */
#include "toolbox/values/VValueBag.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "toolbox/foundation/VBuiltInConverters.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/IBaggable.h"
#include "toolbox/values/StBagKey.h"
#include "toolbox/values/VBagLoader.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VLong8.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VTime.h"

namespace vemo {

namespace {

// AppendToCData gathers text under this name. The two markers below are ordinary attributes that
// IsEmpty can be told to overlook.
constexpr StPackedDictionaryKey kCDataName("<>");
constexpr StPackedDictionaryKey kObjectMarker("____objectunic");
constexpr StPackedDictionaryKey kPropertyNameMarker("____property_name_in_jsarray");

// Clearing first matters for a zero length: the conversion is then skipped, and the caller gets an
// empty name rather than the previous one.
void DecodeUTF8(const char* bytes, size_t length, VString& out)
{
    out.Clear();
    if (length > 0)
        out.FromBlock(bytes, length, VTC_UTF_8);
}

// The key is built over the dictionary's own bytes, so use it while that dictionary is alive and
// its names are unchanged.
StPackedDictionaryKey KeyAt(const VPackedDictionary_base<_VPackedDictionary_slot>& dictionary, size_t index)
{
    return StPackedDictionaryKey(dictionary.GetKeyBytesAt(index), dictionary.GetKeyLengthAt(index),
                                 StPackedDictionaryKey::NoCopy{});
}

}  // namespace

const VValueBag_info VValueBag::sInfo;

VValueBag::VValueBag() = default;

// A constructor cannot report failure, so when the deep copy of the elements fails the new bag has
// the attributes but no elements. Clone returns null in that case instead.
VValueBag::VValueBag(const VValueBag& other) : VValue(other), IRefCountable(), fAttributes(other.fAttributes)
{
    fFlags |= kValueFlagDirty;
    std::vector<const VValueBag*> visiting;
    _CopyElementsFrom(other, visiting);
}

VValueBag::~VValueBag() = default;

const VValueInfo* VValueBag::GetValueInfo() const
{
    return &sInfo;
}

// Fills this bag with deep copies of the source's elements. Returns false on a cycle or when
// memory runs out, and assigns fElements only once the whole copy is complete. A source without
// elements returns true and leaves fElements as it was, which suits the freshly made bags it is
// called on.
bool VValueBag::_CopyElementsFrom(const VValueBag& source, std::vector<const VValueBag*>& visiting)
{
    StVisit visit(visiting, &source);
    if (visit.fCycle)
        return false;
    if (source.fElements == nullptr)
        return true;
    bool ok = true;
    std::unique_ptr<VPackedDictionary> elements(new (std::nothrow) VPackedDictionary(*source.fElements));
    if (elements == nullptr)
        return false;
    // The copy starts with the source's bags and lists: each name's bags are
    // replaced by copies, a single bag by a single bag, an empty list by an
    // empty list of its own.
    for (size_t i = 0; i < elements->GetCount() && ok; ++i) {
        const size_t count = source.fElements->GetBagCountAt(i);
        // No bags can mean two things: no list at all, which stays that way, or an empty list,
        // which must be exchanged because the copied dictionary still refers to the source's list.
        if (count == 0) {
            if (elements->GetListAt(i) == nullptr)
                continue;
            auto* empty = new (std::nothrow) VBagArray();
            ok = empty != nullptr;
            elements->SetListAt(i, empty);
            if (empty != nullptr)
                empty->Release();
            continue;
        }
        // Drops the shared list before adding clones; otherwise they would go into the list the
        // source is using.
        elements->SetListAt(i, nullptr);
        for (size_t n = 0; n < count && ok; ++n) {
            // Passing visiting down lets a cycle several levels below be noticed. The dictionary
            // holds its own reference after AddBagAt, so the one from _Clone is released whether
            // or not the add worked.
            VValueBag* child = source.fElements->GetBagAt(i, n)->_Clone(visiting);
            ok = child != nullptr && elements->AddBagAt(i, child);
            if (child != nullptr)
                child->Release();
        }
    }
    if (!ok)
        return false;  // the copy is left without elements
    fElements = std::move(elements);
    return true;
}

// Starts from an empty bag instead of the copy constructor, so that a failed element copy can be
// reported and the visiting list is shared through the recursion. The caller owns the returned
// reference; a partly built bag is released and null returned.
VValueBag* VValueBag::_Clone(std::vector<const VValueBag*>& visiting) const
{
    VValueBag* bag = new (std::nothrow) VValueBag();
    if (bag == nullptr)
        return nullptr;
    bag->fAttributes = fAttributes;
    bag->fFlags = static_cast<uint8>(fFlags | kValueFlagDirty);
    if (!bag->_CopyElementsFrom(*this, visiting)) {
        bag->Release();
        return nullptr;
    }
    return bag;
}

// Returns null when memory runs out or the bag contains itself at some depth, so callers need to
// check the result.
VValueBag* VValueBag::Clone() const
{
    std::vector<const VValueBag*> visiting;
    return _Clone(visiting);
}

// Empties the bag but leaves it usable: the next element write makes a new dictionary through
// _ElementsForWrite.
void VValueBag::Destroy()
{
    fAttributes.ClearAll();
    fElements.reset();
}

// An element name counts as content even if its list is empty. With ignoreJSONMarkers set, a bag
// whose sole attribute is one of the two markers is empty; without it, the same bag is not.
bool VValueBag::IsEmpty(bool ignoreJSONMarkers) const
{
    if (GetElementNamesCount() > 0)
        return false;
    if (!ignoreJSONMarkers)
        return fAttributes.IsEmpty();
    for (size_t i = 0; i < fAttributes.GetCount(); ++i) {
        const char* bytes = fAttributes.GetKeyBytesAt(i);
        const size_t length = fAttributes.GetKeyLengthAt(i);
        if (!kObjectMarker.Equals(bytes, length) && !kPropertyNameMarker.Equals(bytes, length))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Attributes

bool VValueBag::SetAttribute(const StKey& key, const VValueSingle& value)
{
    // Overwriting is tried first and appending is the fallback, so setting a name twice leaves one
    // entry with the later value.
    return fAttributes.SetExistingValue(key, value) || fAttributes.Append(key, value);
}

bool VValueBag::GetAttribute(const StKey& key, VValueSingle& value) const
{
    return fAttributes.GetValue(key, value);
}

bool VValueBag::AttributeExists(const StKey& key) const
{
    // FindIndex answers with the entry count when the name is absent. The other lookups here rely
    // on the same convention.
    return fAttributes.FindIndex(key) != fAttributes.GetCount();
}

void VValueBag::RemoveAttribute(const StKey& key)
{
    fAttributes.Clear(key);
}

// Counts from 1, so n = 1 reads index 0. Out of range gives null and a cleared name. The value
// still belongs to the bag, and may be null for an entry in range, as the null check in
// _MergeAttributes shows.
const VValueSingle* VValueBag::GetNthAttribute(int32 n, VString* name) const
{
    if (n < 1 || static_cast<size_t>(n) > fAttributes.GetCount()) {
        if (name != nullptr)
            name->Clear();
        return nullptr;
    }
    const size_t index = static_cast<size_t>(n - 1);
    if (name != nullptr)
        DecodeUTF8(fAttributes.GetKeyBytesAt(index), fAttributes.GetKeyLengthAt(index), *name);
    return fAttributes.GetValueObjectAt(index);
}

void VValueBag::SetString(const StKey& key, const VString& text)
{
    SetAttribute(key, text);
}

void VValueBag::SetTime(const StKey& key, const VTime& time)
{
    SetAttribute(key, time);
}

void VValueBag::SetBool(const StKey& key, bool value)
{
    SetAttribute(key, VBoolean(value ? 1 : 0));
}

void VValueBag::SetLong(const StKey& key, int32 value)
{
    SetAttribute(key, VLong(value));
}

void VValueBag::SetLong8(const StKey& key, int64 value)
{
    SetAttribute(key, VLong8(value));
}

void VValueBag::SetReal(const StKey& key, double value)
{
    SetAttribute(key, VReal(value));
}

// Reads into a local first, so out keeps its former content when the attribute is missing and a
// caller can preset a default. The numeric and boolean getters below work the same way.
bool VValueBag::GetString(const StKey& key, VString& out) const
{
    VString value;
    if (!GetAttribute(key, value))
        return false;
    out.FromString(value);
    return true;
}

bool VValueBag::GetLong(const StKey& key, int32& out) const
{
    VLong value;
    if (!GetAttribute(key, value))
        return false;
    out = value.Get();
    return true;
}

bool VValueBag::GetLong8(const StKey& key, int64& out) const
{
    VLong8 value;
    if (!GetAttribute(key, value))
        return false;
    out = value.Get();
    return true;
}

bool VValueBag::GetReal(const StKey& key, double& out) const
{
    VReal value;
    if (!GetAttribute(key, value))
        return false;
    out = value.GetReal();
    return true;
}

bool VValueBag::GetBool(const StKey& key, bool& out) const
{
    VBoolean value;
    if (!GetAttribute(key, value))
        return false;
    out = value.GetBoolean() != 0;
    return true;
}

const StPackedDictionaryKey& VValueBag::CDataAttributeName()
{
    return kCDataName;
}

void VValueBag::AppendToCData(const VString& text)
{
    const size_t index = fAttributes.FindIndex(kCDataName);
    if (index != fAttributes.GetCount()) {
        if (VValueSingle* value = fAttributes.GetValueObjectAt(index)) {
            // The text is about to be changed through the value object, bypassing the dictionary's
            // setters, so the dictionary is marked as changed by hand.
            fAttributes.SetDirty();
            if (value->GetValueInfo()->GetKind() == VK_STRING) {
                static_cast<VString*>(value)->AppendString(text);
            } else {
                // A value of another kind is turned into text before appending: a long 12 followed
                // by "ab" becomes the string "12ab". The new string is handed over to the
                // dictionary, so it is not deleted here.
                VString* joined = new VString();
                value->GetString(*joined);
                joined->AppendString(text);
                fAttributes.SetValueObjectAt(index, joined);
            }
            return;
        }
    }
    // Reached when there is no such attribute yet, or its entry has no value object to extend.
    SetAttribute(kCDataName, text);
}

// ---------------------------------------------------------------------------
// Elements

VPackedDictionary* VValueBag::_ElementsForWrite()
{
    // Most bags may never get children, so the dictionary is made at the first write. Null means
    // memory ran out, and callers must check for it.
    if (fElements == nullptr)
        fElements.reset(new (std::nothrow) VPackedDictionary());
    return fElements.get();
}

// The list is lent, not retained. Changing it changes this bag's content.
VBagArray* VValueBag::GetElements(const StKey& name) const
{
    return fElements == nullptr ? nullptr : fElements->GetValue(name);
}

void VValueBag::SetElements(const StKey& name, VBagArray* list)
{
    if (VPackedDictionary* elements = _ElementsForWrite())
        elements->SetValue(name, list);
}

// Looks for the name before appending, so bags with the same name gather under one entry in the
// order they were added. The bag gets a reference of its own; the caller keeps and must release
// the one it holds.
bool VValueBag::AddElement(const StKey& name, VValueBag* bag)
{
    if (bag == nullptr)
        return false;
    if (fElements != nullptr) {
        // A name left without list takes the bag as its first.
        const size_t index = fElements->FindIndex(name);
        if (index != fElements->GetCount())
            return fElements->AddBagAt(index, bag);
    }
    VPackedDictionary* elements = _ElementsForWrite();
    return elements != nullptr && elements->AppendBag(name, bag);
}

// The object fills a new bag and chooses the element name itself. The bag is attached after a
// successful save, so an error leaves this bag unchanged. A null object counts as nothing to save
// and gives VE_OK.
VError VValueBag::AddElement(IBaggable* baggable)
{
    if (baggable == nullptr)
        return VE_OK;
    VValueBag* bag = new (std::nothrow) VValueBag();
    if (bag == nullptr)
        return VE_MEMORY_FULL;
    VString name;
    const VError error = baggable->SaveToBag(*bag, name);
    if (error == VE_OK)
        AddElement(StPackedDictionaryKey(name), bag);
    // Drops the creation reference on both outcomes: after an add the element dictionary keeps the
    // bag alive, after an error this frees it.
    bag->Release();
    return error;
}

void VValueBag::RemoveElements(const StKey& name)
{
    if (fElements == nullptr)
        return;
    const size_t index = fElements->FindIndex(name);
    if (index != fElements->GetCount())
        fElements->RemoveAt(index);
}

// Leaves the name with this one bag. A null bag removes the name and returns false, as does a bag
// that is already the sole entry, since nothing is added. An existing list is emptied and refilled
// in place, so other holders of that list see the change.
bool VValueBag::ReplaceElement(const StKey& name, VValueBag* bag)
{
    if (bag == nullptr) {
        RemoveElements(name);
        return false;
    }
    VBagArray* list = GetElements(name);
    if (list == nullptr)
        return AddElement(name, bag);
    if (list->GetCount() == 1 && list->fBags[0] == bag)
        return false;
    // The bag may be in the list already, possibly with its last reference there. Replacing [a, b]
    // by b would otherwise free b in Destroy before AddTail could store it.
    bag->Retain();
    list->Destroy();
    const bool added = list->AddTail(bag);
    bag->Release();
    return added;
}

VBagArray* VValueBag::GetNthElementName(int32 n, VString* name) const
{
    if (n < 1 || static_cast<size_t>(n) > GetElementNamesCount()) {
        if (name != nullptr)
            name->Clear();
        return nullptr;
    }
    const size_t index = static_cast<size_t>(n - 1);
    if (name != nullptr)
        DecodeUTF8(fElements->GetKeyBytesAt(index), fElements->GetKeyLengthAt(index), *name);
    return fElements->GetListAt(index);
}

// Succeeds when the bag has exactly one element name and that name has exactly one bag. Otherwise
// the name is cleared and null returned, so two names with one bag apiece give null. The bag is
// not retained.
VValueBag* VValueBag::GetUniqueElementAnyKind(VString& name) const
{
    if (GetElementNamesCount() == 1) {
        if (fElements->GetBagCountAt(0) == 1) {
            DecodeUTF8(fElements->GetKeyBytesAt(0), fElements->GetKeyLengthAt(0), name);
            return fElements->GetBagAt(0, 0);
        }
    }
    name.Clear();
    return nullptr;
}

// Returns the one bag whose attribute equals the value, retained for the caller. Null means no
// match or more than one: with two bags of id 5, asking for 5 finds nothing.
VValueBag* VValueBag::RetainUniqueElementWithAttribute(const StKey& name, const StKey& attributeName,
                                                       const VValueSingle& value) const
{
    const VBagArray* list = GetElements(name);
    if (list == nullptr)
        return nullptr;
    // The clone serves as a reading buffer of the same kind as the value searched for, so
    // attribute and value are compared like with like.
    std::unique_ptr<VValue> clone(value.Clone());
    VValueSingle* work = clone != nullptr ? clone->IsVValueSingle() : nullptr;
    if (work == nullptr || list->GetCount() == 0)
        return nullptr;
    VValueBag* found = nullptr;
    for (VValueBag* bag : list->fBags) {
        // The buffer is reused for the whole list. Clearing it keeps the previous bag's value from
        // being compared again when this bag lacks the attribute.
        if (!bag->GetAttribute(attributeName, *work))
            work->Clear();
        if (work->EqualTo(value, false)) {
            if (found != nullptr)
                return nullptr;
            found = bag;
        }
    }
    if (found != nullptr)
        found->Retain();
    return found;
}

// ---------------------------------------------------------------------------
// Paths

void VValueBag::GetKeysFromPath(const VString& path, StKeyPath& keys)
{
    // Keys are appended to whatever the caller's list holds. An empty segment gives an empty key,
    // except after the last separator: "a//b" gives "a", "" and "b", while "a/b/" gives "a" and
    // "b", and an empty path gives no keys.
    const UniChar* units = path.GetCPointer();
    const int32 length = path.GetLength();
    int32 start = 0;
    VFromUnicodeConverter_UTF8 converter;
    // Running one step past the last character makes the end of the text act as a separator, so
    // the final segment needs no separate code.
    for (int32 i = 0; i <= length; ++i) {
        if (i < length && units[i] != u'/')
            continue;
        if (i == length && i == start)
            break;  // nothing after the last separator
        // At most 256 bytes of whole characters; a longer key matches no
        // stored name.
        char buffer[StPackedDictionaryKey::kMaxLength + 1];
        int32 read = 0;
        size_t written = 0;
        if (i > start)
            converter.Convert(units + start, i - start, &read, buffer, sizeof buffer, &written);
        // This form of key is needed because the buffer is overwritten for the next segment; a
        // NoCopy key would point into it.
        keys.emplace_back(buffer, static_cast<unsigned long>(written));
        start = i + 1;
    }
}

// Splits by the same rules as GetKeysFromPath, but the keys point into the path, so the text must
// outlive them and stay unchanged. A null path adds no keys.
void VValueBag::GetKeysFromUTF8PathNoCopy(const char* path, StKeyPath& keys)
{
    if (path == nullptr)
        return;
    const size_t length = std::strlen(path);
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && path[i] != '/')
            continue;
        if (i == length && i == start)
            break;
        keys.emplace_back(path + start, i - start, StPackedDictionaryKey::NoCopy{});
        start = i + 1;
    }
}

VValueBag* VValueBag::GetUniqueElementByPath(const StKeyPath& keys)
{
    // Takes the first bag at every level, even where a name has several. Stops with null at the
    // first name without bags, and an empty key list gives this bag itself. The result is not
    // retained.
    VValueBag* bag = this;
    for (const StPackedDictionaryKey& key : keys) {
        const VBagArray* list = bag->GetElements(key);
        if (list == nullptr || list->GetCount() == 0)
            return nullptr;
        bag = list->fBags[0];
    }
    return bag;
}

VValueBag* VValueBag::GetUniqueElementByPath(const VString& path)
{
    StKeyPath keys;
    GetKeysFromPath(path, keys);
    return GetUniqueElementByPath(keys);
}

// Walks like GetUniqueElementByPath but adds an empty bag where a name has none, so for "a/b" with
// just "a" present, "b" is made inside the existing "a". The result is lent, not retained.
VValueBag* VValueBag::GetElementByPathAndCreateIfDontExists(const StKeyPath& keys)
{
    VValueBag* bag = this;
    for (const StPackedDictionaryKey& key : keys) {
        const VBagArray* list = bag->GetElements(key);
        if (list != nullptr && list->GetCount() > 0) {
            bag = list->fBags[0];
            continue;
        }
        VValueBag* created = new (std::nothrow) VValueBag();
        if (created == nullptr)
            continue;
        // ReplaceElement serves both a missing name and an existing empty list. Once it succeeds
        // the parent holds a reference, so created remains valid after the Release below.
        const bool replaced = bag->ReplaceElement(key, created);
        created->Release();
        if (replaced)
            bag = created;
    }
    return bag;
}

bool VValueBag::ReplaceElementByPath(const StKeyPath& keys, VValueBag* bag)
{
    if (keys.empty())
        return false;
    if (keys.size() == 1)
        return ReplaceElement(keys[0], bag);
    // For keys a, b and c the parents are a and b, and c is then replaced inside b.
    const StKeyPath parentKeys(keys.begin(), keys.end() - 1);
    if (bag != nullptr) {
        VValueBag* parent = GetElementByPathAndCreateIfDontExists(parentKeys);
        return parent != nullptr && parent->ReplaceElement(keys.back(), bag);
    }
    // Removing looks the parents up without creating them, so a missing path does not leave empty
    // bags behind.
    if (VValueBag* parent = GetUniqueElementByPath(parentKeys))
        parent->RemoveElements(keys.back());
    return true;
}

// ---------------------------------------------------------------------------
// Merging

bool VValueBag::_MergeAttributes(const VValueBag* other)
{
    // Values from other win over those of the same name here. Both callers have ruled out other
    // being this bag, so the dictionary being walked is not the one being written.
    const VPackedDictionary_with_backstore& attributes = other->fAttributes;
    for (size_t i = 0; i < attributes.GetCount(); ++i) {
        // An attribute without value class has nothing to set.
        const VValueSingle* value = attributes.GetValueObjectAt(i);
        if (value == nullptr)
            continue;
        const StPackedDictionaryKey key(attributes.GetKeyBytesAt(i), attributes.GetKeyLengthAt(i),
                                        StPackedDictionaryKey::NoCopy{});
        SetAttribute(key, *value);
    }
    return true;
}

// Overwrites attributes but appends elements: with one "item" here and two in other, three remain.
// The added bags are deep copies, so later edits to other do not reach them. A failed clone
// returns false and keeps what was merged so far.
bool VValueBag::UnionClone(const VValueBag* other)
{
    if (other == nullptr)
        return true;
    if (other == this)
        return false;  // would clone its own growing lists
    _MergeAttributes(other);
    for (size_t i = 0; i < other->GetElementNamesCount(); ++i) {
        const VBagArray* list = other->fElements->GetListAt(i);
        if (list == nullptr)
            continue;
        const StPackedDictionaryKey key = KeyAt(*other->fElements, i);
        // The count is taken first: a list shared with this bag grows.
        const int32 count = list->GetCount();
        for (int32 n = 1; n <= count; ++n) {
            // The bag is fetched by index in every round because growth of a shared list can move
            // its storage, which would break an iterator.
            VValueBag* clone = list->fBags[static_cast<size_t>(n - 1)]->Clone();
            if (clone == nullptr)
                return false;
            AddElement(key, clone);
            clone->Release();
        }
    }
    return true;
}

// Differs from UnionClone where both sides have exactly one bag under a name: those two are merged
// recursively instead of being listed side by side. With two here and one in other the clone is
// appended, giving three. Merging a bag with itself or meeting a cycle returns false, and changes
// made up to then remain.
bool VValueBag::_Override(const VValueBag* other, std::vector<const VValueBag*>& visiting)
{
    if (other == nullptr)
        return true;
    StVisit visit(visiting, other);
    if (visit.fCycle || other == this)
        return false;
    _MergeAttributes(other);
    bool ok = true;
    for (size_t i = 0; i < other->GetElementNamesCount() && ok; ++i) {
        const VBagArray* list = other->fElements->GetListAt(i);
        if (list == nullptr)
            continue;
        const StPackedDictionaryKey key = KeyAt(*other->fElements, i);
        VBagArray* mine = GetElements(key);
        if (mine != nullptr && mine->GetCount() == 1 && list->GetCount() == 1) {
            ok = mine->fBags[0]->_Override(list->fBags[0], visiting);
            continue;
        }
        const int32 count = list->GetCount();
        for (int32 n = 1; n <= count && ok; ++n) {
            VValueBag* clone = list->fBags[static_cast<size_t>(n - 1)]->Clone();
            if (clone == nullptr) {
                ok = false;
                break;
            }
            AddElement(key, clone);
            clone->Release();
        }
    }
    return ok;
}

bool VValueBag::Override(const VValueBag* other)
{
    std::vector<const VValueBag*> visiting;
    return _Override(other, visiting);
}

// ---------------------------------------------------------------------------
// Ordering

void VValueBag::SortElements(const StKey& kind, const StBagElementsOrdering* table)
{
    // The table ends at a record whose fElementName is null. The first record for the kind is
    // used, and a kind without a record leaves the bag unsorted.
    if (table == nullptr || GetElementNamesCount() == 0 || table[0].fElementName == nullptr)
        return;
    for (const StBagElementsOrdering* record = table; record->fElementName != nullptr; ++record) {
        if (*record->fElementName == kind) {
            _SortElements(record, table);
            return;
        }
    }
}

void VValueBag::_SortElements(const StBagElementsOrdering* record, const StBagElementsOrdering* table)
{
    std::vector<const VValueBag*> visiting;
    _SortElements(record, table, visiting);
}

// Reorders this bag's element names by the record, then descends into children using the record
// for each child's own name. The order of bags within a list is not touched.
void VValueBag::_SortElements(const StBagElementsOrdering* record, const StBagElementsOrdering* table,
                              std::vector<const VValueBag*>& visiting)
{
    StVisit visit(visiting, this);
    if (visit.fCycle)
        return;
    const size_t count = GetElementNamesCount();
    if (count >= 2 && record != nullptr) {
        std::vector<std::pair<size_t, size_t>> positions;
        positions.reserve(count);
        bool needed = false;
        for (size_t i = 0; i < count; ++i) {
            // Position 0 marks a name the record does not list; listed names get 1 to 10. A null
            // pointer ends a shorter list of names, and the bound is tested first so that a full
            // one is not overrun.
            size_t position = 0;
            for (size_t k = 0; k < 10 && record->fNames[k] != nullptr; ++k) {
                if (record->fNames[k]->Equals(fElements->GetKeyBytesAt(i), fElements->GetKeyLengthAt(i))) {
                    position = k + 1;
                    break;
                }
            }
            // Compares with the preceding name to avoid rebuilding an ordered dictionary. If the
            // record lists b then a, and the bag holds a then b, the positions are 2 and 1, so
            // sorting is needed.
            if (i > 0 && position > 0 && position < positions.back().second)
                needed = true;
            positions.emplace_back(i, position);
        }
        if (needed) {
            // Stability keeps names that the comparator ranks equal in their present order.
            std::stable_sort(positions.begin(), positions.end(), PositionComparatorStrict);
            // The new order is built aside and swapped in when complete, so a failed append leaves
            // the old dictionary in place. The lists are carried over; no bags are cloned.
            std::unique_ptr<VPackedDictionary> sorted(new (std::nothrow) VPackedDictionary());
            bool ok = sorted != nullptr;
            for (size_t i = 0; i < count && ok; ++i) {
                const size_t from = positions[i].first;
                ok = sorted->Append(KeyAt(*fElements, from), fElements->GetListAt(from));
            }
            if (ok)
                fElements = std::move(sorted);
        }
    }
    // Without a table there are no records for the children, so sorting stops at this level.
    if (table == nullptr)
        return;
    for (size_t i = 0; i < GetElementNamesCount(); ++i) {
        const VBagArray* list = fElements->GetListAt(i);
        if (list == nullptr)
            continue;
        const StPackedDictionaryKey name = KeyAt(*fElements, i);
        const StBagElementsOrdering* childRecord = nullptr;
        for (const StBagElementsOrdering* r = table; r->fElementName != nullptr; ++r) {
            if (*r->fElementName == name) {
                childRecord = r;
                break;
            }
        }
        // Children whose name has no record are not descended into, so anything deeper below them
        // keeps its order too.
        if (childRecord == nullptr)
            continue;
        for (VValueBag* bag : list->fBags) {
            if (bag->GetElementNamesCount() > 0)
                bag->_SortElements(childRecord, table, visiting);
        }
    }
}

// ---------------------------------------------------------------------------
// Debug text

void VValueBag::_DebugDump(VString& text, std::vector<const VValueBag*>& visiting) const
{
    StVisit visit(visiting, this);
    if (visit.fCycle)
        return;
    VString name;
    VString value;
    for (int32 n = 1; n <= static_cast<int32>(GetAttributesCount()); ++n) {
        const VValueSingle* attribute = GetNthAttribute(n, &name);
        // The string is reused between attributes; without clearing, an entry with no value would
        // print the previous one's text.
        value.Clear();
        if (attribute != nullptr)
            attribute->GetString(value);
        text.AppendString(name).AppendCString(" = ").AppendString(value).AppendCString("\n");
    }
    for (int32 n = 1; n <= static_cast<int32>(GetElementNamesCount()); ++n) {
        const VBagArray* list = GetNthElementName(n, &name);
        const int32 count = list == nullptr ? 0 : list->GetCount();
        // Two bags under "item" print a separator line, then "2 item :", and a "--" line ahead of
        // each bag's own dump.
        text.AppendPrintf("=======\n%d ", count).AppendString(name).AppendCString(" :\n");
        for (int32 i = 0; i < count; ++i) {
            text.AppendCString("--\n");
            list->fBags[static_cast<size_t>(i)]->_DebugDump(text, visiting);
        }
    }
}

// On entry size is the buffer's capacity in bytes, on return the bytes written. Text that does not
// fit is cut at a whole UTF-16 unit: a size of 7 allows 3 units and returns 6. No terminator is
// added; a negative size or null buffer gives 0.
CharSet VValueBag::DebugDump(char* buffer, int& size) const
{
    VString text;
    std::vector<const VValueBag*> visiting;
    _DebugDump(text, visiting);
    const int32 units = std::min<int32>(text.GetLength(), std::max(size, 0) / 2);
    if (units > 0 && buffer != nullptr)
        std::memcpy(buffer, text.GetCPointer(), static_cast<size_t>(units) * sizeof(UniChar));
    size = buffer == nullptr ? 0 : units * static_cast<int>(sizeof(UniChar));
    return VTC_UTF_16;
}

// ---------------------------------------------------------------------------
// IBaggable defaults

VError IBaggable::LoadFromBagWithLoader(const VValueBag& bag, VBagLoader* /*loader*/, void* /*context*/)
{
    // Drops loader and context, so a class that overrides just LoadFromBag still loads through
    // this entry point.
    return LoadFromBag(bag);
}

VError IBaggable::LoadFromBag(const VValueBag& /*bag*/)
{
    return VE_OK;
}

// ---------------------------------------------------------------------------
// VBagLoader
namespace {

// Made on first use: the null UUID it defaults to is a static of its own.
const StBagKeyWithDefault<VUUID, VUUID>& UUIDKey()
{
    static const StBagKeyWithDefault<VUUID, VUUID> key("uuid", VUUID::sNullUUID);
    return key;
}

}  // namespace

VBagLoader::VBagLoader(bool regenerateUUIDs, bool secondFlag)
    : fRegenerateUUIDs(regenerateUUIDs), fSecondFlag(secondFlag)
{
}

// Yields a usable UUID on every path; the result tells whether the bag supplied one and, when
// regenerating, whether its replacement could be recorded. With regeneration on, a stored A
// becomes a random X, and a later A becomes X again, which keeps references between loaded objects
// intact.
bool VBagLoader::GetUUID(const VValueBag& bag, VUUID& uuid)
{
    if (!fRegenerateUUIDs) {
        if (UUIDKey().Get(bag, uuid))
            return true;
        uuid.Clear();
        uuid.Regenerate(VUUID::eRandom);
        return false;
    }
    VUUID read;
    if (!UUIDKey().Get(bag, read)) {
        uuid.Regenerate(VUUID::eRandom);
        return false;
    }
    // A null UUID identifies nothing, so it gets a fresh value that is not recorded; two null ones
    // therefore do not end up sharing a replacement.
    if (read.IsNull()) {
        uuid.Regenerate(VUUID::eRandom);
        return true;
    }
    const auto found = fUUIDs.find(read);
    if (found != fUUIDs.end()) {
        uuid = found->second;
        return true;
    }
    uuid.Regenerate(VUUID::eRandom);
    try {
        fUUIDs.emplace(read, uuid);
    } catch (const std::bad_alloc&) {
        // uuid already holds its new value here, but without the map entry ResolveUUID could not
        // translate later references to the old one.
        return false;
    }
    return true;
}

// Translates a reference to the replacement GetUUID recorded, so the bag defining that UUID must
// have been read first. An unknown UUID is left unchanged and gives false. Without regeneration
// the reference is valid as it stands.
bool VBagLoader::ResolveUUID(VUUID& uuid) const
{
    if (!fRegenerateUUIDs)
        return true;
    const auto found = fUUIDs.find(uuid);
    if (found == fUUIDs.end())
        return false;
    uuid = found->second;
    return true;
}

// ---------------------------------------------------------------------------
// VBagArray

VBagArray::VBagArray(const VBagArray& other) : VObject(other), IRefCountable()
{
    // Reserving up front means push_back need not allocate, so a fresh clone cannot be lost to an
    // exception there. The reference from Clone becomes the array's own.
    fBags.reserve(other.fBags.size());
    for (const VValueBag* bag : other.fBags) {
        if (VValueBag* copy = bag->Clone())
            fBags.push_back(copy);
    }
}

VBagArray::~VBagArray()
{
    Destroy();
}

VValueBag* VBagArray::GetNth(int32 position) const
{
    if (position < 1 || position > GetCount())
        return nullptr;
    return fBags[static_cast<size_t>(position - 1)];
}

// Gives the caller a reference to release in both cases. Out of range it is a new empty bag that
// is not in the array, so changes to it do not show up there.
VValueBag* VBagArray::RetainNth(int32 position) const
{
    VValueBag* bag = GetNth(position);
    if (bag == nullptr)
        return new VValueBag();
    bag->Retain();
    return bag;
}

bool VBagArray::AddTail(VValueBag* bag)
{
    if (bag == nullptr)
        return false;
    try {
        fBags.push_back(bag);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Retaining after the insertion keeps the count balanced: a failed push_back returns false
    // with no reference taken.
    bag->Retain();
    return true;
}

bool VBagArray::AddNth(VValueBag* bag, int32 position)
{
    if (bag == nullptr)
        return false;
    // Out-of-range positions are clamped. With three bags, 0 inserts at the front, 2 at index 1,
    // and 9 at the end.
    const size_t index = position < 1 ? 0 : std::min<size_t>(static_cast<size_t>(position - 1), fBags.size());
    try {
        fBags.insert(fBags.begin() + static_cast<std::ptrdiff_t>(index), bag);
    } catch (const std::bad_alloc&) {
        return false;
    }
    bag->Retain();
    return true;
}

void VBagArray::SetNth(VValueBag* bag, int32 position)
{
    if (bag == nullptr || position < 1 || position > GetCount())
        return;
    VValueBag*& slot = fBags[static_cast<size_t>(position - 1)];
    if (slot == bag)
        return;
    // The new bag is retained and stored before the old one is released, because that release can
    // destroy a whole subtree and the slot must not point to a freed bag meanwhile.
    bag->Retain();
    VValueBag* old = slot;
    slot = bag;
    old->Release();
}

void VBagArray::DeleteNth(int32 position)
{
    if (position < 1 || position > GetCount())
        return;
    VValueBag* bag = fBags[static_cast<size_t>(position - 1)];
    // The entry leaves the array before the release, so no freed pointer is left in it.
    fBags.erase(fBags.begin() + (position - 1));
    bag->Release();
}

// Removes the first occurrence; a bag listed twice stays once. A bag that is not found changes
// nothing.
void VBagArray::Delete(VValueBag* bag)
{
    const int32 position = Find(bag);
    if (position > 0)
        DeleteNth(position);
}

// Compares pointers, not content, so an equal clone is not found. The result counts from 1 to fit
// DeleteNth, leaving 0 for absent.
int32 VBagArray::Find(const VValueBag* bag) const
{
    for (size_t i = 0; i < fBags.size(); ++i) {
        if (fBags[i] == bag)
            return static_cast<int32>(i + 1);
    }
    return 0;
}

void VBagArray::Destroy()
{
    // The bags are moved to a local list first, so the array is already empty if releasing one of
    // them leads back to it.
    _VBagList bags;
    bags.TakeFrom(fBags);
    for (VValueBag* bag : bags)
        bag->Release();
}

}  // namespace vemo
