/*
 * Turns value bags into XML text and back, over streams, files and strings. The writers dump the
 * bag behind an XML declaration and pass the text on as a VString or as UTF-8 bytes. The
 * LoadBagFromXML overloads reduce their arguments to one call of LoadBag, which lets a handler
 * fill the caller's bag while the parser runs, inside an error scope of its own.
 * ReadBagFromStreamInXML takes the same steps itself once it has read the version and the text. A
 * parse without errors still has to prove that the expected root was read.
 */
#include "toolbox/xml/ValueBagXML.h"

#include <string>

#include "platform/FileContent.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/files/VStream.h"
#include "toolbox/files/WholeFileWriter.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/StStringConverter.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VDebugContext.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/SAX_Handlers.h"
#include "toolbox/xml/VXMLBagHandler_UniqueElement.h"
#include "toolbox/xml/VXMLParser.h"

namespace vemo {

namespace {

// Names UTF-16 because this text is stored as a VString. Reading does not depend on it: the parser
// takes a VString as UTF-16 whatever the declaration says.
constexpr char kStreamDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
constexpr char kFileDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr char kStreamRootName[] = "bag";

// No debugger break on the calling thread while it lives.
class StNoDebuggerBreak {
public:
    // The context is looked up once and kept, so the destructor ends the mode on the very object
    // where it began. A thread without a context is left alone.
    StNoDebuggerBreak() : fContext(VDebugContext::GetCurrent())
    {
        if (fContext != nullptr)
            fContext->StartNoUserInteraction();
    }
    ~StNoDebuggerBreak()
    {
        if (fContext != nullptr)
            fContext->StopNoUserInteraction();
    }
    StNoDebuggerBreak(const StNoDebuggerBreak&) = delete;
    StNoDebuggerBreak& operator=(const StNoDebuggerBreak&) = delete;

private:
    VDebugContext* fContext;
};

// After a parse that raised nothing: the root element must have been read.
void CheckRootRead(const VXMLBagHandler_UniqueElement& handler, const VString& rootName, const VString& systemID)
{
    // A root of another name does not make the parse fail by itself, so this flag is the only sign
    // that the bag was never filled.
    if (handler.HasReadRoot())
        return;
    // The message ends with the name that was wanted, not the one found. Line and column are 0, as
    // no position is known here.
    VString message("the root element is not the expected one: ");
    message.AppendString(rootName);
    SAX_Handlers::_ThrowError(2, message, systemID, VString(), 0, 0);
}

// Source is a VString, a VFilePath or a const IFile*, and its type selects the Parse overload. The
// systemID serves only the errors raised here, not the parse.
template <class Source>
VError LoadBag(const Source& source, const VString& rootName, VValueBag& bag, uint32 options,
               const VString* entitiesPathPrefix, const VFilePath* entitiesFolder, const VString& systemID)
{
    StNoDebuggerBreak noBreak;
    // Starts with no errors, so GetLastError below speaks for this read alone. Declared after
    // noBreak, it ends first, and its errors are handed on while breaks are still held off.
    StErrorContextInstaller errors(true, false);
    VXMLParser parser;
    auto* handler = new VXMLBagHandler_UniqueElement(&bag, rootName);
    // Entities need both the prefix and a folder that exists on disk. If either is missing the
    // load goes on without an entities folder and raises nothing for it.
    if (entitiesPathPrefix != nullptr && entitiesFolder != nullptr) {
        VString folder;
        entitiesFolder->GetPosixPath(folder);
        if (entitiesFolder->IsFolder() && platform::PathExists(to_string(folder)))
            handler->SetEntitiesLocalFolder(*entitiesPathPrefix, *entitiesFolder);
    }
    const bool parsed = parser.Parse(source, handler, options);
    // Must come before the handler is released, since it asks the handler. What it throws lands in
    // errors and is picked up by the GetLastError below.
    if (parsed && errors.GetLastError() == VE_OK)
        CheckRootRead(*handler, rootName, systemID);
    handler->Release();
    VError error = errors.GetLastError();
    // Parse can answer false without an error, for instance for a null file. Raising one here
    // keeps a failed parse from being returned as VE_OK.
    if (error == VE_OK && !parsed) {
        SAX_Handlers::_ThrowError(3, VString("the parse failed"), systemID, VString(), 0, 0);
        error = errors.GetLastError();
    }
    return error;
}

}  // namespace

VError WriteBagToStreamInXML(const VValueBag& bag, VStream* stream)
{
    if (stream == nullptr) {
        _ThrowError(VE_INVALID_PARAMETER);
        return VE_INVALID_PARAMETER;
    }
    VString text(kStreamDeclaration);
    // DumpXML appends to the declaration already in text. The root name has to be the one
    // ReadBagFromStreamInXML expects.
    bag.DumpXML(text, VString(kStreamRootName), false);
    // The version goes in front of the text, because the reader checks it before it reads anything
    // else.
    stream->PutLong(1);
    return text.WriteToStream(stream);
}

VError WriteBagToFileInXML(const VValueBag& bag, const VString& rootName, const VFilePath& file, bool indent)
{
    VString posix;
    file.GetPosixPath(posix);
    if (!file.IsFile() || posix.IsEmpty()) {
        _ThrowError(VE_INVALID_PARAMETER, &posix);
        return VE_INVALID_PARAMETER;
    }
    VString text;
    bag.DumpXML(text, rootName, indent);
    // VString positions start at 1, so this puts the declaration in front of the dumped element.
    text.Insert(VString(kFileDeclaration), 1);
    // The whole text is converted in memory before the file is touched, so a conversion failure
    // costs nothing on disk.
    StStringConverter<char> bytes(text, VTC_UTF_8, eCRM_NATIVE);
    if (!bytes.IsOK()) {
        _ThrowError(VE_STREAM_TEXT_CONVERSION_FAILURE, &posix);
        return VE_STREAM_TEXT_CONVERSION_FAILURE;
    }
    return WriteWholeFile(posix, bytes.GetCPointer(), bytes.GetSize());
}

VError WriteBagToFileInXML(const VValueBag& bag, const VString& rootName, const IFile* file, bool indent)
{
    if (file == nullptr)
        return VE_OK;
    if (const auto* local = dynamic_cast<const VFile*>(file))
        return WriteBagToFileInXML(bag, rootName, local->GetPath(), indent);
    VString text;
    bag.DumpXML(text, rootName, indent);
    text.Insert(VString(kFileDeclaration), 1);
    StStringConverter<char> bytes(text, VTC_UTF_8, eCRM_NATIVE);
    if (!bytes.IsOK()) {
        _ThrowError(VE_STREAM_TEXT_CONVERSION_FAILURE);
        return VE_STREAM_TEXT_CONVERSION_FAILURE;
    }
    return file->SetContent(bytes.GetCPointer(), bytes.GetSize());
}

VError ReadBagFromStreamInXML(VValueBag& bag, VStream* stream)
{
    if (stream == nullptr) {
        _ThrowError(VE_INVALID_PARAMETER);
        return VE_INVALID_PARAMETER;
    }
    int32 version = 0;
    VError error = stream->GetLong(version);
    if (error != VE_OK)
        return error;
    if (version != 1) {
        _ThrowError(VE_STREAM_BAD_VERSION);
        return VE_STREAM_BAD_VERSION;
    }
    // Still outside the error scope below: a failure to read the text goes straight to the
    // caller's context.
    VString text;
    error = text.ReadFromStream(stream);
    if (error != VE_OK)
        return error;
    // The result is this read's own: an error already in the caller's
    // context says nothing about it.
    StErrorContextInstaller errors(true, false);
    VXMLParser parser;
    auto* handler = new VXMLBagHandler_UniqueElement(&bag, VString(kStreamRootName));
    const bool parsed = parser.Parse(text, handler, 0);
    if (parsed && errors.GetLastError() == VE_OK)
        CheckRootRead(*handler, VString(kStreamRootName), VString("frommem"));
    handler->Release();
    error = errors.GetLastError();
    if (error == VE_OK && !parsed) {
        SAX_Handlers::_ThrowError(3, VString("the parse failed"), VString("frommem"), VString(), 0, 0);
        error = errors.GetLastError();
    }
    return error;
}

VError LoadBagFromXML(const VString& xml, const VString& rootName, VValueBag& bag, uint32 options)
{
    // Calls LoadBag directly: two longer overloads take a VString, one with a VFilePath pointer
    // and one with a VFolder pointer, and plain nullptr arguments would be ambiguous between them.
    return LoadBag(xml, rootName, bag, options, nullptr, nullptr, VString("frommem"));
}

VError LoadBagFromXML(const VString& xml, const VString& rootName, VValueBag& bag, uint32 options,
                      const VString* entitiesPathPrefix, const VFilePath* entitiesFolder)
{
    return LoadBag(xml, rootName, bag, options, entitiesPathPrefix, entitiesFolder, VString("frommem"));
}

VError LoadBagFromXML(const VFilePath& file, const VString& rootName, VValueBag& bag, uint32 options)
{
    return LoadBagFromXML(file, rootName, bag, options, nullptr, nullptr);
}

VError LoadBagFromXML(const VFilePath& file, const VString& rootName, VValueBag& bag, uint32 options,
                      const VString* entitiesPathPrefix, const VFilePath* entitiesFolder)
{
    VString posix;
    file.GetPosixPath(posix);
    return LoadBag(file, rootName, bag, options, entitiesPathPrefix, entitiesFolder, posix);
}

VError LoadBagFromXML(const VString& xml, const VString& rootName, VValueBag& bag, uint32 options,
                      const VString* entitiesPathPrefix, const VFolder* entitiesFolder)
{
    // The path is a local that outlives the call, so its address can be passed on. A null folder
    // must become a null pointer here, not the address of an invalid path.
    const VFilePath folder = entitiesFolder != nullptr ? entitiesFolder->GetPath() : VFilePath();
    return LoadBagFromXML(xml, rootName, bag, options, entitiesPathPrefix,
                          entitiesFolder != nullptr ? &folder : nullptr);
}

VError LoadBagFromXML(const IFile* file, const VString& rootName, VValueBag& bag, uint32 options)
{
    return LoadBagFromXML(file, rootName, bag, options, nullptr, nullptr);
}

VError LoadBagFromXML(const IFile* file, const VString& rootName, VValueBag& bag, uint32 options,
                      const VString* entitiesPathPrefix, const VFolder* entitiesFolder)
{
    VString posix;
    // With a null file posix stays empty, and LoadBag turns the refused parse into the error.
    if (file != nullptr)
        file->GetPlatformPath(posix, FPS_POSIX);
    const VFilePath folder = entitiesFolder != nullptr ? entitiesFolder->GetPath() : VFilePath();
    return LoadBag(file, rootName, bag, options, entitiesPathPrefix, entitiesFolder != nullptr ? &folder : nullptr,
                   posix);
}

}  // namespace vemo
