#pragma once
// Static functions over xerces-c's DOM, so that toolbox code builds, reads,
// changes and serializes XML documents without the library's types: opaque
// handles stand for its nodes, elements, documents and memory targets. An
// element handle is also a node handle; a document's node handle and its
// document handle are two views of one object. No library exception leaves
// these functions: each answers its failure value (0, null or false).
//
// A document made by CreateNodeDocumentFromBuffer or a clone belongs to the
// caller, who frees it with ReleaseNode. Serialized documents have carriage
// returns for line ends (see CopyMemBufFormatTargetToBlob).

#include <cstddef>
#include <vector>

#include "toolbox/foundation/VString.h"

namespace vemo {

class IXMLHandler;
class VBlob;
class VDuration;
class VFile;
class VFilePath;
class VStream;
class VTime;
class VURL;
class VValueBag;
class VValueSingle;

using VXMLDOMNode_opaque = struct VXMLDOMNode_opaque_*;
using VXMLDOMElement_opaque = struct VXMLDOMElement_opaque_*;
using VXMLDOMDocument_opaque = struct VXMLDOMDocument_opaque_*;
using VXMLMemBufFormatTarget_opaque = struct VXMLMemBufFormatTarget_opaque_*;

class IXMLDomWrapper {
public:
    // --- Documents.
    // Parses the bytes (not copied) into a new document; null on any error.
    // External entities are never read; entity expansions, the text they
    // give and element nesting are bounded as in VXMLParser.
    static VXMLDOMNode_opaque CreateNodeDocumentFromBuffer(const void* bytes, size_t size,
                                                           const VString* systemID = nullptr);
    static void ReleaseNode(VXMLDOMNode_opaque node);
    // A deep copy of the document with its URI; null on failure.
    static VXMLDOMNode_opaque CloneNodeDocument(VXMLDOMNode_opaque document);
    static VXMLDOMDocument_opaque CloneNodeDocument(VXMLDOMDocument_opaque document);
    static VXMLDOMNode_opaque GetNodeDocument(VXMLDOMNode_opaque node);
    static VXMLDOMDocument_opaque GetDocumentFromNode(VXMLDOMNode_opaque node);
    // The URL of the document's URI (percent-encoded unless it begins with
    // "file://"); false without a URI or when it does not split into a URL.
    static bool GetDocumentURL(VXMLDOMNode_opaque node, VURL& url);
    static VXMLDOMElement_opaque GetRootNodeElement(VXMLDOMNode_opaque node);
    static VXMLDOMElement_opaque FindNodeElementByID(VXMLDOMNode_opaque node, const VString& id);
    // Marks the "id" attributes (and "prefix:id" ones whose prefix has a
    // namespace) of the document's elements as IDs.
    static void RegisterNodeIDs(VXMLDOMNode_opaque node);

    // --- Navigation and names.
    static size_t GetNumberOfChildrenNodes(VXMLDOMNode_opaque node);
    static VXMLDOMNode_opaque GetChildNode(VXMLDOMNode_opaque node, size_t index);
    static VXMLDOMElement_opaque GetNodeElement(VXMLDOMNode_opaque node);
    static VXMLDOMNode_opaque GetNodeFromNodeElement(VXMLDOMElement_opaque element);
    // The qualified name; cleared when there is none.
    static void GetNodeElementName(VXMLDOMElement_opaque element, VString& name);

    // --- Building. A prefix of the name is looked up among the parent's
    // namespaces.
    static VXMLDOMElement_opaque CreateElement(VXMLDOMDocument_opaque document, VXMLDOMElement_opaque parent,
                                               const VString& name);
    static VXMLDOMElement_opaque AddNodeElement(VXMLDOMElement_opaque parent, const VString& name);
    static VXMLDOMElement_opaque AddNodeElement(VXMLDOMElement_opaque parent, const VString& name,
                                                const VString& value);
    static VXMLDOMElement_opaque AddNodeElement(VXMLDOMElement_opaque parent, const VString& name,
                                                const VDuration& value, uint32 options);
    static VXMLDOMElement_opaque AddNodeElement(VXMLDOMElement_opaque parent, const VString& name, const VTime& value,
                                                uint32 options);
    static VXMLDOMElement_opaque AddNodeElement(VXMLDOMElement_opaque parent, const VString& name, double value);
    static VXMLDOMElement_opaque AddNodeElement(VXMLDOMElement_opaque parent, const VString& name, uint8 value);
    static VXMLDOMElement_opaque AddNodeElement(VXMLDOMElement_opaque parent, const VString& name, int value);
    // Booleans, longs, reals, times, durations and strings; null for any
    // other kind.
    static VXMLDOMElement_opaque AddNodeElement(VXMLDOMElement_opaque parent, const VString& name,
                                                const VValueSingle* value);
    static void SetNodeElementValue(VXMLDOMElement_opaque element, const VString& value);
    static void SetNodeElementValue(VXMLDOMElement_opaque element, bool value);
    static void SetNodeElementValue(VXMLDOMElement_opaque element, int value);
    static void SetNodeElementValue(VXMLDOMElement_opaque element, double value);
    static void SetNodeElementValue(VXMLDOMElement_opaque element, const VTime& value, uint32 options);
    static void SetNodeElementValue(VXMLDOMElement_opaque element, const VDuration& value, uint32 options);

