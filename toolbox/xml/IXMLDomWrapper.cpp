#include "toolbox/xml/IXMLDomWrapper.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "toolbox/files/VFile.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VStream.h"
#include "toolbox/files/VURL.h"
#include "toolbox/files/WholeFileWriter.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/StStringConverter.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VBlobWithPtr.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VDuration.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VTime.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/IXMLHandler.h"
#include "toolbox/xml/SAX_Handlers.h"
#include "toolbox/xml/VXMLBagHandler_UniqueElement.h"
#include "toolbox/xml/VXMLParser.h"

XERCES_CPP_NAMESPACE_USE

namespace vemo {

namespace {

constexpr XMLCh kLS[] = u"LS";
constexpr XMLCh kXMLNamespace[] = u"http://www.w3.org/XML/1998/namespace";
constexpr XMLCh kXMLNSNamespace[] = u"http://www.w3.org/2000/xmlns/";

DOMNode* Node(VXMLDOMNode_opaque node)
{
    return reinterpret_cast<DOMNode*>(node);
}

DOMElement* Element(VXMLDOMElement_opaque element)
{
    DOMNode* node = reinterpret_cast<DOMNode*>(element);
    return node != nullptr && node->getNodeType() == DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(node) : nullptr;
}

VXMLDOMNode_opaque NodeHandle(DOMNode* node)
{
    return reinterpret_cast<VXMLDOMNode_opaque>(node);
}

VXMLDOMElement_opaque ElementHandle(DOMElement* element)
{
    // Element handles are node pointers, so that one converts to the other
    // unchanged.
    return reinterpret_cast<VXMLDOMElement_opaque>(static_cast<DOMNode*>(element));
}

DOMDocument* Document(VXMLDOMDocument_opaque document)
{
    return reinterpret_cast<DOMDocument*>(document);
}

VXMLDOMDocument_opaque DocumentHandle(DOMDocument* document)
{
    return reinterpret_cast<VXMLDOMDocument_opaque>(document);
}

// The node itself when it is a document, else its owner document.
DOMDocument* DocumentOf(DOMNode* node)
{
    if (node == nullptr)
        return nullptr;
    if (node->getNodeType() == DOMNode::DOCUMENT_NODE)
        return dynamic_cast<DOMDocument*>(node);
    return node->getOwnerDocument();
}

VString Text(const XMLCh* text)
{
    return text == nullptr ? VString() : VString(text);
}

bool IsTextNode(const DOMNode* node)
{
    return node != nullptr && node->getNodeType() == DOMNode::TEXT_NODE;
}

// The text of the element's first child when it is a text node.
VString FirstText(VXMLDOMElement_opaque element)
{
    DOMElement* e = Element(element);
    if (e == nullptr)
        return VString();
    DOMNode* first = e->getFirstChild();
    return IsTextNode(first) ? Text(first->getNodeValue()) : VString();
}

// The namespace of a "prefix:rest" name as the element sees it; empty when
// the name has no prefix or the prefix no namespace.
VString PrefixNamespace(DOMElement* element, const VString& name, VString& localName)
{
    const int32 colon = name.FindUniChar(u':');
    if (colon < 2)
        return VString();
    const VString prefix = name.GetSubString(1, colon - 1);
    localName = name.GetSubString(colon + 1, name.GetLength() - colon);
    const XMLCh* uri = element->lookupNamespaceURI(prefix.GetCPointer());
    if (uri != nullptr && *uri != 0)
        return VString(uri);
    if (prefix.EqualToUSASCIICString("xml"))
        return VString(kXMLNamespace);
    if (prefix.EqualToUSASCIICString("xmlns"))
        return VString(kXMLNSNamespace);
    return VString();
}

// Refuses every external entity of a document parsed from memory: the input
// it answers cannot be opened, which the parser reports as a fatal error.
class RefusedInputSource : public InputSource {
public:
    explicit RefusedInputSource(const XMLCh* systemID) { setSystemId(systemID); }
    BinInputStream* makeStream() const override { return nullptr; }
};

class RefusingResolver : public DOMLSResourceResolver {
public:
    DOMLSInput* resolveResource(const XMLCh* /*resourceType*/, const XMLCh* /*namespaceUri*/, const XMLCh* /*publicId*/,
                                const XMLCh* systemId, const XMLCh* /*baseURI*/) override
    {
        return new Wrapper4InputSource(new RefusedInputSource(systemId), true);
    }
};

// Keeps the first error of a parse and stops it; warnings are dropped.
class FirstErrorHandler : public DOMErrorHandler {
public:
    bool handleError(const DOMError& error) override
    {
        if (error.getSeverity() == DOMError::DOM_SEVERITY_WARNING)
            return true;
        if (!fFailed) {
            fFailed = true;
            fMessage = Text(error.getMessage());
            if (DOMLocator* where = error.getLocation()) {
                fSystemID = Text(where->getURI());
                fLine = static_cast<int64>(where->getLineNumber());
                fColumn = static_cast<int64>(where->getColumnNumber());
            }
        }
        return false;
    }
    bool fFailed = false;
    VString fMessage;
    VString fSystemID;
    int64 fLine = 0;
    int64 fColumn = 0;
};

bool SetValueText(DOMElement* element, const VString& text)
{
    DOMDocument* document = element->getOwnerDocument();
    DOMNode* first = element->getFirstChild();
    if (IsTextNode(first)) {
        first->setNodeValue(text.GetCPointer());
        return true;
    }
    while (DOMNode* child = element->getFirstChild())
        element->removeChild(child)->release();
    if (document == nullptr)
        return false;
    element->appendChild(document->createTextNode(text.GetCPointer()));
    return true;
}

VString BoolText(bool value)
{
    VString text;
    VBoolean(value ? 1 : 0).GetXMLString(text, 1);
    return text;
}

VString RealText(double value)
{
    VString text;
    VReal(value).GetXMLString(text, 0);
    return text;
}

VString LongText(int value)
{
    VString text;
    text.FromLong(value);
    return text;
}

bool DOMParseElementAt(DOMNode* node, IXMLHandler* handler, int32 depth);

bool DOMParseNodeAt(DOMNode* node, IXMLHandler* handler, int32 depth)
{
    bool result = true;
    for (DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        switch (child->getNodeType()) {
            case DOMNode::ELEMENT_NODE: result = DOMParseElementAt(child, handler, depth + 1); break;
            case DOMNode::TEXT_NODE:
            case DOMNode::CDATA_SECTION_NODE: handler->SetText(Text(child->getNodeValue())); break;
            case DOMNode::PROCESSING_INSTRUCTION_NODE: {
                auto* instruction = static_cast<DOMProcessingInstruction*>(child);
                if (instruction->getTarget() != nullptr && instruction->getData() != nullptr)
                    handler->processingInstruction(Text(instruction->getTarget()), Text(instruction->getData()));
                break;
            }
            default: break;
        }
    }
    return result;
}

bool DOMParseElementAt(DOMNode* node, IXMLHandler* handler, int32 depth)
{
    if (depth > VXMLParser::kMaxElementDepth)
        return false;
    const VString name = Text(node->getNodeName());
    IXMLHandler* child = handler->StartElement(name);
    if (child == nullptr)
        return false;
    if (DOMNamedNodeMap* attributes = node->getAttributes()) {
        for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
            DOMNode* attribute = attributes->item(i);
            child->SetAttribute(Text(attribute->getNodeName()), Text(attribute->getNodeValue()));
        }
    }
    const bool result = DOMParseNodeAt(node, child, depth);
    child->EndElement(name);
    child->Release();
    return result;
}

void RegisterIDsAt(DOMElement* element, int32 depth)
{
    if (element == nullptr || depth > VXMLParser::kMaxElementDepth)
        return;
    if (DOMNamedNodeMap* attributes = element->getAttributes()) {
        for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
            auto* attribute = static_cast<DOMAttr*>(attributes->item(i));
            const VString name = Text(attribute->getName());
            VString localName;
            const VString uri = PrefixNamespace(element, name, localName);
            if (!uri.IsEmpty()) {
                if (localName.EqualToUSASCIICString("id"))
                    element->setIdAttributeNS(uri.GetCPointer(), u"id", true);
            } else if (name.EqualToUSASCIICString("id")) {
                element->setIdAttribute(u"id", true);
            }
        }
    }
    for (DOMElement* child = element->getFirstElementChild(); child != nullptr; child = child->getNextElementSibling())
        RegisterIDsAt(child, depth + 1);
}

