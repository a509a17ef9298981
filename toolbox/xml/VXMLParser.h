#pragma once
// Runs a SAX parse of xerces-c over a file, a memory block or a VString and
// drives a tree of IXMLHandler objects with it. Parse errors are pushed onto
// the calling task's error context as "xmlc" 2 (error) and "xmlc" 3 (fatal
// error) with the parameters "message", "systemID", "publicID", "line" and
// "column"; Parse answers true when the parse counted none.
//
// Hostile documents stay harmless: an external entity is read only from a
// local file that a handler names, or that lies in the folder of the
// document being parsed, never from the network; entity expansions and
// element nesting are bounded. A refused entity or a too deep document is a
// fatal error.
//
// Init must have run before the first parse (and DeInit pairs with it).

#include <xercesc/util/XercesDefs.hpp>

#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

XERCES_CPP_NAMESPACE_BEGIN
class InputSource;
XERCES_CPP_NAMESPACE_END

namespace vemo {

class IFile;
class IXMLHandler;
class VFile;
class VFolder;

// Parse options.
enum : uint32 {
    XML_ValidateAlways = 0x01,
    XML_ValidateNever = 0x02,  // ignored with XML_ValidateAlways; also keeps schemas off
    XML_ProcessNamespaces = 0x04,
    XML_LoadExternalDTD = 0x08,
    XML_PassDefaultedAttributes = 0x10,  // attributes defaulted by a DTD reach the handlers
    XML_ProcessSchema = 0x20,            // without XML_ValidateNever; turns namespaces on
};

class VXMLParser : public VObject {
public:
    // Deeper element nesting ends the parse with a fatal error.
    static constexpr int32 kMaxElementDepth = 1024;
    // More entity expansions than this end the parse with a fatal error.
    static constexpr int32 kMaxEntityExpansions = 10000;
    // More text than this (in code units) from entity expansions, in element
    // content and attribute values together, ends the parse with a fatal
    // error of this message.
    static constexpr int32 kMaxEntityText = 16 << 20;
    static constexpr char kTooMuchEntityText[] = "entities expand to too much text";

    VXMLParser() = default;

    // Initialises xerces-c; true. Every Init is paired with one DeInit.
    static bool Init();
    static void DeInit();

    // The file at the path (a file path); the document's folder is where
    // the parser may read external entities that no handler resolves.
    [[nodiscard]] bool Parse(const VFilePath& file, IXMLHandler* handler, uint32 options);
    // A VFile as the path form; another kind of file through its content,
    // parsed from memory with its path as system id (and no document folder
    // to read entities from). False for a null file or unreadable content.
    [[nodiscard]] bool Parse(const IFile* file, IXMLHandler* handler, uint32 options);
    // The bytes (not copied), with the system id "frommem".
    [[nodiscard]] bool Parse(const void* bytes, size_t size, IXMLHandler* handler, uint32 options);
    // The text, always read as UTF-16 whatever its declaration names.
    [[nodiscard]] bool Parse(const VString& text, IXMLHandler* handler, uint32 options);

    void SetEntitiesLocalFolder(const VString& pathPrefix, const VFilePath& folder);
    // A null folder removes the entities folder.
    void SetEntitiesLocalFolder(const VString& pathPrefix, const VFolder* folder);
    void SetExternalSchemaLocation(const VString& location) { fExternalSchemaLocation = location; }
    void SetExternalNoNamespaceSchemaLocation(const VString& location)
    {
        fExternalNoNamespaceSchemaLocation = location;
    }
    // ResolveEntityFromFolder over the parser's own prefix and folder.
    bool ResolveEntity(const VString& systemID, VFilePath& file);
    // The same as a new file reference for the caller, or null.
    VFile* ResolveEntity(const VString& systemID);
    // A system id that begins with the prefix (ignoring case and diacritics)
    // names the file of the rest, "/" separated, below the folder: sets
    // `file` and answers true when that is a file path inside the folder
    // (whether or not it exists). False otherwise, `file` untouched.
    static bool ResolveEntityFromFolder(const VString& pathPrefix, const VFilePath& folder, const VString& systemID,
                                        VFilePath& file);
    // The same as a new file reference for the caller; null without a folder
    // or when the rule above refuses the system id.
    static VFile* ResolveEntityFromFolder(const VString& pathPrefix, const VFolder* folder, const VString& systemID);

    bool GetPassDefaultedAttributes() const { return fPassDefaultedAttributes; }

private:
    // `sourceBytes`: the size of the document, 0 when unknown.
    bool _Parse(const XERCES_CPP_NAMESPACE::InputSource& source, uint64 sourceBytes, const VString& documentFolder,
                IXMLHandler* handler, uint32 options);

    VString fEntitiesPathPrefix;
    VFilePath fEntitiesFolder;  // invalid when there is none
    bool fPassDefaultedAttributes = false;
    VString fExternalSchemaLocation;
    VString fExternalNoNamespaceSchemaLocation;
};

}  // namespace vemo
