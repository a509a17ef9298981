/*
 * Runs Xerces SAX parses over files, memory or text and passes the events to an IXMLHandler
 * through SAX_Handlers. The Parse overloads wrap their input in an input source and lead to
 * _Parse, which sets the parser up from the options, bounds entity expansion and memory, and turns
 * exceptions into a reported error and a false result. Init must come before the first parse. The
 * entity functions map a system ID to a file below a local folder, by default the one set with
 * SetEntitiesLocalFolder.
 */
#include "toolbox/xml/VXMLParser.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "platform/FileQueries.h"
#include "platform/Files.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/xml/IXMLHandler.h"
#include "toolbox/xml/SAX_Handlers.h"

XERCES_CPP_NAMESPACE_USE

namespace vemo {

namespace {

constexpr char kFromMemory[] = "frommem";

// The real path of the folder that holds the file, empty when unknown.
VString RealFolderOf(const VString& posixPath)
{
    // Positions count from 1, and 0 means not found. In "/docs/a/x.xml" the last slash is at 8, so
    // the first 7 characters, "/docs/a", are resolved. A file directly under "/" gives an empty
    // result.
    const int32 slash = posixPath.FindUniChar(u'/', posixPath.GetLength(), true);
    if (slash == 0)
        return VString();
    const std::string real = platform::RealPath(to_string(posixPath.GetSubString(1, slash == 1 ? 1 : slash - 1)));
    if (real.empty() || real == "/")
        return VString();
    return VString(real.data(), real.size(), VTC_UTF_8);
}

// The memory of one parse. An attribute value is built whole in the parser's
// buffers before any handler sees it, so that entity references in it could
// make gigabytes out of a small document: the large blocks the parser holds
// at once (attribute values in their buffers, copied once or twice, each
// buffer at most twice what it holds) stay below what the document's own
// text and the bound on entity text can fill. A block past that ends the
// parse as the bound does.
class ParseMemory : public MemoryManager {
public:
    // Each source byte and each unit of kMaxEntityText allows 10 bytes, so a document of 1,000
    // bytes adds 10,000 bytes to the fixed share.
    explicit ParseMemory(uint64 sourceBytes)
        : fLimit(kBytesPerUnit * (sourceBytes + static_cast<uint64>(VXMLParser::kMaxEntityText)))
    {
    }

    bool HasPassedTheBound() const { return fPassed; }

    // Exceptions take their memory from the platform's manager, so their text neither counts
    // against the bound nor depends on this object.
    MemoryManager* getExceptionMemoryManager() override
    {
        return XMLPlatformUtils::fgMemoryManager->getExceptionMemoryManager();
    }
    void* allocate(XMLSize_t size) override
    {
        // Blocks under 1 MiB (1,048,576 bytes) are neither counted nor recorded, which keeps the
        // list that deallocate searches short.
        if (size < kLargeBlock)
            return XMLPlatformUtils::fgMemoryManager->allocate(size);
        if (fLarge + size > fLimit) {
            // Lets _Parse tell this stop from memory that really ran out, as both arrive as
            // OutOfMemoryException.
            fPassed = true;
            throw OutOfMemoryException();
        }
        // Room in the list is made before the block is taken: if the list failed to grow
        // afterwards, the block would be lost.
        fBlocks.reserve(fBlocks.size() + 1);
        void* block = XMLPlatformUtils::fgMemoryManager->allocate(size);
        fBlocks.emplace_back(block, size);
        fLarge += size;
        return block;
    }
    void deallocate(void* block) override
    {
        // The large blocks held at once are few.
        const auto found = std::find_if(fBlocks.begin(), fBlocks.end(),
                                        [block](const std::pair<void*, uint64>& b) { return b.first == block; });
        // Small blocks are not in the list and go straight on to the platform's manager. The order
        // of the list does not matter, so the last entry fills the gap.
        if (found != fBlocks.end()) {
            fLarge -= found->second;
            *found = fBlocks.back();
            fBlocks.pop_back();
        }
        XMLPlatformUtils::fgMemoryManager->deallocate(block);
    }

private:
    static constexpr XMLSize_t kLargeBlock = XMLSize_t{1} << 20;
    // Bytes of large blocks one code unit of an attribute value may take:
    // two bytes in each of the buffers that hold it (the value as read, as
    // normalised, then as passed on), the first two at most half full.
    static constexpr uint64 kBytesPerUnit = 10;

