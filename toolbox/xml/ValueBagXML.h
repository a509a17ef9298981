#pragma once
// Value bags in XML. A bag is an element: its attributes are XML attributes,
// each child bag a child element named after its list, its CDATA attribute
// "<>" the element's text (VValueBag::DumpXML writes that form). Read back,
// every attribute is a string and every piece of text, the line breaks
// between children included, is appended to the CDATA attribute.
//
// Stream form: the 32-bit version 1 in the stream's byte order, then a
// VString in its stream form holding the UTF-16 XML declaration and the
// bag's element "bag". File form: the UTF-8 declaration directly followed
// by the bag's element under the caller's root name, UTF-8 without a
// byte-order mark.
//
// Every function answers 0 or the error it pushed; the readers keep their
// errors in a scope of their own, which hands them on when it ends.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class IFile;
class VFilePath;
class VFolder;
class VStream;
class VString;
class VValueBag;

[[nodiscard]] VError WriteBagToStreamInXML(const VValueBag& bag, VStream* stream);
// Writes beside the file and renames over it: a failed write leaves the
// file that was there untouched.
VError WriteBagToFileInXML(const VValueBag& bag, const VString& rootName, const VFilePath& file, bool indent);
// A VFile as the path form; another kind of file gets the bytes through
// IFile::SetContent. A null file writes nothing and answers 0.
VError WriteBagToFileInXML(const VValueBag& bag, const VString& rootName, const IFile* file, bool indent);
// A version other than 1 is vemo 212, with the bag untouched.
[[nodiscard]] VError ReadBagFromStreamInXML(VValueBag& bag, VStream* stream);

// The root element of that name (ignoring case and diacritics; an empty name
// takes any) read into the bag, with the parse options of VXMLParser. A root
// element of another name leaves the bag unchanged and gives "xmlc" 2.
// With an entities path prefix and an existing folder, system ids that
// begin with the prefix name files below the folder.
[[nodiscard]] VError LoadBagFromXML(const VString& xml, const VString& rootName, VValueBag& bag, uint32 options);
[[nodiscard]] VError LoadBagFromXML(const VString& xml, const VString& rootName, VValueBag& bag, uint32 options,
                      const VString* entitiesPathPrefix, const VFilePath* entitiesFolder);
[[nodiscard]] VError LoadBagFromXML(const VFilePath& file, const VString& rootName, VValueBag& bag, uint32 options);
[[nodiscard]] VError LoadBagFromXML(const VFilePath& file, const VString& rootName, VValueBag& bag, uint32 options,
                      const VString* entitiesPathPrefix, const VFilePath* entitiesFolder);
// The same with files and folders: a null file is "xmlc" 3; a null folder
// means no entities folder.
[[nodiscard]] VError LoadBagFromXML(const VString& xml, const VString& rootName, VValueBag& bag, uint32 options,
                      const VString* entitiesPathPrefix, const VFolder* entitiesFolder);
[[nodiscard]] VError LoadBagFromXML(const IFile* file, const VString& rootName, VValueBag& bag, uint32 options);
[[nodiscard]] VError LoadBagFromXML(const IFile* file, const VString& rootName, VValueBag& bag, uint32 options,
                      const VString* entitiesPathPrefix, const VFolder* entitiesFolder);

}  // namespace vemo
