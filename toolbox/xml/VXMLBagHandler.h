#pragma once
// The handler that turns an element and everything inside it into a bag:
// attributes become string attributes of the bag, child elements child bags
// in the list of their name, and every piece of text is appended to the
// bag's CDATA attribute "<>".
//
// What an open element brings for its own bag (its attributes, keys already
// in UTF-8, and its text pieces) is held back until the element ends, then
// stored in one go: a new bag gets its attribute table in one reservation,
// each value written straight from its UTF-16 units. The bag ends up as if
// everything had been stored as it came.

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
    IXMLHandler* StartElementUnits(const UniChar* name, int32 length) override;
    void EndElementUnits(const UniChar* name, int32 length) override;
    void SetAttributeUnits(const UniChar* name, int32 nameLength, const UniChar* value, int32 valueLength) override;
    void SetTextUnits(const UniChar* text, int32 length) override;

private:
    // A waiting attribute: where its key bytes and its value's code units
    // lie in the handler's buffers.
    struct Attribute {
        size_t fKeyOffset;
        size_t fKeyLength;
        size_t fValueOffset;
        int32 fValueLength;
    };
    // One open element: its bag (held by its parent's list, or retained for
    // the first), where its waiting attributes begin, and its text so far.
    struct Level {
        VValueBag* fBag = nullptr;
        size_t fFirstAttribute = 0;
        std::vector<UniChar> fText;
        bool fHasText = false;
    };

    // Stores what the innermost open element holds back into its bag.
    void _Store();
    bool _StoreInEmptyBag(Level& level);

    // The open elements are the first fDepth entries; the entries after them
    // keep their text buffers for the next elements.
    std::vector<Level> fLevels;
    size_t fDepth = 0;
    // The waiting attributes of every open element, innermost last.
    std::vector<Attribute> fAttributes;
    std::vector<char> fKeyBytes;
    std::vector<UniChar> fValueUnits;
};

}  // namespace vemo