    const uint64 fLimit;
    uint64 fLarge = 0;
    std::vector<std::pair<void*, uint64>> fBlocks;
    bool fPassed = false;
};

// The size of the file at the path in bytes; 0 for anything but a file.
uint64 FileSize(const VString& posixPath)
{
    // A result of 0 still leaves the parse the memory share that comes from kMaxEntityText.
    platform::ItemStatus status;
    if (platform::ReadItemStatus(to_string(posixPath).c_str(), true, status) != 0 || !status.regularFile)
        return 0;
    return static_cast<uint64>(status.size);
}

}  // namespace

// Sets up Xerces, and with it the fgMemoryManager that ParseMemory draws on. DeInit is its
// counterpart, after which no parse may run.
bool VXMLParser::Init()
{
    XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale, nullptr, nullptr, XMLPlatformUtils::fgMemoryManager);
    return true;
}

void VXMLParser::DeInit()
{
    XMLPlatformUtils::Terminate();
}

bool VXMLParser::Parse(const VFilePath& file, IXMLHandler* handler, uint32 options)
{
    VString posix;
    file.GetPosixPath(posix);
    if (!file.IsFile() || posix.IsEmpty()) {
        SAX_Handlers::_ThrowError(3, VString("no file to parse"), posix, VString(), 0, 0);
        return false;
    }
    // Building the input source can throw as well, so it stands inside the try together with
    // _Parse, which handles the exceptions of the parse itself.
    try {
        const LocalFileInputSource source(posix.GetCPointer());
        return _Parse(source, FileSize(posix), RealFolderOf(posix), handler, options);
    } catch (...) {
        SAX_Handlers::_ThrowError(3, VString("the file cannot be parsed"), posix, VString(), 0, 0);
        return false;
    }
}

bool VXMLParser::Parse(const IFile* file, IXMLHandler* handler, uint32 options)
{
    if (file == nullptr) {
        SAX_Handlers::_ThrowError(3, VString("no file to parse"), VString(), VString(), 0, 0);
        return false;
    }
    // A VFile goes by its path, so that its real folder reaches the handlers. Any other file is
    // read whole into memory and parsed with an empty folder.
    if (const auto* local = dynamic_cast<const VFile*>(file))
        return Parse(local->GetPath(), handler, options);
    VString posix;
    file->GetPlatformPath(posix, FPS_POSIX);
    VMemoryBuffer<> content;
    if (file->GetContent(content) != VE_OK)
        return false;
    try {
        // The false leaves the bytes with content, which therefore has to outlive the parse; posix
        // only serves as the system ID.
        const MemBufInputSource source(static_cast<const XMLByte*>(content.GetDataPtr()),
                                       static_cast<XMLSize_t>(content.GetDataSize()), posix.GetCPointer(), false);
        return _Parse(source, content.GetDataSize(), VString(), handler, options);
    } catch (...) {
        SAX_Handlers::_ThrowError(3, VString("the file cannot be parsed"), posix, VString(), 0, 0);
        return false;
    }
}

bool VXMLParser::Parse(const void* bytes, size_t size, IXMLHandler* handler, uint32 options)
{
    const MemBufInputSource source(static_cast<const XMLByte*>(bytes), size, kFromMemory, false);
    return _Parse(source, size, VString(), handler, options);
}

