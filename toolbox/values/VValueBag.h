#pragma once
// A value bag (value kind 200): named attributes, each one single value, and
// named lists of child bags (elements), both in the order of first insertion.
// Names are 8-bit keys, UTF-8 when made from text. The text content of a bag
// (the character data of its XML element) is the attribute "<>".
//
// Bags are reference-counted; Clone, RetainNth and Retain... hand a reference
// to the caller, the other accessors lend pointers. Even reading a bag changes
// its caches, so a bag belongs to one thread at a time.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/values/StPackedDictionaryKey.h"
#include "toolbox/values/VBagArray.h"
#include "toolbox/values/VPackedDictionary.h"
#include "toolbox/values/VValue.h"
#include "toolbox/values/VValueInfo.h"

namespace vemo {

class IBaggable;
class VJSONObject;
class VJSONValue;
class VTime;
class VValueBag;

using VValueBag_info = VValueInfo_default<VValueBag, VK_BAG>;

class VValueBag : public VValue, public IRefCountable {
public:
    using StKey = StPackedDictionaryKey;
    using StKeyPath = std::vector<StPackedDictionaryKey>;

    // The element name whose bags a record orders, then up to ten element
    // names in their wanted order (null after the last). A table ends with a
    // record whose first entry is null.
    struct StBagElementsOrdering {
        const StKey* fElementName;
        const StKey* fNames[10];
    };

    // Empty, with one reference for the creator.
    VValueBag();
    // Attributes packed and copied, every element list copied deeply.
    VValueBag(const VValueBag& other);
    VValueBag& operator=(const VValueBag&) = delete;

    static const VValueBag_info sInfo;
    const VValueInfo* GetValueInfo() const override;
    // A new bag (one reference, for the caller) copied from this one; null
    // when the bag contains itself.
    VValueBag* Clone() const override;
    CharSet DebugDump(char* buffer, int& size) const override;
    using VObject::DebugDump;

    // Removes every attribute and element.
    void Destroy();
    // No element name and no attribute; with the flag the JSON markers
    // "____objectunic" and "____property_name_in_jsarray" do not count.
    bool IsEmpty(bool ignoreJSONMarkers = false) const;

    // --- Attributes. A setter replaces the value of an existing key in place.
    const VPackedDictionary_with_backstore& GetAttributes() const { return fAttributes; }
    VPackedDictionary_with_backstore& GetAttributes() { return fAttributes; }
    // Sets the attribute to a copy of the value; false when the name cannot
    // be stored (longer than 255 bytes).
    bool SetAttribute(const StKey& key, const VValueSingle& value);
    // The stored value converted into `value`; false when absent.
    bool GetAttribute(const StKey& key, VValueSingle& value) const;
    bool AttributeExists(const StKey& key) const;
    void RemoveAttribute(const StKey& key);
    size_t GetAttributesCount() const { return fAttributes.GetCount(); }
    // The n-th attribute (from 1): its value object (borrowed, null for a
    // kind without value class) and, when given, its name.
    const VValueSingle* GetNthAttribute(int32 n, VString* name) const;

    void SetString(const StKey& key, const VString& text);
    void SetTime(const StKey& key, const VTime& time);
    void SetBool(const StKey& key, bool value);
    void SetLong(const StKey& key, int32 value);
    void SetLong8(const StKey& key, int64 value);
    void SetReal(const StKey& key, double value);
    // Each getter answers false and leaves `out` unchanged when the key is
    // absent; the stored value converts to the wanted type.
    bool GetString(const StKey& key, VString& out) const;
    bool GetLong(const StKey& key, int32& out) const;
    bool GetLong8(const StKey& key, int64& out) const;
    bool GetReal(const StKey& key, double& out) const;
    bool GetBool(const StKey& key, bool& out) const;

    // The key "<>" of the text content.
    static const StKey& CDataAttributeName();
    void AppendToCData(const VString& text);

    // --- Elements.
    // The name's list (borrowed), or null.
    VBagArray* GetElements(const StKey& name) const;
    // The list (retained) becomes the name's; null leaves the name without
    // list.
    void SetElements(const StKey& name, VBagArray* list);
    // Appends the bag (retained) to the name's list; null is ignored. False
    // when the bag could not be added.
    bool AddElement(const StKey& name, VValueBag* bag);
    // Asks the object to save itself and adds the bag under the name it gave.
    VError AddElement(IBaggable* baggable);
    void RemoveElements(const StKey& name);
    // Makes the bag the name's only element; null removes the name. False
    // when nothing changed or for null.
    bool ReplaceElement(const StKey& name, VValueBag* bag);
    size_t GetElementNamesCount() const { return fElements == nullptr ? 0 : fElements->GetCount(); }
    // The n-th name's list (from 1, borrowed) and, when given, its name;
    // out of range null and a cleared name.
    VBagArray* GetNthElementName(int32 n, VString* name) const;
    // The only element of the only name, or null (borrowed).
    VValueBag* GetUniqueElementAnyKind(VString& name) const;
    // The only element of the name whose attribute equals the value,
    // retained; null otherwise.
    VValueBag* RetainUniqueElementWithAttribute(const StKey& name, const StKey& attributeName,
                                                const VValueSingle& value) const;