void RegisterChildrenIDs(DOMNode* node)
{
    if (node == nullptr)
        return;
    for (DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::ELEMENT_NODE)
            RegisterIDsAt(static_cast<DOMElement*>(child), 1);
    }
}

bool EqualsNoCase(const VString& text, const char* ascii)
{
    VString lower = text;
    lower.ToLowerCase();
    VString other(ascii);
    other.ToLowerCase();
    return lower.EqualToStringRaw(other);
}

bool WriteBagAt(const VValueBag& bag, DOMElement* element, std::vector<VXMLDOMNode_opaque>* created, int32 depth);

}  // namespace

// ---------------------------------------------------------------------------
// Documents

VXMLDOMNode_opaque IXMLDomWrapper::CreateNodeDocumentFromBuffer(const void* bytes, size_t size, const VString* systemID)
{
    // The DOM parser has no bound on the text that entities expand to, nor
    // on nesting: a SAX pass with the toolbox's bounds goes first, and a
    // document it refuses is not built (its errors are pushed).
    {
        VXMLParser scan;
        if (!scan.Parse(bytes, size, nullptr, XML_ValidateNever | XML_ProcessNamespaces))
            return nullptr;
    }
    DOMLSParser* parser = nullptr;
    try {
        auto* implementation = static_cast<DOMImplementationLS*>(DOMImplementationRegistry::getDOMImplementation(kLS));
        if (implementation == nullptr)
            return nullptr;
        parser = implementation->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
        SecurityManager security;
        security.setEntityExpansionLimit(static_cast<XMLSize_t>(VXMLParser::kMaxEntityExpansions));
        RefusingResolver resolver;
        FirstErrorHandler errors;
        DOMConfiguration* configuration = parser->getDomConfig();
        configuration->setParameter(XMLUni::fgDOMEntities, true);
        configuration->setParameter(XMLUni::fgDOMNamespaces, true);
        configuration->setParameter(XMLUni::fgXercesValidationErrorAsFatal, true);
        configuration->setParameter(XMLUni::fgXercesContinueAfterFatalError, false);
        configuration->setParameter(XMLUni::fgDOMValidate, false);
        configuration->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
        configuration->setParameter(XMLUni::fgXercesUserAdoptsDOMDocument, true);
        configuration->setParameter(XMLUni::fgXercesSecurityManager, &security);
        configuration->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        configuration->setParameter(XMLUni::fgDOMResourceResolver, static_cast<DOMLSResourceResolver*>(&resolver));
        configuration->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(&errors));
        auto* source = new MemBufInputSource(static_cast<const XMLByte*>(bytes), size, "Blob", false);
        if (systemID != nullptr)
            source->setSystemId(systemID->GetCPointer());
        Wrapper4InputSource input(source, true);
        DOMDocument* document = nullptr;
        try {
            document = parser->parse(&input);
        } catch (...) {
            errors.fFailed = true;
        }
        parser->release();
        parser = nullptr;
        if (errors.fFailed) {
            if (document != nullptr)
                document->release();
            SAX_Handlers::_ThrowError(3, errors.fMessage, errors.fSystemID, VString(), errors.fLine, errors.fColumn);
            return nullptr;
        }
        return NodeHandle(document);
    } catch (...) {
        if (parser != nullptr)
            parser->release();
        return nullptr;
    }
}