bool VXMLParser::Parse(const VString& text, IXMLHandler* handler, uint32 options)
{
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.GetCPointer()),
                             static_cast<XMLSize_t>(text.GetLength()) * sizeof(UniChar), kFromMemory, false);
    // An encoding set on the source overrides the one in the document's own declaration, which
    // need not match the UTF-16 units held here. A text of 100 units makes a source of 200 bytes.
    source.setEncoding(XMLUni::fgUTF16LEncodingString);
    return _Parse(source, static_cast<uint64>(text.GetLength()) * sizeof(UniChar), VString(), handler, options);
}

bool VXMLParser::_Parse(const InputSource& source, uint64 sourceBytes, const VString& documentFolder,
                        IXMLHandler* handler, uint32 options)
{
    // The security manager and the memory are declared before the parser and so destroyed after
    // it: the parser still gives blocks back to the memory during its own destruction.
    SecurityManager security;
    security.setEntityExpansionLimit(static_cast<XMLSize_t>(kMaxEntityExpansions));
    ParseMemory memory(sourceBytes);
    SAXParser parser(nullptr, &memory, nullptr);
    // XML_ValidateAlways wins when both flags are set. With neither, Xerces validates only if the
    // document comes with a grammar.
    if (options & XML_ValidateAlways)
        parser.setValidationScheme(SAXParser::Val_Always);
    else if (options & XML_ValidateNever)
        parser.setValidationScheme(SAXParser::Val_Never);
    else
        parser.setValidationScheme(SAXParser::Val_Auto);
    parser.setDoSchema(false);
    // Schema processing is left off under XML_ValidateNever. It needs namespaces, so that option
    // is switched on here, before setDoNamespaces reads it below.
    if ((options & XML_ProcessSchema) && !(options & XML_ValidateNever)) {
        parser.setDoSchema(true);
        if (!fExternalSchemaLocation.IsEmpty())
            parser.setExternalSchemaLocation(fExternalSchemaLocation.GetCPointer());
        if (!fExternalNoNamespaceSchemaLocation.IsEmpty())
            parser.setExternalNoNamespaceSchemaLocation(fExternalNoNamespaceSchemaLocation.GetCPointer());
        options |= XML_ProcessNamespaces;
    }
    parser.setDoNamespaces((options & XML_ProcessNamespaces) != 0);
    parser.setLoadExternalDTD((options & XML_LoadExternalDTD) != 0);
    parser.setSecurityManager(&security);
    // Without this the parser would go and open an external entity itself whenever the resolver
    // returns none.
    parser.setDisableDefaultEntityResolution(true);

    SAX_Handlers handlers(&parser, this, handler, documentFolder);
    fPassDefaultedAttributes = (options & XML_PassDefaultedAttributes) != 0;
    handlers.SetPassDefaultedAttributes(fPassDefaultedAttributes);
    handlers.SetSourceBytes(sourceBytes);
    parser.installAdvDocHandler(&handlers);
    parser.setErrorHandler(&handlers);
    parser.setEntityResolver(&handlers);
    const VString systemID(source.getSystemId());
    try {
        // The handler gets events while the parse runs, so when the result is false it may already
        // have seen part of the document.
        parser.parse(source);
    } catch (const SAX_Handlers::StopParse& stop) {
        // A stop that carries no system ID of its own is reported under the document's.
        SAX_Handlers::_ThrowError(3, stop.fMessage, stop.fSystemID.IsEmpty() ? systemID : stop.fSystemID, VString(), 0,
                                  0);
        return false;
    } catch (const XMLException& exception) {
        SAX_Handlers::_ThrowError(3, VString(exception.getMessage()), systemID, VString(),
                                  static_cast<int64>(exception.getSrcLine()), 0);
        return false;
    } catch (const OutOfMemoryException&) {
        // Xerces does not derive OutOfMemoryException from XMLException, so it needs a clause of
        // its own.
        SAX_Handlers::_ThrowError(3, VString(memory.HasPassedTheBound() ? kTooMuchEntityText : "out of memory"),
                                  systemID, VString(), 0, 0);
        return false;
    } catch (...) {
        SAX_Handlers::_ThrowError(3, VString("the parse failed"), systemID, VString(), 0, 0);
        return false;
    }
    // Errors that did not stop the parse, such as validation errors, still make the result false.
    return parser.getErrorCount() == 0;
}

