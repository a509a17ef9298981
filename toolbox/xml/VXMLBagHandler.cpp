/*
 * Builds a tree of bags from parse events, with one handler object serving every depth. fLevels is
 * the stack of open elements; their attributes wait in buffers shared by all levels, the innermost
 * element's at the end. The VString methods forward to the UniChar ones, which open a level, fill
 * it, and have _Store move its contents into the bag when the element ends. _Store tries
 * _StoreInEmptyBag first and otherwise stores the attributes one by one.
 */
#include "toolbox/xml/VXMLBagHandler.h"

#include <cstring>

#include "toolbox/values/StPackedDictionaryKey.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

namespace {

using Key = StPackedDictionaryKey;

// Text held back for one element stays below this many code units; past it
// the text goes into the bag piece by piece.
constexpr size_t kHeldTextLimit = size_t{1} << 24;

// Elements with more attributes than this store them one by one, so that
// the look for repeated names stays short.
constexpr size_t kMaxAttributesInOneGo = 32;


}  // namespace

VXMLBagHandler::VXMLBagHandler(VValueBag* bag)
{
    bag->Retain();
    fLevels.emplace_back();
    fLevels[0].fBag = bag;
    fDepth = 1;
}

// Levels are stored from the innermost outwards, because _Store takes its attributes from the end
// of the shared buffers. The first bag is released last, since the child bags are held through it.
VXMLBagHandler::~VXMLBagHandler()
{
    // A parse that stopped early leaves every open bag as far as it was read.
    for (; fDepth > 0; --fDepth)
        _Store();
    fLevels[0].fBag->Release();
}

bool VXMLBagHandler::_StoreInEmptyBag(Level& level)
{
    VPackedDictionary_with_backstore& attributes = level.fBag->GetAttributes();
    const size_t first = level.fFirstAttribute;
    const size_t count = fAttributes.size() - first;
    if (!attributes.IsEmpty() || count > kMaxAttributesInOneGo)
        return false;
    const Key& cdata = VValueBag::CDataAttributeName();
    using Entry = VPackedDictionary_with_backstore::StringEntry;
    // Has one entry more than the attribute limit, for the text: 32 attributes and text fill all
    // 33. The entries point into the handler's buffers, which must not change until AppendStrings
    // is done.
    Entry entries[kMaxAttributesInOneGo + 1];
    const char* keyBytes = fKeyBytes.data();
    for (size_t i = 0; i < count; ++i) {
        const Attribute& attribute = fAttributes[first + i];
        const char* bytes = keyBytes + attribute.fKeyOffset;
        const size_t length = attribute.fKeyLength;
        // A repeated name replaces the value of the first: the path that
        // stores one by one does that.
        for (size_t j = 0; j < i; ++j) {
            if (entries[j].fKeyLength == length &&
                (length == 0 || (entries[j].fKey[0] == bytes[0] && std::memcmp(entries[j].fKey, bytes, length) == 0)))
                return false;
        }
        // An attribute with the text's own name must be stored first and then have the text
        // appended, which the other path does.
        if (level.fHasText && length == cdata.GetKeyLength() && cdata.Equals(bytes, length))
            return false;
        entries[i] = Entry{bytes, length, fValueUnits.data() + attribute.fValueOffset, attribute.fValueLength};
    }
    size_t total = count;
    if (level.fHasText)
        entries[total++] = Entry{cdata.GetKey(), cdata.GetKeyLength(), level.fText.data(),
                                 static_cast<int32>(level.fText.size())};
    return attributes.AppendStrings(entries, total);
}

void VXMLBagHandler::_Store()
{
    Level& level = fLevels[fDepth - 1];
    const size_t first = level.fFirstAttribute;
    if (first == fAttributes.size() && !level.fHasText)
        return;
    if (!_StoreInEmptyBag(level)) {
        VStr63 value;
        for (size_t i = first; i < fAttributes.size(); ++i) {
            const Attribute& attribute = fAttributes[i];
            value.Clear();
            value.AppendUniChars(fValueUnits.data() + attribute.fValueOffset, attribute.fValueLength);
            level.fBag->SetString(Key(fKeyBytes.data() + attribute.fKeyOffset, attribute.fKeyLength, Key::NoCopy{}),
                                  value);
        }
        if (level.fHasText) {
            VString text;
            text.AppendUniChars(level.fText.data(), static_cast<int32>(level.fText.size()));
            level.fBag->AppendToCData(text);
        }
    }
    // Cuts the shared buffers back to where this element began and leaves the attributes of outer
    // elements waiting. If those took 7 key bytes, the first offset here is 7 and fKeyBytes
    // shrinks to 7. The offsets are read from fAttributes, so it shrinks last.
    if (first < fAttributes.size()) {
        fKeyBytes.resize(fAttributes[first].fKeyOffset);
        fValueUnits.resize(fAttributes[first].fValueOffset);
        fAttributes.resize(first);
    }
    level.fText.clear();
    level.fHasText = false;
}

