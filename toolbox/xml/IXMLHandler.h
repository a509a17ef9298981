#pragma once
// A reader of XML is a tree of handlers: each handler hears about one element
// (its attributes, its text, its end) and hands out the handler of each child
// element. The parser (VXMLParser) and the DOM walker (IXMLDomWrapper) drive
// handlers through this interface.
//
// A new handler starts with one reference. StartElement hands its result over
// with one reference for the caller; a null result cuts the element and all
// it holds off from every handler.

#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VFile;
class VFolder;

class IXMLHandler : public IRefCountable {
public:
    IXMLHandler() = default;
    ~IXMLHandler() override = default;

    // The handler of the element just opened, or null to ignore it.
    virtual IXMLHandler* StartElement(const VString& elementName);
    // Called on the handler StartElement returned for this element.
    virtual void EndElement(const VString& elementName);
    // Once per attribute, after StartElement and before any text or child.
    virtual void SetAttribute(const VString& name, const VString& value);
    // One piece of the element's character data; one text may arrive in
    // several pieces.
    virtual void SetText(const VString& text);

    // The same four events as the parser hands them over: `units` are the
    // parser's own code units, valid only during the call. By default each
    // makes a string and calls the form above; a handler that can take the
    // units as they are overrides both forms.
    virtual IXMLHandler* StartElementUnits(const UniChar* name, int32 length);
    virtual void EndElementUnits(const UniChar* name, int32 length);
    virtual void SetAttributeUnits(const UniChar* name, int32 nameLength, const UniChar* value, int32 valueLength);
    virtual void SetTextUnits(const UniChar* text, int32 length);
    // The local file of an external entity: sets `file` and answers true, or
    // answers false to leave it to the parser. By default the entities
    // folder of this handler (VXMLParser::ResolveEntityFromFolder).
    virtual bool ResolveEntity(const VString& systemID, VFilePath& file);
    // The same as a new file reference for the caller, or null.
    VFile* ResolveEntity(const VString& systemID);
    // By default reads an "xml-stylesheet" instruction into the three
    // style-sheet events below.
    virtual void processingInstruction(const VString& target, const VString& data);
    virtual void StartStyleSheet();
    virtual void SetStyleSheetAttribute(const VString& name, const VString& value);
    virtual void EndStyleSheet();

    // System ids that begin with the prefix name files below the folder.
    void SetEntitiesLocalFolder(const VString& pathPrefix, const VFilePath& folder);
    // A null folder removes the entities folder.
    void SetEntitiesLocalFolder(const VString& pathPrefix, const VFolder* folder);

    // Space, tab, line feed, form feed and carriage return.
    static bool WCharIsSpace(UniChar c);
    // Whether XML 1.0 allows the code unit as a character.
    static bool IsXMLChar(UniChar c);

private:
    VString fEntitiesPathPrefix;
    VFilePath fEntitiesFolder;  // invalid when there is none
};

}  // namespace vemo
