/*
 * Turns the parser's document events into calls on a stack of handlers, one entry per open element
 * above the root handler: a start asks the top for the child's handler and pushes it, text goes to
 * the top, and an end pops and releases. Along the way it bounds nesting and the text that
 * entities yield, throwing StopParse past a limit. External entities are mapped to local files or
 * refused with the same exception, while the library's own errors are recorded with their
 * position.
 */
#include "toolbox/xml/SAX_Handlers.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "platform/FileQueries.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/xml/IXMLHandler.h"
#include "toolbox/xml/VXMLParser.h"

XERCES_CPP_NAMESPACE_USE

namespace vemo {

namespace {

VString FromXMLCh(const XMLCh* text)
{
    return text == nullptr ? VString() : VString(text);
}

// The parser's code units go to the handlers as they are.
static_assert(sizeof(XMLCh) == sizeof(UniChar));

const UniChar* Units(const XMLCh* text)
{
    return reinterpret_cast<const UniChar*>(text);
}

int32 Length(const XMLCh* text)
{
    return text == nullptr ? 0 : static_cast<int32>(XMLString::stringLen(text));
}

VString FromUTF8(const std::string& text)
{
    return VString(text.data(), text.size(), VTC_UTF_8);
}

// Only the text is folded, so the prefix must be given in lower case.
bool BeginsWithASCIINoCase(const VString& text, const char* prefix)
{
    int32 i = 0;
    for (; prefix[i] != 0; ++i) {
        UniChar c = text.GetUniChar(i + 1);
        if (c >= u'A' && c <= u'Z')
            c = static_cast<UniChar>(c - u'A' + u'a');
        if (c != static_cast<UniChar>(prefix[i]))
            return false;
    }
    return true;
}

}  // namespace

SAX_Handlers::SAX_Handlers(SAXParser* parser, VXMLParser* owner, IXMLHandler* root, const VString& documentFolder)
    : fParser(parser), fOwner(owner), fDocumentFolder(documentFolder)
{
    if (root != nullptr)
        root->Retain();
    fStack.push_back(root);
}

SAX_Handlers::~SAX_Handlers()
{
    // After a parse that stopped early, the handlers of elements still open are released here
    // along with the root.
    for (IXMLHandler* handler : fStack) {
        if (handler != nullptr)
            handler->Release();
    }
}

void SAX_Handlers::startElement(const XMLElementDecl& elemDecl, unsigned int /*uriId*/, const XMLCh* /*prefixName*/,
                                const RefVectorOf<XMLAttr>& attrList, XMLSize_t attrCount, bool isEmpty,
                                bool /*isRoot*/)
{
    // The stack holds the root handler and one entry per open element.
    if (!isEmpty && fStack.size() > static_cast<size_t>(VXMLParser::kMaxElementDepth)) {
        // With a bound of 3, three open elements and the root make 4 entries, so a further nested
        // element is refused. An empty element takes no entry and is let through.
        throw StopParse{VString("elements are nested too deeply"), VString()};
    }
    const XMLCh* name = elemDecl.getBaseName();
    const int32 nameLength = Length(name);
    IXMLHandler* top = _Top();
    IXMLHandler* child = top == nullptr ? nullptr : top->StartElementUnits(Units(name), nameLength);
    if (child == nullptr) {
        // The null entry keeps the stack in step with endElement, which pops one entry per
        // element, and makes _Top null so that everything below is ignored too.
        if (!isEmpty)
            fStack.push_back(nullptr);
        return;
    }
    // The stack takes the reference the handler came with; an empty element
    // gives it back at once.
    if (!isEmpty)
        fStack.push_back(child);
    // An empty element's handler is not on the stack, so this guard releases it on every way out,
    // also when _CheckEntityText or a handler throws.
    struct StReleaseEmpty {
        IXMLHandler* fHandler;
        ~StReleaseEmpty()
        {
            if (fHandler != nullptr)
                fHandler->Release();
        }
    } releaseEmpty{isEmpty ? child : nullptr};
    // The given values are all added up before any is handed over, so the handler sees no
    // attribute of the element that passes the bound.
    for (XMLSize_t i = 0; i < attrCount; ++i) {
        const XMLAttr* attribute = attrList.elementAt(i);
        if (attribute->getSpecified())
            fAttributeText += XMLString::stringLen(attribute->getValue());
    }
    _CheckEntityText();
    for (XMLSize_t i = 0; i < attrCount; ++i) {
        const XMLAttr* attribute = attrList.elementAt(i);
        if (attribute->getSpecified() || fPassDefaultedAttributes) {
            const XMLCh* attributeName = attribute->getName();
            const XMLCh* value = attribute->getValue();
            child->SetAttributeUnits(Units(attributeName), Length(attributeName), Units(value), Length(value));
        }
    }
    // The library sends no endElement for an empty element, so its end is reported here, after the
    // attributes.
    if (isEmpty)
        child->EndElementUnits(Units(name), nameLength);
}

void SAX_Handlers::endElement(const XMLElementDecl& elemDecl, unsigned int /*uriId*/, bool /*isRoot*/,
                              const XMLCh* /*prefixName*/)
{
    if (fStack.empty())
        return;
    // This is the element's own handler; popping it makes the parent's handler the top again for
    // whatever follows.
    IXMLHandler* top = fStack.back();
    fStack.pop_back();
    if (top != nullptr) {
        const XMLCh* name = elemDecl.getBaseName();
        top->EndElementUnits(Units(name), Length(name));
        top->Release();
    }
}

void SAX_Handlers::docCharacters(const XMLCh* chars, XMLSize_t length, bool /*cdataSection*/)
{
    IXMLHandler* top = _Top();
    if (fEntityDepth > 0) {
        // Counted whether or not there is a handler, so text inside ignored elements uses up the
        // bound too.
        fEntityText += length;
        _CheckEntityText();
    }
    if (top != nullptr && length <= static_cast<XMLSize_t>(0x7FFFFFFF)) {
        top->SetTextUnits(Units(chars), static_cast<int32>(length));
    }
}

void SAX_Handlers::docPI(const XMLCh* target, const XMLCh* data)
{
    // An instruction before the root element reaches the root handler, whose entry is then the
    // only one.
    IXMLHandler* top = _Top();
    if (target != nullptr && data != nullptr && top != nullptr)
        top->processingInstruction(VString(target), VString(data));
}

void SAX_Handlers::docComment(const XMLCh* /*comment*/) {}
void SAX_Handlers::endDocument() {}
void SAX_Handlers::endEntityReference(const XMLEntityDecl& /*entDecl*/)
{
    if (fEntityDepth > 0)
        --fEntityDepth;
}
void SAX_Handlers::ignorableWhitespace(const XMLCh* /*chars*/, XMLSize_t /*length*/, bool /*cdataSection*/) {}
void SAX_Handlers::resetDocument() {}
void SAX_Handlers::startDocument() {}
void SAX_Handlers::startEntityReference(const XMLEntityDecl& /*entDecl*/)
{
    // A count rather than a flag: when entity a holds entity b it runs 1, 2, 1, 0, so the text of
    // a that follows b still counts.
    ++fEntityDepth;
}
void SAX_Handlers::XMLDecl(const XMLCh* /*versionStr*/, const XMLCh* /*encodingStr*/, const XMLCh* /*standaloneStr*/,
                           const XMLCh* /*autoEncodingStr*/)
{
}

InputSource* SAX_Handlers::resolveEntity(const XMLCh* /*publicId*/, const XMLCh* systemId)
{
    const VString systemID = FromXMLCh(systemId);
    VFilePath file;
    bool resolved = false;
    // The handler of the innermost open element is asked first, then the parser object. With no
    // handler on top neither is asked, and only the document's folder remains.
    if (IXMLHandler* top = _Top()) {
        resolved = top->ResolveEntity(systemID, file);
        if (!resolved && fOwner != nullptr)
            resolved = fOwner->ResolveEntity(systemID, file);
    }
    VString posix;
    if (resolved)
        file.GetPosixPath(posix);
    else
        posix = FromUTF8(_LocalFileInDocumentFolder(systemID));
    if (posix.IsEmpty()) {
        VString message("external entity refused: ");
        message.AppendString(systemID);
        throw StopParse{message, systemID};
    }
    return new LocalFileInputSource(posix.GetCPointer());
}

void SAX_Handlers::_CheckEntityText() const
{
    // The values given in the document hold its own text, at most as many
    // code units as it has bytes, and the text of the entities they name.
    const uint64 fromEntities = fAttributeText > fSourceBytes ? fAttributeText - fSourceBytes : 0;
    // With 1000 source bytes and 1500 units of attribute values, at least 500 units came from
    // entities; they add to the content's entity text. With an unknown size of 0, every attribute
    // unit counts.
    if (fEntityText + fromEntities > static_cast<uint64>(VXMLParser::kMaxEntityText))
        throw StopParse{VString(VXMLParser::kTooMuchEntityText), VString()};
}

std::string SAX_Handlers::_LocalFileInDocumentFolder(const VString& systemID) const
{
    // Escapes are not decoded here, so an id with a percent sign is refused; so is one with a zero
    // unit, which would end a C string early.
    if (fDocumentFolder.IsEmpty() || systemID.IsEmpty() || systemID.FindUniChar(u'%') != 0 ||
        systemID.FindUniChar(0) != 0)
        return {};
    VString path = systemID;
    if (BeginsWithASCIINoCase(path, "file://")) {
        // Removing 7 units leaves a leading slash if no host is given; removing 9 more takes
        // localhost but keeps its slash. With another host the rest has no leading slash and is
        // refused.
        path.Remove(1, 7);
        if (BeginsWithASCIINoCase(path, "localhost/"))
            path.Remove(1, 9);
        if (path.GetUniChar(1) != u'/')
            return {};
    } else {
        // Any other scheme (a name of two letters or more before ":") is no
        // local file.
        const int32 colon = path.FindUniChar(u':');
        const int32 slash = path.FindUniChar(u'/');
        // A colon behind a slash belongs to a file name, as in dir/a:b (slash at 4, colon at 6),
        // and passes.
        if (colon > 2 && (slash == 0 || colon < slash))
            return {};
        if (path.GetUniChar(1) != u'/') {
            VString full = fDocumentFolder;
            full.AppendUniChar(u'/').AppendString(path);
            path = full;
        }
    }
    const std::string real = platform::RealPath(to_string(path));
    const std::string folder = to_string(fDocumentFolder) + "/";
    // The slash ending the folder keeps siblings out: /docs-old/a.dtd does not begin with /docs/.
    // The size test refuses an empty result and the folder itself.
    if (real.size() <= folder.size() || real.compare(0, folder.size(), folder) != 0)
        return {};
    return real;
}

void SAX_Handlers::warning(const SAXParseException& /*exception*/) {}

void SAX_Handlers::error(const SAXParseException& exception)
{
    _ThrowError(2, FromXMLCh(exception.getMessage()), FromXMLCh(exception.getSystemId()),
                FromXMLCh(exception.getPublicId()), static_cast<int64>(exception.getLineNumber()),
                static_cast<int64>(exception.getColumnNumber()));
}

void SAX_Handlers::fatalError(const SAXParseException& exception)
{
    _ThrowError(3, FromXMLCh(exception.getMessage()), FromXMLCh(exception.getSystemId()),
                FromXMLCh(exception.getPublicId()), static_cast<int64>(exception.getLineNumber()),
                static_cast<int64>(exception.getColumnNumber()));
}

void SAX_Handlers::resetErrors() {}

// Despite its name this throws nothing: it records the error and returns, so error and fatalError
// hand control back to the library, unlike StopParse.
void SAX_Handlers::_ThrowError(int32 number, const VString& message, const VString& systemID, const VString& publicID,
                               int64 line, int64 column)
{
    auto* error = new VErrorBase(MakeVError(kSIGNATURE_XMLC, number));
    error->SetString(VString("message"), message);
    error->SetString(VString("systemID"), systemID);
    error->SetString(VString("publicID"), publicID);
    error->SetLong(VString("line"), static_cast<int32>(line));
    error->SetLong(VString("column"), static_cast<int32>(column));
    _PushRetainedError(error);
}

}  // namespace vemo