void IXMLDomWrapper::ReleaseNode(VXMLDOMNode_opaque node)
{
    try {
        if (DOMNode* n = Node(node))
            n->release();
    } catch (...) {
    }
}

VXMLDOMNode_opaque IXMLDomWrapper::CloneNodeDocument(VXMLDOMNode_opaque document)
{
    DOMNode* node = Node(document);
    if (node == nullptr || node->getNodeType() != DOMNode::DOCUMENT_NODE)
        return nullptr;
    return NodeHandle(Document(CloneNodeDocument(DocumentHandle(dynamic_cast<DOMDocument*>(node)))));
}

VXMLDOMDocument_opaque IXMLDomWrapper::CloneNodeDocument(VXMLDOMDocument_opaque document)
{
    DOMDocument* source = Document(document);
    if (source == nullptr)
        return nullptr;
    DOMDocument* copy = nullptr;
    try {
        copy = static_cast<DOMDocument*>(source->cloneNode(true));
    } catch (...) {
        return nullptr;
    }
    try {
        if (copy != nullptr)
            copy->setDocumentURI(source->getDocumentURI());
    } catch (...) {
    }
    return DocumentHandle(copy);
}

VXMLDOMNode_opaque IXMLDomWrapper::GetNodeDocument(VXMLDOMNode_opaque node)
{
    return NodeHandle(DocumentOf(Node(node)));
}

VXMLDOMDocument_opaque IXMLDomWrapper::GetDocumentFromNode(VXMLDOMNode_opaque node)
{
    return DocumentHandle(DocumentOf(Node(node)));
}

