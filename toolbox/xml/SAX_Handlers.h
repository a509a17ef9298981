#pragma once
// The adapter between xerces-c's SAX parser and a stack of IXMLHandler
// objects: it receives the parser's document events, entity requests and
// errors. Only VXMLParser uses it.

#include <deque>
#include <string>

#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>

#include "toolbox/foundation/VString.h"

namespace vemo {

class IXMLHandler;
class VXMLParser;

class SAX_Handlers : public XERCES_CPP_NAMESPACE::XMLDocumentHandler,
                     public XERCES_CPP_NAMESPACE::EntityResolver,
                     public XERCES_CPP_NAMESPACE::ErrorHandler {
public:
    // What a callback throws to end the parse at once; the parser pushes
    // the error and answers false.
    struct StopParse {
        VString fMessage;
        VString fSystemID;
    };

    // Pushes the root handler (retained; null is pushed as a null entry).
    // `documentFolder` is the real POSIX path of the document's folder, or
    // empty when the document is no file.
    SAX_Handlers(XERCES_CPP_NAMESPACE::SAXParser* parser, VXMLParser* owner, IXMLHandler* root,
                 const VString& documentFolder);
    ~SAX_Handlers() override;
    SAX_Handlers(const SAX_Handlers&) = delete;
    SAX_Handlers& operator=(const SAX_Handlers&) = delete;

    void SetPassDefaultedAttributes(bool pass) { fPassDefaultedAttributes = pass; }
    // The size of the document in bytes, which bounds the code units it
    // holds itself whatever its encoding; 0 when unknown.
    void SetSourceBytes(uint64 bytes) { fSourceBytes = bytes; }

    // XMLDocumentHandler
    void docCharacters(const XMLCh* chars, XMLSize_t length, bool cdataSection) override;
    void docComment(const XMLCh* comment) override;
    void docPI(const XMLCh* target, const XMLCh* data) override;
    void endDocument() override;
    void endElement(const XERCES_CPP_NAMESPACE::XMLElementDecl& elemDecl, unsigned int uriId, bool isRoot,
                    const XMLCh* prefixName) override;
    void endEntityReference(const XERCES_CPP_NAMESPACE::XMLEntityDecl& entDecl) override;
    void ignorableWhitespace(const XMLCh* chars, XMLSize_t length, bool cdataSection) override;
    void resetDocument() override;
    void startDocument() override;
    void startElement(const XERCES_CPP_NAMESPACE::XMLElementDecl& elemDecl, unsigned int uriId, const XMLCh* prefixName,
                      const XERCES_CPP_NAMESPACE::RefVectorOf<XERCES_CPP_NAMESPACE::XMLAttr>& attrList,
                      XMLSize_t attrCount, bool isEmpty, bool isRoot) override;
    void startEntityReference(const XERCES_CPP_NAMESPACE::XMLEntityDecl& entDecl) override;
    void XMLDecl(const XMLCh* versionStr, const XMLCh* encodingStr, const XMLCh* standaloneStr,
                 const XMLCh* autoEncodingStr) override;

    // EntityResolver: never null, so that the library never fetches an
    // entity on its own.
    XERCES_CPP_NAMESPACE::InputSource* resolveEntity(const XMLCh* publicId, const XMLCh* systemId) override;

    // ErrorHandler
    void warning(const XERCES_CPP_NAMESPACE::SAXParseException& exception) override;
    void error(const XERCES_CPP_NAMESPACE::SAXParseException& exception) override;
    void fatalError(const XERCES_CPP_NAMESPACE::SAXParseException& exception) override;
    void resetErrors() override;

    // Pushes an "xmlc" error: 2 for an error, 3 for a fatal one.
    static void _ThrowError(int32 number, const VString& message, const VString& systemID, const VString& publicID,
                            int64 line, int64 column);

private:
    IXMLHandler* _Top() const { return fStack.empty() ? nullptr : fStack.back(); }
    // The local file that the library may read for a system id no handler
    // resolved: inside the document's folder only. Empty when refused.
    std::string _LocalFileInDocumentFolder(const VString& systemID) const;
    // Ends the parse once the text that entities gave passes the bound:
    // what they gave the element content, plus what the attribute values
    // given in the document hold beyond the document's own size.
    void _CheckEntityText() const;

    std::deque<IXMLHandler*> fStack;                            // each non-null entry holds one reference
    [[maybe_unused]] XERCES_CPP_NAMESPACE::SAXParser* fParser;  // not owned
    VXMLParser* fOwner;                                         // not owned; may be null
    VString fDocumentFolder;
    bool fPassDefaultedAttributes = false;
    // Entity references being expanded, the text they gave the content so
    // far, and the code units of every attribute value given so far.
    int32 fEntityDepth = 0;
    uint64 fEntityText = 0;
    uint64 fAttributeText = 0;
    uint64 fSourceBytes = 0;
};

}  // namespace vemo
