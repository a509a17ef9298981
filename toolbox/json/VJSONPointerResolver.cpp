/*
 * Replaces "$ref" objects in a JSON value by what they designate, in the same document or in
 * another file. Resolve handles one reference: it splits the text at '#', loads the document
 * through the shared cache, walks the pointer token by token and can hand back a resolver for the
 * document reached. ResolveRecursively applies this to a whole value, then, round by round, to the
 * targets queued in fPending, each with the resolver of its own document. One Context carries the
 * visited sets, the stack of open references and the files through a run.
 */
#include "toolbox/json/VJSONPointerResolver.h"

#include <map>
#include <string>

#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileSystemNamespace.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/files/VURL.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONFileCache.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONPropertyIterator.h"

namespace vemo {

namespace {

constexpr VError kErrorNothingThere = MakeVError(kSIGNATURE_VEMO, 906);
constexpr VError kErrorBadPointer = MakeVError(kSIGNATURE_VEMO, 907);
constexpr VError kErrorCycle = MakeVError(kSIGNATURE_VEMO, 908);
constexpr VError kErrorRefused = MakeVError(kSIGNATURE_VEMO, 909);
constexpr VError kErrorNotContainer = MakeVError(kSIGNATURE_VEMO, 910);
constexpr VError kErrorFileNotJSON = MakeVError(kSIGNATURE_VEMO, 912);
constexpr VError kErrorNoFile = MakeVError(kSIGNATURE_VEMO, 913);

// Options of the files' parse: undefined on error, strict, ISO dates.
constexpr uint32 kFileParseOptions = 0x83;
// Named file systems: public ones only, parents searched.
constexpr uint32 kFileSystemLookup = kFileSystemPublicOnly | kFileSystemSearchParents;

bool IsRefusedScheme(const VString& path)
{
    for (const char* scheme : {"http:", "https:", "file:"}) {
        if (path.BeginsWith(VString(scheme), false))
            return true;
    }
    return false;
}

// The pieces between the '/' of a pointer that begins with one, empty ones
// kept.
std::vector<VString> SplitTokens(const VString& pointer)
{
    std::vector<VString> tokens;
    const UniChar* units = pointer.GetCPointer();
    const int32 length = pointer.GetLength();
    // Starts behind the leading '/', and i == length closes the last piece. "/a/b" gives "a" and
    // "b"; "/" alone gives one empty token, which designates the property with the empty name.
    int32 start = 1;
    for (int32 i = 1; i <= length; ++i) {
        if (i == length || units[i] == u'/') {
            tokens.emplace_back(units + start, i - start);
            start = i + 1;
        }
    }
    return tokens;
}

}  // namespace

const VString VJSONPointerResolver::sRefPropertyName("$ref");

VJSONPointerResolver::VJSONPointerResolver(const VJSONValue& document, VFolder* folder,
                                           VFileSystemNamespace* fileSystems, VJSONFileCache* cache)
    : fDocument(document), fFolder(folder), fFileSystems(fileSystems), fCache(cache)
{
    if (fFolder != nullptr)
        fFolder->Retain();
    if (fFileSystems != nullptr)
        fFileSystems->Retain();
    // From here on fCache is never null, which LoadDocument and the destructor rely on. A cache
    // made here is held by its creation reference, the one the destructor releases.
    if (fCache != nullptr)
        fCache->Retain();
    else
        fCache = new VJSONFileCache();
}

VJSONPointerResolver::~VJSONPointerResolver()
{
    if (fFolder != nullptr)
        fFolder->Release();
    if (fFileSystems != nullptr)
        fFileSystems->Release();
    fCache->Release();
    if (fErrors != nullptr)
        fErrors->Release();
}

void VJSONPointerResolver::_ThrowError(VError code, const VString* value1, const char* name1, const VString* value2,
                                       const char* name2)
{
    // Resolve sets fReportTo to the resolver at the start of the run, not to the direct parent, so
    // an error is handed on once at most.
    if (fReportTo) {
        fReportTo->_ThrowError(code, value1, name1, value2, name2);
        return;
    }
    if (fErrors == nullptr)
        fErrors = new VJSONArray();
    VRefPtr<VJSONObject> entry(new VJSONObject());
    entry->SetProperty(VString("code"), VJSONValue(static_cast<double>(ErrorNumber(code))));
    const uint32 signature = ErrorSignature(code);
    // The signature's four bytes, most significant first, with a closing 0 that makes them a C
    // string.
    const char component[5] = {static_cast<char>(signature >> 24), static_cast<char>(signature >> 16),
                               static_cast<char>(signature >> 8), static_cast<char>(signature), 0};
    entry->SetProperty(VString("component"), VJSONValue(VString(component)));
    VRefPtr<VErrorBase> error(new VErrorBase(code));
    // The values become parameters of the error before its description is asked for, so that the
    // message can include them.
    if (value1 != nullptr)
        error->SetString(VString("p1"), *value1);
    if (value2 != nullptr)
        error->SetString(VString("p2"), *value2);
    VString message;
    error->GetErrorDescription(message);
    entry->SetProperty(VString("message"), VJSONValue(message));
    if (value1 != nullptr && name1 != nullptr)
        entry->SetProperty(VString(name1), VJSONValue(*value1));
    if (value2 != nullptr && name2 != nullptr)
        entry->SetProperty(VString(name2), VJSONValue(*value2));
    fErrors->Push(VJSONValue(entry.Get()));
}

void VJSONPointerResolver::_ThrowURIError(VError code, const VString& reference)
{
    _ThrowError(code, &reference, "pointerURI", nullptr, nullptr);
}

bool VJSONPointerResolver::ResolveOnePointer(VJSONObject* reference, bool resolveNested, VJSONValue& out)
{
    StErrorContextInstaller silent(false, true);
    Context context;
    context.fPatch = false;
    context.fResolveNested = resolveNested;
    // `out` starts as the reference itself, so a false return leaves the object there untouched.
    out.SetObject(reference);
    return Resolve(context, out, nullptr, nullptr, nullptr);
}

// Returns true whenever `value` held a "$ref" text, even if its resolution failed; the value is
// then undefined and the resolver handed out is null. When nothing was replaced, outResolver stays
// this resolver, and outDescend tells the caller whether the children still have to be walked.
bool VJSONPointerResolver::Resolve(Context& context, VJSONValue& value, VRefPtr<VJSONPointerResolver>* outResolver,
                                   bool* outInCycle, bool* outDescend)
{
    if (outInCycle != nullptr)
        *outInCycle = false;
    if (outDescend != nullptr)
        *outDescend = false;
    if (outResolver != nullptr)
        outResolver->Set(this);
    VJSONObject* object = value.GetObject();
    if (object == nullptr) {
        if (outDescend != nullptr)
            *outDescend = value.IsArray();
        return false;
    }
    // Must come before the visited test: a reference still being resolved is in both sets, and the
    // insertion below would only report it as met earlier, hiding the cycle.
    for (const VJSONObject* open : context.fStack) {
        if (open == object) {
            if (outInCycle != nullptr)
                *outInCycle = true;
            return false;
        }
    }
    // An object met earlier in the run and still in the set is neither resolved nor descended
    // into, which ends the walk through objects that are shared or contain themselves.
    if (!context.fVisited.insert(object).second)
        return false;
    const VJSONValue reference = object->GetProperty(sRefPropertyName);
    if (!reference.IsString()) {
        if (outDescend != nullptr)
            *outDescend = true;
        return false;
    }
    VString text;
    reference.GetString(text);
    VRefPtr<VJSONObject> hold;
    hold.Set(object);  // `value` may drop it
    context.fStack.push_back(object);
    VJSONValue target;
    VJSONValue document;
    VRefPtr<VFolder> folder;
    const bool resolved = ResolvePointerURI(context, text, target, &document, &folder);
    if (!resolved)
        value.SetUndefined();
    else if (context.fPatch)
        PatchPointerValue(context, value, target);
    else
        value = target;
    context.fStack.pop_back();
    // A replaced reference leaves the set, so that the same object stored in a second place is
    // resolved there as well. `hold` keeps the object alive until here; otherwise its address
    // could already belong to another one.
    if (value.GetObject() != object)
        context.fVisited.erase(object);
    if (outResolver != nullptr) {
        if (resolved) {
            // The new resolver gets the document and folder the target came from, so that "#/x" or
            // a relative path inside the target is read there, while file systems and cache are
            // shared. Adopt takes over the creation reference.
            outResolver->Adopt(new VJSONPointerResolver(document, folder.Get(), fFileSystems, fCache));
            (*outResolver)->fReportTo.Set(fReportTo ? fReportTo.Get() : this);
        } else
            outResolver->Clear();
    }
    if (outDescend != nullptr)
        *outDescend = true;
    return true;
}

bool VJSONPointerResolver::ResolvePointerURI(Context& context, const VString& reference, VJSONValue& out,
                                             VJSONValue* outDocument, VRefPtr<VFolder>* outFolder)
{
    if (outDocument != nullptr)
        outDocument->SetUndefined();
    VString documentPath;
    VString pointer;
    // Positions count from 1. In "b.json#/x" the '#' is at 7: the path is the 6 units before it,
    // the pointer the 9 - 7 = 2 units from 8 on. "#/x" gives an empty path, meaning the resolver's
    // own document; without a '#' the pointer stays empty and designates the whole document.
    if (const int32 hash = reference.FindUniChar(u'#'); hash > 0) {
        documentPath = reference.GetSubString(1, hash - 1);
        pointer = reference.GetSubString(hash + 1, reference.GetLength() - hash);
    } else {
        documentPath = reference;
    }
    // Decoding follows the split, so an escaped '#' (%23) stays part of its piece instead of
    // dividing the text. The scheme test comes after decoding and trimming and thus sees the plain
    // form of the path.
    VURL::Decode(documentPath);
    VURL::Decode(pointer);
    documentPath.TrimUniChar(u' ');
    if (IsRefusedScheme(documentPath)) {
        _ThrowURIError(kErrorRefused, reference);
        return false;
    }
    VJSONValue document;
    if (!LoadDocument(context, reference, documentPath, document, outFolder))
        return false;
    // Walking the pointer can resolve another reference on the way and come through here again.
    // Restoring the outer text makes later errors name the reference they belong to.
    const VString previous = context.fCurrentReference;
    context.fCurrentReference = reference;
    const bool found = ResolvePointerString(context, document, pointer, out);
    context.fCurrentReference = previous;
    if (found && outDocument != nullptr)
        *outDocument = document;
    return found;
}

IFile* VJSONPointerResolver::_RetainDocumentFile(const VString& documentPath)
{
    if (fFileSystems != nullptr) {
        // The file must lie in one of the named file systems, as their
        // authorization decides: a path relative to the folder may not lead
        // out of them.
        VRefPtr<VFile> file(fFileSystems->RetainFile(documentPath, fFolder, kFileSystemLookup, false));
        if (!file)
            return nullptr;
        std::map<std::u16string, VRefPtr<VFileSystem>> fileSystems;
        fFileSystems->RetainMapOfFileSystems(fileSystems, kFileSystemLookup);
        for (const auto& entry : fileSystems) {
            // Forget passes the file's reference to the caller; on the other ways out `file`
            // releases it.
            if (entry.second->IsAuthorized(file->GetPath()))
                return file.Forget();
        }
        return nullptr;
    }
    // LoadDocument has dealt with the empty path before calling, so there is a first unit to look
    // at.
    if (documentPath.GetCPointer()[0] == u'/' || fFolder == nullptr)
        return nullptr;
    return fFolder->RetainRelativeFile(documentPath, FPS_POSIX);
}

bool VJSONPointerResolver::LoadDocument(Context& context, const VString& reference, const VString& documentPath,
                                        VJSONValue& out, VRefPtr<VFolder>* outFolder)
{
    if (outFolder != nullptr)
        outFolder->Clear();
    if (documentPath.IsEmpty()) {
        out = fDocument;
        if (outFolder != nullptr)
            outFolder->Set(fFolder);
        return true;
    }
    VRefPtr<IFile> file(_RetainDocumentFile(documentPath));
    if (!file) {
        _ThrowError(kErrorNoFile, &reference, "pointerURI", &documentPath, "referredPath");
        return false;
    }
    const VFilePath path = file->GetPath();
    const VString nativePath = path.GetPath();
    // Recorded before the cache and the disk are asked, so outFiles also lists files answered from
    // the cache and files that turn out not to exist. The native path as key keeps one entry per
    // file.
    context.fFiles.emplace(nativePath, file);
    VJSONValue cached = fCache->GetValue(path);
    if (!cached.IsUndefined()) {
        out = cached;
    } else {
        if (!file->Exists()) {
            _ThrowError(kErrorNoFile, &reference, "pointerURI", &nativePath, "referredPath");
            return false;
        }
        VJSONValue parsed;
        VError error = VE_OK;
        {
            // The parser's own errors stay in this inner context; the list gets the one entry made
            // below instead.
            StErrorContextInstaller silent(false, true);
            error = VJSONImporter::ParseFile(file.Get(), parsed, kFileParseOptions);
        }
        if (error != VE_OK) {
            _ThrowError(kErrorFileNotJSON, &reference, "pointerURI", &nativePath, "referredPath");
            return false;
        }
        // Only a successful parse is stored, so a file that failed is tried again at the next
        // reference to it.
        fCache->SetValue(path, parsed);
        out = parsed;
    }
    if (outFolder != nullptr)
        outFolder->Adopt(static_cast<VFolder*>(file->RetainParentFolder(true)));
    return true;
}

bool VJSONPointerResolver::ResolvePointerString(Context& context, const VJSONValue& document, const VString& pointer,
                                                VJSONValue& out)
{
    if (pointer.IsEmpty()) {
        out = document;
        return true;
    }
    if (pointer.GetCPointer()[0] != u'/') {
        _ThrowURIError(kErrorBadPointer, context.fCurrentReference);
        return false;
    }
    // Steps along a value of its own, so `out` is written only when every token was found.
    VJSONValue current = document;
    for (VString& token : SplitTokens(pointer)) {
        // The order matters: "~01" stands for "~1". Replacing "~0" first would turn it into "~1"
        // and then wrongly into "/".
        token.ExchangeRawString(VString("~1"), VString("/"));
        token.ExchangeRawString(VString("~0"), VString("~"));
        if (!ResolveOnePart(context, current, token))
            return false;
    }
    out = current;
    return true;
}

bool VJSONPointerResolver::ResolveOnePart(Context& context, VJSONValue& value, const VString& token)
{
    if (const VJSONArray* array = value.GetArray()) {
        const UniChar* units = token.GetCPointer();
        const int32 length = token.GetLength();
        // RFC 6901 lets "-" designate the place after the last element, where there is never a
        // value to read.
        if (length == 1 && units[0] == u'-') {
            _ThrowURIError(kErrorRefused, context.fCurrentReference);
            return false;
        }
        // "0" and "12" are indexes; an empty token and "01" are not.
        bool digits = length > 0 && !(length > 1 && units[0] == u'0');
        uint64 index = 0;
        for (int32 i = 0; digits && i < length; ++i) {
            // The bound leaves room for one more digit without overflow. Once index is UINT64_MAX
            // it fails the bound for each further digit and stays there, so a very long number
            // ends as "nothing there" and does not wrap round to a small index.
            if (units[i] < u'0' || units[i] > u'9')
                digits = false;
            else if (index <= (UINT64_MAX - 9) / 10)
                index = index * 10 + static_cast<uint64>(units[i] - u'0');
            else
                index = UINT64_MAX;  // past any end
        }
        if (!digits) {
            _ThrowURIError(kErrorBadPointer, context.fCurrentReference);
            return false;
        }
        VJSONValue element;
        // The comparison is made in 64 bits before the cast, so narrowing to size_t cannot turn a
        // large index into a valid one.
        if (index >= array->GetCount() || !array->GetAt(static_cast<size_t>(index), element) ||
            element.IsUndefined()) {
            _ThrowURIError(kErrorNothingThere, context.fCurrentReference);
            return false;
        }
        value = element;
        return true;
    }
    if (value.IsObject()) {
        // A reference in the middle of the path is replaced first and the token looked up in its
        // target: if "a" is {"$ref":"#/b"} and b is an object, "/a/c" gives the "c" of b. Meeting
        // a reference that is still open on fStack is a cycle.
        if (context.fResolveNested) {
            bool inCycle = false;
            Resolve(context, value, nullptr, &inCycle, nullptr);
            if (inCycle) {
                _ThrowURIError(kErrorCycle, context.fCurrentReference);
                return false;
            }
        }
        VJSONValue property = value.GetProperty(token);
        if (property.IsUndefined()) {
            _ThrowURIError(kErrorNothingThere, context.fCurrentReference);
            return false;
        }
        value = property;
        return true;
    }
    _ThrowURIError(kErrorNotContainer, context.fCurrentReference);
    return false;
}

void VJSONPointerResolver::PatchPointerValue(Context& /*context*/, VJSONValue& reference, const VJSONValue& target)
{
    const VJSONObject* targetObject = target.GetObject();
    const VJSONObject* referenceObject = reference.GetObject();
    // Properties can be merged between two objects only; any other target replaces the reference
    // whole.
    if (targetObject == nullptr || referenceObject == nullptr) {
        reference = target;
        return;
    }
    VJSONPropertyConstOrderedIterator first(referenceObject, 3);
    // With nothing but "$ref" there is nothing to merge, and the target itself is used instead of
    // a copy, so it stays shared with its document.
    if (referenceObject->GetOwnPropertyCount() == 1 && first.IsValid() &&
        first.GetName().EqualToStringRaw(sRefPropertyName)) {
        reference = target;
        return;
    }
    // Merges into a new object, so the target in its document is left alone. Target {"a":1,"b":2}
    // and reference {"$ref":"#/t","b":3} give {"a":1,"b":3}. A "$ref" of the target is copied
    // while the reference's own is skipped, which lets _FollowChain go on from the merged object.
    VRefPtr<VJSONObject> merged(new VJSONObject());
    for (VJSONPropertyConstOrderedIterator it(targetObject, 3); it.IsValid(); ++it)
        merged->SetProperty(it.GetName(), it.GetValueRef());
    for (VJSONPropertyConstOrderedIterator it(referenceObject, 3); it.IsValid(); ++it) {
        const VString name = it.GetName();
        if (!name.EqualToStringRaw(sRefPropertyName))
            merged->SetProperty(name, it.GetValueRef());
    }
    reference.SetObject(merged.Get());
}

// True means `value` was replaced and the caller has to store it in its container; changes further
// down are made in the shared containers themselves.
bool VJSONPointerResolver::_ResolveRecursively(Context& context, VJSONValue& value)
{
    VRefPtr<VJSONPointerResolver> resolver;
    bool descend = false;
    if (Resolve(context, value, &resolver, nullptr, &descend)) {
        _FollowChain(context, value, resolver);
        // The target is queued, not walked here, because the references inside it must be read by
        // the resolver of the document it came from.
        if (resolver && (value.IsObject() || value.IsArray()))
            context.fPending.emplace_back(resolver, value);
        return true;
    }
    if (!descend)
        return false;
    if (VJSONArray* array = value.GetArray()) {
        // Arrays have no place in the visited set of objects: a loop through
        // arrays alone is walked once.
        if (!context.fVisitedArrays.insert(array).second)
            return false;
        for (size_t i = 0; i < array->GetCount(); ++i) {
            VJSONValue element = array->GetAt(i);
            if (_ResolveRecursively(context, element))
                array->SetAt(i, element, false);
        }
    } else if (VJSONObject* object = value.GetObject()) {
        // The names are collected first because SetProperty below changes the object, which an
        // open iterator would still be walking.
        std::vector<VString> names;
        for (VJSONPropertyConstOrderedIterator it(object, 3); it.IsValid(); ++it)
            names.push_back(it.GetName());
        for (const VString& name : names) {
            VJSONValue property = object->GetOwnProperty(name);
            // A property whose reference failed is not written and keeps its reference object; an
            // array element, by contrast, is set to the undefined value.
            if (_ResolveRecursively(context, property) && !property.IsUndefined())
                object->SetProperty(name, property);
        }
    }
    return false;
}

namespace {

// What tells one document from another in a chain: its container.
const void* DocumentIdentity(const VJSONValue& document)
{
    // Pointers suffice because a document served again from the cache shares its container. A
    // document that is neither object nor array gives null.
    if (const VJSONObject* object = document.GetObject())
        return object;
    return document.GetArray();
}

}  // namespace

void VJSONPointerResolver::_FollowChain(Context& context, VJSONValue& value, VRefPtr<VJSONPointerResolver>& resolver)
{
    // The links taken: each reference text with the document it was read in.
    std::vector<std::pair<const void*, VString>> links;
    while (resolver) {
        VJSONObject* object = value.GetObject();
        const VJSONValue reference = object != nullptr ? object->GetProperty(sRefPropertyName) : VJSONValue();
        if (!reference.IsString())
            return;
        VString text;
        reference.GetString(text);
        const void* document = DocumentIdentity(resolver->fDocument);
        for (const auto& [seenDocument, seenText] : links) {
            // Text and document are compared together, as "#/x" means different things in two
            // files. With a: {"$ref":"#/b"} and b: {"$ref":"#/a"}, a chain entering at a takes
            // "#/b", then "#/a", and stops when "#/b" returns. Object addresses would not do,
            // since patching can make a new object at each link.
            if (seenDocument == document && seenText.EqualToStringRaw(text)) {
                _ThrowURIError(kErrorCycle, text);
                value.SetUndefined();
                resolver.Clear();
                return;
            }
        }
        links.emplace_back(document, text);
        // The link may have been examined by the walk already: it is
        // resolved here all the same.
        context.fVisited.erase(object);
        VRefPtr<VJSONPointerResolver> next;
        if (!resolver->Resolve(context, value, &next, nullptr, nullptr))
            return;
        // After a failed link `next` is null, which ends the loop with the value undefined.
        resolver = std::move(next);
    }
}

void VJSONPointerResolver::ResolveRecursively(VJSONValue& value, bool patch, std::vector<VRefPtr<IFile>>* outFiles)
{
    StErrorContextInstaller silent(false, true);
    Context context;
    context.fPatch = patch;
    context.fResolveNested = true;
    _ResolveRecursively(context, value);
    while (!context.fPending.empty()) {
        // Walking a target can queue further ones, so the batch is moved out first; appending to
        // the vector being iterated would invalidate the loop. The clear gives the moved-from
        // vector a known state.
        auto pending = std::move(context.fPending);
        context.fPending.clear();
        for (auto& [resolver, target] : pending) {
            const void* identity = target.GetObject() != nullptr ? static_cast<const void*>(target.GetObject())
                                                                 : static_cast<const void*>(target.GetArray());
            if (!context.fWalkedPending.insert(identity).second) {
                // Walked already; met again as a reference, it closes a loop.
                VString text;
                if (const VJSONObject* object = target.GetObject())
                    object->GetProperty(sRefPropertyName).GetString(text);
                if (!text.IsEmpty())
                    _ThrowURIError(kErrorCycle, text);
                continue;
            }
            resolver->_ResolveRecursively(context, target);
        }
    }
    if (outFiles != nullptr) {
        for (const auto& entry : context.fFiles)
            outFiles->push_back(entry.second);
    }
    // An error that was raised during the run but made no entry would otherwise go unnoticed; it
    // is added only when the list is still empty.
    if (const VError last = silent.GetLastError(); last != VE_OK && fErrors == nullptr)
        _ThrowError(last, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace vemo