bool IXMLDomWrapper::GetDocumentURL(VXMLDOMNode_opaque node, VURL& url)
{
    try {
        DOMDocument* document = DocumentOf(Node(node));
        if (document == nullptr)
            return false;
        const XMLCh* uri = document->getDocumentURI();
        if (uri == nullptr || *uri == 0)
            return false;
        const VString text(uri);
        url.FromString(text, !text.BeginsWith(VString("file://"), false));
        return url.IsParsed();
    } catch (...) {
        return false;
    }
}

VXMLDOMElement_opaque IXMLDomWrapper::GetRootNodeElement(VXMLDOMNode_opaque node)
{
    DOMDocument* document = DocumentOf(Node(node));
    return document == nullptr ? nullptr : ElementHandle(document->getDocumentElement());
}

VXMLDOMElement_opaque IXMLDomWrapper::FindNodeElementByID(VXMLDOMNode_opaque node, const VString& id)
{
    DOMDocument* document = DocumentOf(Node(node));
    if (document == nullptr)
        return nullptr;
    try {
        return ElementHandle(document->getElementById(id.GetCPointer()));
    } catch (...) {
        return nullptr;
    }
}

void IXMLDomWrapper::RegisterNodeIDs(VXMLDOMNode_opaque node)
{
    try {
        RegisterChildrenIDs(DocumentOf(Node(node)));
    } catch (...) {
    }
}

void RegisterNodeIDsFromDoc(VXMLDOMDocument_opaque document)
{
    try {
        RegisterChildrenIDs(Document(document));
    } catch (...) {
    }
}

void RegisterNodeIDsFromNode(VXMLDOMNode_opaque node)
{
    try {
        RegisterChildrenIDs(Node(node));
    } catch (...) {
    }
}