    // --- Paths: element names separated by "/", each step going to the
    // first bag of the name's list.
    static void GetKeysFromPath(const VString& path, StKeyPath& keys);
    static void GetKeysFromUTF8PathNoCopy(const char* path, StKeyPath& keys);
    VValueBag* GetUniqueElementByPath(const StKeyPath& keys);
    VValueBag* GetUniqueElementByPath(const VString& path);
    VValueBag* GetElementByPathAndCreateIfDontExists(const StKeyPath& keys);
    bool ReplaceElementByPath(const StKeyPath& keys, VValueBag* bag);

    // --- Merging: the other bag's attributes set on this one, its elements
    // cloned (UnionClone) or, where both hold one bag of a name, merged
    // recursively (Override). False on failure, also when the other bag is
    // this bag or either contains itself.
    bool UnionClone(const VValueBag* other);
    bool Override(const VValueBag* other);

    // --- Ordering of element names by a table of records.
    void SortElements(const StKey& kind, const StBagElementsOrdering* table);
    void _SortElements(const StBagElementsOrdering* record, const StBagElementsOrdering* table);
    static bool PositionComparatorStrict(const std::pair<size_t, size_t>& a, const std::pair<size_t, size_t>& b)
    {
        return a.second < b.second;
    }

    // --- Stream form 'VBAG'.
    VError WriteToStream(VStream* stream, int32 param = 0) const override;
    VError ReadFromStream(VStream* stream, int32 param = 0) override;
    VError WriteToStreamMinimal(VStream* stream, bool withIndex) const;
    VError ReadFromStreamMinimal(VStream* stream, int32 depthLeft = 512);
    // The old form (attribute and element names as string arrays).
    void _ReadFromStream_v1(VStream* stream);

    // --- XML form.
    void DumpXML(VString& text, const VString& name, bool indent) const;
    void _DumpXML(VString& text, const VString& name, int32 level) const;
    void DumpXMLAttributes(VString& text, const VString& name, size_t cdataIndex, int32 level) const;
    bool DumpXMLCData(VString& text, size_t cdataIndex) const;
    static void DumpXMLIndentation(VString& text, int32 level);
    static bool NeedsEscapeSequence(const VString& text, const UniChar* specialsBegin, const UniChar* specialsEnd);
    // The typed reading of an XML attribute text (owned by the caller).
    static VValueSingle* ParseXMLValue(const VString& text);

    // --- JSON form.
    VError GetJSONString(VString& text, uint32 options) const override;
    VError _GetJSONString(VString& text, int32& indent, bool pretty, uint32 options) const;
    VError FromJSONString(const VString& text, uint32 options) override;
    VError GetJSONValue(VJSONValue& value, uint32 options) const override;
    VError FromJSONValue(const VJSONValue& value) override;
    VJSONObject* BuildJSONObject(VError& error) const;

protected:
    ~VValueBag() override;

private:
    friend class VBagArray;

    // Marks a bag as being walked; a bag met again while it is being walked
    // is a bag that contains itself.
    struct StVisit {
        StVisit(std::vector<const VValueBag*>& visiting, const VValueBag* bag) : fVisiting(visiting)
        {
            fCycle = std::find(visiting.begin(), visiting.end(), bag) != visiting.end();
            if (!fCycle)
                visiting.push_back(bag);
        }
        ~StVisit()
        {
            if (!fCycle)
                fVisiting.pop_back();
        }
        StVisit(const StVisit&) = delete;
        StVisit& operator=(const StVisit&) = delete;

        std::vector<const VValueBag*>& fVisiting;
        bool fCycle;
    };

    VPackedDictionary* _ElementsForWrite();
    bool _CopyElementsFrom(const VValueBag& source, std::vector<const VValueBag*>& visiting);
    VValueBag* _Clone(std::vector<const VValueBag*>& visiting) const;
    bool _Override(const VValueBag* other, std::vector<const VValueBag*>& visiting);
    bool _MergeAttributes(const VValueBag* other);
    VError _WriteToStreamMinimal(VStream* stream, bool withIndex, std::vector<const VValueBag*>& visiting) const;
    void _DumpXML(VString& text, const VString& name, int32 level, std::vector<const VValueBag*>& visiting) const;
    VError _GetJSONString(VString& text, int32& indent, bool pretty, uint32 options,
                          std::vector<const VValueBag*>& visiting) const;
    void _SortElements(const StBagElementsOrdering* record, const StBagElementsOrdering* table,
                       std::vector<const VValueBag*>& visiting);
    void _DebugDump(VString& text, std::vector<const VValueBag*>& visiting) const;

    VPackedDictionary_with_backstore fAttributes;
    std::unique_ptr<VPackedDictionary> fElements;
};

// Free helpers of the indented JSON form; `indent` counts tab levels.
void AppendJSONNewline(VString& text, bool pretty);
void AjustJSONTab(VString& text, int32 indent, bool pretty);
void AppendBeginJSONObject(VString& text, int32& indent, bool pretty);
void AppendBeginJSONArray(VString& text, int32& indent, bool pretty);
void AppendEndJSONObject(VString& text, int32& indent, bool pretty);
void AppendEndJSONArray(VString& text, int32& indent, bool pretty);
void AppendJSONPropertyName(VString& text, int32& indent, bool pretty, const VString& name);

}  // namespace vemo