void VXMLParser::SetEntitiesLocalFolder(const VString& pathPrefix, const VFilePath& folder)
{
    fEntitiesPathPrefix = pathPrefix;
    fEntitiesFolder = folder;
}

void VXMLParser::SetEntitiesLocalFolder(const VString& pathPrefix, const VFolder* folder)
{
    SetEntitiesLocalFolder(pathPrefix, folder != nullptr ? folder->GetPath() : VFilePath());
}

// The caller owns the new VFile; null means that the ID led to no file in the entities folder.
VFile* VXMLParser::ResolveEntity(const VString& systemID)
{
    VFilePath file;
    return ResolveEntity(systemID, file) ? new VFile(file) : nullptr;
}

VFile* VXMLParser::ResolveEntityFromFolder(const VString& pathPrefix, const VFolder* folder, const VString& systemID)
{
    if (folder == nullptr)
        return nullptr;
    VFilePath file;
    return ResolveEntityFromFolder(pathPrefix, folder->GetPath(), systemID, file) ? new VFile(file) : nullptr;
}

bool VXMLParser::ResolveEntity(const VString& systemID, VFilePath& file)
{
    return ResolveEntityFromFolder(fEntitiesPathPrefix, fEntitiesFolder, systemID, file);
}

// Turns the part of the ID after the prefix into a path below the folder, and sets the file only
// on success. With the prefix "dtds", the ID "dtds/forms/base.dtd" becomes "/forms/base.dtd", then
// ":forms:base.dtd", and at last "forms:base.dtd", which is appended to the folder's path.
bool VXMLParser::ResolveEntityFromFolder(const VString& pathPrefix, const VFilePath& folder, const VString& systemID,
                                         VFilePath& file)
{
    if (!folder.IsFolder() || !systemID.BeginsWith(pathPrefix, false))
        return false;
    VString relative = systemID;
    if (!pathPrefix.IsEmpty()) {
        const int32 at = relative.Find(pathPrefix, 1, false);
        if (at > 0)
            relative.Remove(at, pathPrefix.GetLength());
    }
    relative.Exchange(u'/', u':');
    // A leading ":" only says that the text is relative.
    if (relative.GetUniChar(1) == u':')
        relative.Remove(1, 1);
    // Every step must be a name: an empty, "." or ".." step would climb out
    // of the folder.
    std::vector<VString> steps;
    relative.GetSubStrings(u':', steps, true, false);
    // An ID equal to the prefix leaves nothing to look for, and a zero character could cut the
    // path short in calls that take C strings.
    if (relative.IsEmpty() || relative.FindUniChar(0) != 0)
        return false;
    for (const VString& step : steps) {
        if (step.IsEmpty() || step.EqualToUSASCIICString(".") || step.EqualToUSASCIICString(".."))
            return false;
    }
    VString native = folder.GetPath();
    // No separator is put in between, so the folder's path has to end with its own.
    native.AppendString(relative);
    const VFilePath path(native, FPS_NATIVE);
    if (!path.IsFile())
        return false;
    // Through a link the file may still lie elsewhere.
    VString posixFolder;
    VString posixFile;
    folder.GetPosixPath(posixFolder);
    path.GetPosixPath(posixFile);
    const std::string realFile = platform::RealPath(to_string(posixFile));
    if (!realFile.empty()) {
        std::string realFolder = platform::RealPath(to_string(posixFolder));
        if (realFolder.empty())
            return false;
        // The closing slash keeps out siblings whose names begin alike: "/data/dtd" is a prefix of
        // "/data/dtd-old/x.dtd", but "/data/dtd/" is not.
        if (realFolder.back() != '/')
            realFolder += '/';
        if (realFile.compare(0, realFolder.size(), realFolder) != 0)
            return false;
    }
    file = path;
    return true;
}

}  // namespace vemo
