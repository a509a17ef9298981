#include "toolbox/xml/VXMLBagHandler.h"

#include "toolbox/values/StPackedDictionaryKey.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

VXMLBagHandler::VXMLBagHandler(VValueBag* bag)
{
    bag->Retain();
    fBagStack.push_back(bag);
}

VXMLBagHandler::~VXMLBagHandler()
{
    // A parse that stopped early leaves the bag as far as it was read.
    _Flush(nullptr);
    fBagStack.front()->Release();
}

void VXMLBagHandler::_Flush(const VString* text)
{
    VValueBag* current = _Current();
    if (current == nullptr || (fAttributeCount == 0 && text == nullptr)) {
        fAttributeCount = 0;
        return;
    }
    using Key = StPackedDictionaryKey;
    // Room for the keys only; the values' store grows as it always does.
    // Sized exactly, the value stores of a large document made the system
    // allocator give the whole freed bag back to the system, so that the next
    // read of such a document had to fault every page in again.
    size_t keyBytes = 0;
    for (size_t i = 0; i < fAttributeCount; ++i)
        keyBytes += fAttributes[i].fKeyLength + 1;
    const Key& cdata = VValueBag::CDataAttributeName();
    const bool newText = text != nullptr && !current->AttributeExists(cdata);
    if (newText)
        keyBytes += cdata.GetKeyLength() + 1;
    if (fAttributeCount > 0 || newText)
        current->GetAttributes().Reserve(fAttributeCount + (newText ? 1 : 0), keyBytes);
    for (size_t i = 0; i < fAttributeCount; ++i) {
        const Key key(fAttributes[i].fKey, fAttributes[i].fKeyLength, Key::NoCopy{});
        current->SetString(key, fAttributes[i].fValue);
    }
    fAttributeCount = 0;
    if (text != nullptr)
        current->AppendToCData(*text);
}

IXMLHandler* VXMLBagHandler::StartElement(const VString& elementName)
{
    _Flush(nullptr);
    VValueBag* current = _Current();
    if (current == nullptr)
        return nullptr;
    auto* bag = new VValueBag();
    char keyBytes[StPackedDictionaryKey::kMaxLength];
    const size_t length = StPackedDictionaryKey::ConvertToUTF8(elementName, keyBytes);
    current->AddElement(StPackedDictionaryKey(keyBytes, length, StPackedDictionaryKey::NoCopy{}), bag);
    fBagStack.push_back(bag);  // held by the list it was added to
    bag->Release();
    Retain();
    return this;
}

void VXMLBagHandler::EndElement(const VString& /*elementName*/)
{
    _Flush(nullptr);
    if (fBagStack.size() > 1)
        fBagStack.pop_back();
}

void VXMLBagHandler::SetAttribute(const VString& name, const VString& value)
{
    if (fAttributeCount == fAttributes.size())
        fAttributes.emplace_back();
    Attribute& attribute = fAttributes[fAttributeCount++];
    attribute.fKeyLength = StPackedDictionaryKey::ConvertToUTF8(name, attribute.fKey);
    attribute.fValue.FromString(value);
}

void VXMLBagHandler::SetText(const VString& text)
{
    _Flush(&text);
}

}  // namespace vemo