void RegisterNodeIDsFromElement(VXMLDOMElement_opaque element)
{
    try {
        RegisterIDsAt(Element(element), 1);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Navigation

size_t IXMLDomWrapper::GetNumberOfChildrenNodes(VXMLDOMNode_opaque node)
{
    DOMNode* n = Node(node);
    if (n == nullptr)
        return 0;
    DOMNodeList* children = n->getChildNodes();
    return children == nullptr ? 0 : children->getLength();
}

VXMLDOMNode_opaque IXMLDomWrapper::GetChildNode(VXMLDOMNode_opaque node, size_t index)
{
    DOMNode* n = Node(node);
    if (n == nullptr)
        return nullptr;
    DOMNodeList* children = n->getChildNodes();
    return children == nullptr || index >= children->getLength() ? nullptr : NodeHandle(children->item(index));
}

VXMLDOMElement_opaque IXMLDomWrapper::GetNodeElement(VXMLDOMNode_opaque node)
{
    DOMNode* n = Node(node);
    return n != nullptr && n->getNodeType() == DOMNode::ELEMENT_NODE ? reinterpret_cast<VXMLDOMElement_opaque>(n)
                                                                     : nullptr;
}

VXMLDOMNode_opaque IXMLDomWrapper::GetNodeFromNodeElement(VXMLDOMElement_opaque element)
{
    return reinterpret_cast<VXMLDOMNode_opaque>(element);
}

void IXMLDomWrapper::GetNodeElementName(VXMLDOMElement_opaque element, VString& name)
{
    DOMElement* e = Element(element);
    if (e == nullptr || e->getNodeName() == nullptr)
        name.Clear();
    else
        name = Text(e->getNodeName());
}

// ---------------------------------------------------------------------------
// Building

VXMLDOMElement_opaque IXMLDomWrapper::CreateElement(VXMLDOMDocument_opaque document, VXMLDOMElement_opaque parent,
                                                    const VString& name)
{
    DOMDocument* doc = Document(document);
    if (doc == nullptr)
        return nullptr;
    try {
        const int32 colon = name.FindUniChar(u':');
        const VString prefix = colon > 1 ? name.GetSubString(1, colon - 1) : VString();
        if (DOMElement* p = Element(parent)) {
            const XMLCh* uri = p->lookupNamespaceURI(prefix.IsEmpty() ? nullptr : prefix.GetCPointer());
            if (uri != nullptr && *uri != 0) {
                DOMElement* element = doc->createElementNS(uri, name.GetCPointer());
                if (!prefix.IsEmpty())
                    element->setPrefix(prefix.GetCPointer());
                return ElementHandle(element);
            }
        }
        return ElementHandle(doc->createElement(name.GetCPointer()));
    } catch (...) {
        return nullptr;
    }
}

VXMLDOMElement_opaque IXMLDomWrapper::AddNodeElement(VXMLDOMElement_opaque parent, const VString& name)
{
    DOMElement* p = Element(parent);
    if (p == nullptr || p->getOwnerDocument() == nullptr)
        return nullptr;
    VXMLDOMElement_opaque element = CreateElement(DocumentHandle(p->getOwnerDocument()), parent, name);
    if (element == nullptr)
        return nullptr;
    try {
        p->appendChild(Element(element));
    } catch (...) {
        return nullptr;
    }
    return element;
}

VXMLDOMElement_opaque IXMLDomWrapper::AddNodeElement(VXMLDOMElement_opaque parent, const VString& name,
                                                     const VString& value)
{
    VXMLDOMElement_opaque element = AddNodeElement(parent, name);
    if (element == nullptr)
        return nullptr;
    try {
        DOMElement* e = Element(element);
        e->appendChild(e->getOwnerDocument()->createTextNode(value.GetCPointer()));
    } catch (...) {
        return nullptr;
    }
    return element;
}

VXMLDOMElement_opaque IXMLDomWrapper::AddNodeElement(VXMLDOMElement_opaque parent, const VString& name,
                                                     const VDuration& value, uint32 options)
{
    VString text;
    value.GetXMLString(text, options);
    return AddNodeElement(parent, name, text);
}

VXMLDOMElement_opaque IXMLDomWrapper::AddNodeElement(VXMLDOMElement_opaque parent, const VString& name,
                                                     const VTime& value, uint32 options)
{
    VString text;
    value.GetXMLString(text, options);
    return AddNodeElement(parent, name, text);
}

VXMLDOMElement_opaque IXMLDomWrapper::AddNodeElement(VXMLDOMElement_opaque parent, const VString& name, double value)
{
    return AddNodeElement(parent, name, RealText(value));
}

VXMLDOMElement_opaque IXMLDomWrapper::AddNodeElement(VXMLDOMElement_opaque parent, const VString& name, uint8 value)
{
    return AddNodeElement(parent, name, BoolText(value != 0));
}

VXMLDOMElement_opaque IXMLDomWrapper::AddNodeElement(VXMLDOMElement_opaque parent, const VString& name, int value)
{
    return AddNodeElement(parent, name, LongText(value));
}

VXMLDOMElement_opaque IXMLDomWrapper::AddNodeElement(VXMLDOMElement_opaque parent, const VString& name,
                                                     const VValueSingle* value)
{
    if (value == nullptr)
        return nullptr;
    switch (value->GetValueInfo()->GetKind()) {
        case VK_BOOLEAN: return AddNodeElement(parent, name, static_cast<uint8>(value->GetBoolean()));
        case VK_LONG: return AddNodeElement(parent, name, static_cast<int>(value->GetLong()));
        case VK_REAL: return AddNodeElement(parent, name, value->GetReal());
        case VK_TIME: return AddNodeElement(parent, name, *static_cast<const VTime*>(value), 1);
        case VK_DURATION: return AddNodeElement(parent, name, *static_cast<const VDuration*>(value), 1);
        case VK_STRING: return AddNodeElement(parent, name, *static_cast<const VString*>(value));
        default: return nullptr;
    }
}

void IXMLDomWrapper::SetNodeElementValue(VXMLDOMElement_opaque element, const VString& value)
{
    DOMElement* e = Element(element);
    if (e == nullptr)
        return;
    try {
        SetValueText(e, value);
    } catch (...) {
    }
}

void IXMLDomWrapper::SetNodeElementValue(VXMLDOMElement_opaque element, bool value)
{
    SetNodeElementValue(element, BoolText(value));
}

void IXMLDomWrapper::SetNodeElementValue(VXMLDOMElement_opaque element, int value)
{
    SetNodeElementValue(element, LongText(value));
}

void IXMLDomWrapper::SetNodeElementValue(VXMLDOMElement_opaque element, double value)
{
    SetNodeElementValue(element, RealText(value));
}

void IXMLDomWrapper::SetNodeElementValue(VXMLDOMElement_opaque element, const VTime& value, uint32 options)
{
    VString text;
    value.GetXMLString(text, options);
    SetNodeElementValue(element, text);
}

void IXMLDomWrapper::SetNodeElementValue(VXMLDOMElement_opaque element, const VDuration& value, uint32 options)
{
    VString text;
    value.GetXMLString(text, options);
    SetNodeElementValue(element, text);
}

// ---------------------------------------------------------------------------
// Reading values

void IXMLDomWrapper::GetNodeElementValueString(VXMLDOMElement_opaque element, VString& value)
{
    value = FirstText(element);
}

bool IXMLDomWrapper::GetNodeElementValueBoolean(VXMLDOMElement_opaque element)
{
    VBoolean value;
    value.FromXMLString(FirstText(element));
    return value.GetBoolean() != 0;
}

int32 IXMLDomWrapper::GetNodeElementValueLong(VXMLDOMElement_opaque element)
{
    VLong value;
    value.FromString(FirstText(element));
    return value.GetLong();
}

double IXMLDomWrapper::GetNodeElementValueReal(VXMLDOMElement_opaque element)
{
    VReal value;
    value.FromString(FirstText(element));
    return value.GetReal();
}

void IXMLDomWrapper::GetNodeElementValueTime(VXMLDOMElement_opaque element, VTime& value)
{
    value.FromXMLString(FirstText(element));
}

void IXMLDomWrapper::GetNodeElementValueDuration(VXMLDOMElement_opaque element, VDuration& value)
{
    value.FromXMLString(FirstText(element));
}

void IXMLDomWrapper::GetNodeElementCDATA(VXMLDOMElement_opaque element, VString& value)
{
    value.Clear();
    DOMElement* e = Element(element);
    DOMNode* first = e == nullptr ? nullptr : e->getFirstChild();
    if (first != nullptr && first->getNodeType() == DOMNode::CDATA_SECTION_NODE)
        value = Text(first->getNodeValue());
}

// ---------------------------------------------------------------------------
// Attributes

bool IXMLDomWrapper::GetNodeElementAttribute(VXMLDOMElement_opaque element, const VString& name, VString& value)
{
    DOMElement* e = Element(element);
    if (e == nullptr)
        return false;
    try {
        VString localName;
        const VString uri = PrefixNamespace(e, name, localName);
        if (!uri.IsEmpty()) {
            if (DOMAttr* attribute = e->getAttributeNodeNS(uri.GetCPointer(), localName.GetCPointer())) {
                if (attribute->getValue() != nullptr)
                    value = Text(attribute->getValue());
                return attribute->getValue() != nullptr;
            }
        }
        if (DOMAttr* attribute = e->getAttributeNode(name.GetCPointer())) {
            if (attribute->getValue() != nullptr) {
                value = Text(attribute->getValue());
                return true;
            }
        }
        return false;
    } catch (...) {
        return false;
    }
}

bool IXMLDomWrapper::SetNodeElementAttribute(VXMLDOMElement_opaque element, const VString& name, const VString& value,
                                             bool removeWhenEmpty, bool* isID)
{
    if (isID != nullptr)
        *isID = false;
    DOMElement* e = Element(element);
    if (e == nullptr)
        return false;
    try {
        VString localName;
        const VString uri = PrefixNamespace(e, name, localName);
        const bool remove = value.IsEmpty() && removeWhenEmpty;
        if (!uri.IsEmpty()) {
            if (remove)
                e->removeAttributeNS(uri.GetCPointer(), localName.GetCPointer());
            else
                e->setAttributeNS(uri.GetCPointer(), name.GetCPointer(), value.GetCPointer());
            if (localName.EqualToUSASCIICString("id")) {
                if (!remove)
                    e->setIdAttributeNS(uri.GetCPointer(), u"id", true);
                if (isID != nullptr)
                    *isID = true;
            }
        } else {
            if (remove)
                e->removeAttribute(name.GetCPointer());
            else
                e->setAttribute(name.GetCPointer(), value.GetCPointer());
            if (name.EqualToUSASCIICString("id")) {
                if (!remove)
                    e->setIdAttribute(u"id", true);
                if (isID != nullptr)
                    *isID = true;
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// Walking into handlers

bool IXMLDomWrapper::Parse(VXMLDOMNode_opaque node, IXMLHandler* handler)
{
    DOMNode* n = Node(node);
    if (n != nullptr && n->getNodeType() == DOMNode::ELEMENT_NODE)
        return DOMParseElement(node, handler);
    return DOMParseNode(node, handler);
}

bool DOMParseElement(VXMLDOMNode_opaque node, IXMLHandler* handler)
{
    DOMNode* n = Node(node);
    if (n == nullptr || handler == nullptr)
        return false;
    try {
        return DOMParseElementAt(n, handler, 1);
    } catch (...) {
        return false;
    }
}

bool DOMParseNode(VXMLDOMNode_opaque node, IXMLHandler* handler)
{
    DOMNode* n = Node(node);
    if (n == nullptr || handler == nullptr)
        return false;
    try {
        return DOMParseNodeAt(n, handler, 0);
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// Serialization

bool IXMLDomWrapper::SerializeToBlob(VXMLDOMNode_opaque node, VBlob* blob, size_t offset, size_t& outSize,
                                     bool prettyPrint)
{
    return _SerializeToBlob(node, blob, offset, outSize, prettyPrint);
}

bool _SerializeToBlob(VXMLDOMNode_opaque node, VBlob* blob, size_t offset, size_t& outSize, bool prettyPrint)
{
    outSize = 0;
    DOMNode* n = Node(node);
    if (n == nullptr || blob == nullptr)
        return false;
    DOMLSSerializer* serializer = nullptr;
    DOMLSOutput* output = nullptr;
    bool ok = false;
    try {
        auto* implementation = static_cast<DOMImplementationLS*>(DOMImplementationRegistry::getDOMImplementation(kLS));
        if (implementation == nullptr)
            return false;
        serializer = implementation->createLSSerializer();
        if (serializer == nullptr)
            return false;
        DOMConfiguration* configuration = serializer->getDomConfig();
        configuration->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, prettyPrint);
        configuration->setParameter(XMLUni::fgDOMWRTBOM, false);
        output = implementation->createLSOutput();
        DOMDocument* document = DocumentOf(n);
        const XMLCh* declared = document == nullptr ? nullptr : document->getXmlEncoding();
        const VString encoding = declared != nullptr && *declared != 0 ? VString(declared) : VString("UTF-8");
        output->setEncoding(encoding.GetCPointer());
        serializer->setNewLine(u"\n");
        MemBufFormatTarget target(1023);
        output->setByteStream(&target);
        if (serializer->write(n, output))
            ok = IXMLDomWrapper::CopyMemBufFormatTargetToBlob(
                blob, offset, outSize, reinterpret_cast<VXMLMemBufFormatTarget_opaque>(&target), encoding, true);
    } catch (...) {
        ok = false;
        outSize = 0;
    }
    if (output != nullptr)
        output->release();
    if (serializer != nullptr)
        serializer->release();
    return ok;
}

bool IXMLDomWrapper::CopyMemBufFormatTargetToBlob(VBlob* blob, size_t offset, size_t& outSize,
                                                  VXMLMemBufFormatTarget_opaque target, const VString& encoding,
                                                  bool convert)
{
    outSize = 0;
    auto* memory = reinterpret_cast<MemBufFormatTarget*>(target);
    if (blob == nullptr || memory == nullptr || offset > 0x7FFFFFFF)
        return false;
    const XMLByte* bytes = memory->getRawBuffer();
    const size_t size = memory->getLen();
    size_t width = 0;
    if (convert) {
        if (EqualsNoCase(encoding, "UTF-8"))
            width = 1;
        else if (EqualsNoCase(encoding, "UTF-16"))
            width = 2;
        else if (EqualsNoCase(encoding, "UTF-32") || EqualsNoCase(encoding, "UCS4") ||
                 EqualsNoCase(encoding, "UCS-4") || EqualsNoCase(encoding, "UCS_4"))
            width = 4;
    }
    std::vector<uint8> converted;
    const void* data = bytes;
    size_t length = size;
    if (width != 0) {
        try {
            converted.reserve(size);
        } catch (const std::bad_alloc&) {
            _ThrowError(MakeVError(kSIGNATURE_VEMO, 5));
            return false;
        }
        auto unitAt = [&](size_t i) {
            uint32 unit = 0;
            std::memcpy(&unit, bytes + i, width);  // native order, as the serializer wrote it
            return unit;
        };
        const uint32 cr = 13;
        for (size_t i = 0; i + width <= size; i += width) {
            const uint32 unit = unitAt(i);
            if (unit == 10 || unit == 13) {
                if (unit == 13 && i + 2 * width <= size && unitAt(i + width) == 10)
                    i += width;
                const auto* crBytes = reinterpret_cast<const uint8*>(&cr);
                converted.insert(converted.end(), crBytes, crBytes + width);
            } else {
                converted.insert(converted.end(), bytes + i, bytes + i + width);
            }
        }
        data = converted.data();
        length = converted.size();
    }
    if (blob->PutData(data, length, static_cast<int32>(offset)) != VE_OK)
        return false;
    outSize = length;
    return true;
}

bool IXMLDomWrapper::SerializeToFile(VXMLDOMNode_opaque node, VStream& stream, size_t& outSize, bool prettyPrint)
{
    VBlobWithPtr blob;
    if (!_SerializeToBlob(node, &blob, 0, outSize, prettyPrint))
        return false;
    return stream.PutData(blob.GetDataPtr(), blob.GetSize()) == VE_OK;
}

bool IXMLDomWrapper::WriteToFile(VXMLDOMNode_opaque node, const VFilePath& file, bool prettyPrint)
{
    VBlobWithPtr blob;
    size_t size = 0;
    if (!_SerializeToBlob(node, &blob, 0, size, prettyPrint))
        return false;
    VString posix;
    file.GetPosixPath(posix);
    if (!file.IsFile() || posix.IsEmpty())
        return false;
    return WriteWholeFile(posix, blob.GetDataPtr(), blob.GetSize()) == VE_OK;
}

bool IXMLDomWrapper::WriteToFile(VXMLDOMNode_opaque node, const VFile& file, bool prettyPrint)
{
    return WriteToFile(node, file.GetPath(), prettyPrint);
}

// ---------------------------------------------------------------------------
// Bags

VError ReadBagFromDomXML(VXMLDOMNode_opaque node, VValueBag& bag)
{
    DOMNode* n = Node(node);
    if (n == nullptr || n->getNodeType() != DOMNode::ELEMENT_NODE)
        return MakeVError(kSIGNATURE_XMLC, 2);
    StErrorContextInstaller errors(true, false);
    auto* handler = new VXMLBagHandler_UniqueElement(&bag, Text(n->getNodeName()));
    const bool walked = IXMLDomWrapper::Parse(node, handler);
    handler->Release();
    if (errors.GetLastError() != VE_OK)
        return errors.GetLastError();
    return walked ? VE_OK : MakeVError(kSIGNATURE_XMLC, 2);
}

VError WriteBagToDomXML(const VValueBag& bag, VXMLDOMNode_opaque node, std::vector<VXMLDOMNode_opaque>* created)
{
    DOMNode* n = Node(node);
    if (n == nullptr || n->getNodeType() != DOMNode::ELEMENT_NODE)
        return VE_INVALID_PARAMETER;
    return WriteBagToDomXMLElement(bag, reinterpret_cast<VXMLDOMElement_opaque>(n), created) ? VE_OK : VE_UNKNOWN_ERROR;
}

bool WriteBagToDomXMLElement(const VValueBag& bag, VXMLDOMElement_opaque element,
                             std::vector<VXMLDOMNode_opaque>* created)
{
    try {
        return WriteBagAt(bag, Element(element), created, 1);
    } catch (...) {
        return false;
    }
}

namespace {

bool WriteBagAt(const VValueBag& bag, DOMElement* element, std::vector<VXMLDOMNode_opaque>* created, int32 depth)
{
    if (element == nullptr || depth > VXMLParser::kMaxElementDepth)
        return false;
    DOMDocument* document = element->getOwnerDocument();
    if (document == nullptr)
        return false;
    const VXMLDOMElement_opaque handle = ElementHandle(element);
    VString name;
    VString text;
    for (int32 i = 1; i <= static_cast<int32>(bag.GetAttributesCount()); ++i) {
        const VValueSingle* value = bag.GetNthAttribute(i, &name);
        if (value == nullptr)
            continue;
        if (value->GetValueInfo()->GetKind() == VK_STRING) {
            value->GetString(text);
        } else {
            value->GetXMLString(text, 1);
            text.TranscodeFromXML();
        }
        // A name the DOM refuses ("<>", the bag's text, is one) is skipped.
        IXMLDomWrapper::SetNodeElementAttribute(handle, name, text, false, nullptr);
    }
    for (int32 n = 1; n <= static_cast<int32>(bag.GetElementNamesCount()); ++n) {
        VBagArray* list = bag.GetNthElementName(n, &name);
        if (list == nullptr)
            continue;
        for (int32 k = 1; k <= list->GetCount(); ++k) {
            VValueBag* child = list->GetNth(k);
            if (child == nullptr)
                continue;
            VXMLDOMElement_opaque childElement = IXMLDomWrapper::CreateElement(DocumentHandle(document), handle, name);
            if (childElement == nullptr)
                continue;
            if (created != nullptr)
                created->push_back(reinterpret_cast<VXMLDOMNode_opaque>(childElement));
            element->appendChild(Element(childElement));
            if (!WriteBagAt(*child, Element(childElement), created, depth + 1))
                return false;
        }
    }
    return true;
}

}  // namespace

}  // namespace vemo