    // --- Reading values: the value of the element's first child when it is
    // a text node.
    static void GetNodeElementValueString(VXMLDOMElement_opaque element, VString& value);
    static bool GetNodeElementValueBoolean(VXMLDOMElement_opaque element);
    static int32 GetNodeElementValueLong(VXMLDOMElement_opaque element);
    static double GetNodeElementValueReal(VXMLDOMElement_opaque element);
    static void GetNodeElementValueTime(VXMLDOMElement_opaque element, VTime& value);
    static void GetNodeElementValueDuration(VXMLDOMElement_opaque element, VDuration& value);
    // The first child's value when it is a CDATA section, else cleared.
    static void GetNodeElementCDATA(VXMLDOMElement_opaque element, VString& value);

    // --- Attributes.
    static bool GetNodeElementAttribute(VXMLDOMElement_opaque element, const VString& name, VString& value);
    static bool SetNodeElementAttribute(VXMLDOMElement_opaque element, const VString& name, const VString& value,
                                        bool removeWhenEmpty, bool* isID = nullptr);

    // --- Walking a tree into handlers (names keep their prefixes).
    static bool Parse(VXMLDOMNode_opaque node, IXMLHandler* handler);

    // --- Serialization, in the document's declared encoding (else UTF-8),
    // without byte-order mark.
    static bool SerializeToBlob(VXMLDOMNode_opaque node, VBlob* blob, size_t offset, size_t& outSize, bool prettyPrint);
    // Into an open stream.
    static bool SerializeToFile(VXMLDOMNode_opaque node, VStream& stream, size_t& outSize, bool prettyPrint);
    // Writes beside the file and renames over it: a failure keeps the file
    // that was there.
    [[nodiscard]] static bool WriteToFile(VXMLDOMNode_opaque node, const VFilePath& file, bool prettyPrint);
    [[nodiscard]] static bool WriteToFile(VXMLDOMNode_opaque node, const VFile& file, bool prettyPrint);
    // Copies the target's bytes into the blob at the offset; with `convert`
    // and an encoding of UTF-8, UTF-16 or UTF-32 every line end becomes a
    // single carriage return.
    static bool CopyMemBufFormatTargetToBlob(VBlob* blob, size_t offset, size_t& outSize,
                                             VXMLMemBufFormatTarget_opaque target, const VString& encoding,
                                             bool convert);
};

void RegisterNodeIDsFromDoc(VXMLDOMDocument_opaque document);
void RegisterNodeIDsFromNode(VXMLDOMNode_opaque node);
void RegisterNodeIDsFromElement(VXMLDOMElement_opaque element);
bool DOMParseElement(VXMLDOMNode_opaque node, IXMLHandler* handler);
bool DOMParseNode(VXMLDOMNode_opaque node, IXMLHandler* handler);
bool _SerializeToBlob(VXMLDOMNode_opaque node, VBlob* blob, size_t offset, size_t& outSize, bool prettyPrint);

// Bags in a DOM tree.
VError ReadBagFromDomXML(VXMLDOMNode_opaque node, VValueBag& bag);
VError WriteBagToDomXML(const VValueBag& bag, VXMLDOMNode_opaque node,
                        std::vector<VXMLDOMNode_opaque>* created = nullptr);
bool WriteBagToDomXMLElement(const VValueBag& bag, VXMLDOMElement_opaque element,
                             std::vector<VXMLDOMNode_opaque>* created = nullptr);

}  // namespace vemo
