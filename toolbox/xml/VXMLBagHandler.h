#pragma once
// The handler that turns an element and everything inside it into a bag:
// attributes become string attributes of the bag, child elements child bags
// in the list of their name, and every piece of text is appended to the
// bag's CDATA attribute "<>".
//
// The attributes of the open element are held back until its first text,
// child or end, then stored in one go after room for all their keys (and the
// key of the text that comes first) was reserved; the bag ends up as if they
// had been stored one by one.

#include <vector>

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/values/StPackedDictionaryKey.h"
#include "toolbox/xml/IXMLHandler.h"

namespace vemo {

class VValueBag;

class VXMLBagHandler : public VObject, public IXMLHandler {
public:
    // The bag (not null) receives the element this handler is handed out for.
    explicit VXMLBagHandler(VValueBag* bag);
    ~VXMLBagHandler() override;

    // A new child bag of the current bag, which becomes the current bag; the
    // handler itself with one more reference.
    IXMLHandler* StartElement(const VString& elementName) override;
    void EndElement(const VString& elementName) override;
    void SetAttribute(const VString& name, const VString& value) override;
    void SetText(const VString& text) override;

private:
    // A waiting attribute: its key's UTF-8 bytes and its value.
    struct Attribute {
        char fKey[StPackedDictionaryKey::kMaxLength];
        size_t fKeyLength = 0;
        VStr63 fValue;
    };

    VValueBag* _Current() const { return fBagStack.empty() ? nullptr : fBagStack.back(); }
    // Stores the waiting attributes in the current bag, then appends the
    // text when there is one.
    void _Flush(const VString* text);

    // The bag the handler was built on (retained), then one bag per open
    // element (each held by its parent's list).
    std::vector<VValueBag*> fBagStack;
    // The waiting attributes are the first fAttributeCount entries; the
    // entries are kept for the next element.
    std::vector<Attribute> fAttributes;
    size_t fAttributeCount = 0;
};

}  // namespace vemo