IXMLHandler* VXMLBagHandler::StartElement(const VString& elementName)
{
    return StartElementUnits(elementName.GetCPointer(), elementName.GetLength());
}

void VXMLBagHandler::EndElement(const VString& elementName)
{
    EndElementUnits(elementName.GetCPointer(), elementName.GetLength());
}

void VXMLBagHandler::SetAttribute(const VString& name, const VString& value)
{
    SetAttributeUnits(name.GetCPointer(), name.GetLength(), value.GetCPointer(), value.GetLength());
}

void VXMLBagHandler::SetText(const VString& text)
{
    SetTextUnits(text.GetCPointer(), text.GetLength());
}

IXMLHandler* VXMLBagHandler::StartElementUnits(const UniChar* name, int32 nameLength)
{
    if (fDepth == 0)
        return nullptr;
    VValueBag* current = fLevels[fDepth - 1].fBag;
    auto* bag = new VValueBag();
    char keyBytes[Key::kMaxLength];
    const size_t length = Key::ConvertToUTF8(name, nameLength, keyBytes);
    current->AddElement(Key(keyBytes, length, Key::NoCopy{}), bag);
    // The stack grows only when it is deeper than before. Growing may move the levels, so the
    // reference to the new one is taken afterwards.
    if (fDepth == fLevels.size())
        fLevels.emplace_back();
    Level& level = fLevels[fDepth++];
    level.fBag = bag;  // held by the list it was added to
    // The parent's attributes stay below this mark and its text in its own level, so text on both
    // sides of a child is joined: "a", a child, then "c" end as "ac".
    level.fFirstAttribute = fAttributes.size();
    bag->Release();
    Retain();
    return this;
}

void VXMLBagHandler::EndElementUnits(const UniChar* /*name*/, int32 /*length*/)
{
    if (fDepth == 0)
        return;
    _Store();
    // Level 0 is not popped, as its bag stays in use until the destructor.
    if (fDepth > 1)
        --fDepth;
}

void VXMLBagHandler::SetAttributeUnits(const UniChar* name, int32 nameLength, const UniChar* value, int32 valueLength)
{
    if (fDepth == 0)
        return;
    // An attribute after text comes after the text's attribute.
    if (fLevels[fDepth - 1].fHasText)
        _Store();
    char keyBytes[Key::kMaxLength];
    const size_t length = Key::ConvertToUTF8(name, nameLength, keyBytes);
    // Offsets are kept instead of pointers because the buffers may move as they grow.
    const Attribute attribute{fKeyBytes.size(), length, fValueUnits.size(), valueLength};
    fKeyBytes.insert(fKeyBytes.end(), keyBytes, keyBytes + length);
    fValueUnits.insert(fValueUnits.end(), value, value + valueLength);
    fAttributes.push_back(attribute);
}

void VXMLBagHandler::SetTextUnits(const UniChar* text, int32 textLength)
{
    if (fDepth == 0)
        return;
    Level& level = fLevels[fDepth - 1];
    const auto length = static_cast<size_t>(textLength);
    // With 16,000,000 units held, 1,000,000 more would exceed 16,777,216, so the held text is
    // stored and the new piece starts an empty buffer. A piece over the limit by itself goes
    // straight into the bag, after the held text, which keeps the order.
    if (level.fText.size() + length > kHeldTextLimit) {
        _Store();
        if (length > kHeldTextLimit) {
            VString piece;
            piece.AppendUniChars(text, textLength);
            level.fBag->AppendToCData(piece);
            return;
        }
    }
    level.fText.insert(level.fText.end(), text, text + length);
    level.fHasText = true;
}

}  // namespace vemo
