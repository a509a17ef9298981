#pragma once
// Replaces JSON reference objects, objects whose "$ref" property holds a
// text '<document path>#<pointer>', by the value the reference designates.
// The pointer follows RFC 6901; the document path names another JSON file,
// read relative to the resolver's folder or through a named file-system
// namespace and kept in a shared VJSONFileCache; an empty document path
// means the resolver's own document.
//
// A chain of references that leads back to itself (across files too) ends
// with vemo 908 instead of being walked for ever. ResolveRecursively follows
// a reference whose target is itself a reference to the value at the end of
// the chain.
//
// Document paths: "http:", "https:" and "file:" are refused (vemo 909).
// With a namespace, a path is looked up through it ("/name/relative" on a
// named file system, else relative to the folder) and the file must lie in
// one of its file systems, as the file system's authorization decides
// (real paths, links followed); without one, a path relative to the
// folder is read and an absolute path makes no file.
//
// Failures never throw and never reach the caller's error context: each is
// one entry of the error list (GetErrors), an object with "code" (the error
// number), "component" (the four characters of the signature), "message"
// and, when the error carries them, "pointerURI" (the reference text) and
// "referredPath" (the file's native path, or the decoded document path when
// no file was made):
//   vemo 906 a token names nothing (an index past the end, a missing or
//            undefined property or element)
//   vemo 907 a pointer that is neither empty nor begins with '/'; an array
//            token that is empty, holds a non-digit or has a leading '0'
//   vemo 908 a reference met again while it is being resolved (a cycle)
//   vemo 909 a refused document path; the array token "-"
//   vemo 910 a token applied to a value that is neither object nor array
//   vemo 912 the referred file does not parse as JSON
//   vemo 913 no file for the document path, or the file does not exist

#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {

class IFile;
class VFileSystemNamespace;
class VFolder;
class VJSONArray;
class VJSONFileCache;
class VJSONObject;

class VJSONPointerResolver : public VObject, public IRefCountable {
public:
    // "$ref", compared code unit by code unit.
    static const VString sRefPropertyName;

    // The state of one resolution run.
    struct Context {
        std::set<const VJSONObject*> fVisited;
        std::set<const VJSONArray*> fVisitedArrays;  // walked by ResolveRecursively
        // Pending values already walked: a reference that leads back to one
        // through other references is a cycle.
        std::set<const void*> fWalkedPending;
        std::vector<const VJSONObject*> fStack;  // the references being resolved, innermost last
        std::vector<std::pair<VRefPtr<VJSONPointerResolver>, VJSONValue>> fPending;
        std::unordered_map<VString, VRefPtr<IFile>, hasher_VString, hasher_VString> fFiles;
        bool fPatch = false;
        bool fResolveNested = false;
        VString fCurrentReference;
    };

    // Copies the document and retains the others (each may be null); without
    // a cache a new one is made. One reference for the creator.
    VJSONPointerResolver(const VJSONValue& document, VFolder* folder, VFileSystemNamespace* fileSystems,
                         VJSONFileCache* cache);
    VJSONPointerResolver(const VJSONPointerResolver&) = delete;
    VJSONPointerResolver& operator=(const VJSONPointerResolver&) = delete;

    // Replaces one reference object: true when it held a "$ref" text, `out`
    // then being the target or, when the resolution failed, undefined; false
    // with `out` the object itself otherwise. With `resolveNested`,
    // references met while walking the pointer are resolved too.
    bool ResolveOnePointer(VJSONObject* reference, bool resolveNested, VJSONValue& out);
    // Replaces every reference in the value, across documents (objects and
    // arrays are shared, so the changes land in the whole value). With
    // `patch`, a reference object's other properties are merged over its
    // target. `outFiles`, when given, receives every file opened.
    void ResolveRecursively(VJSONValue& value, bool patch, std::vector<VRefPtr<IFile>>* outFiles);

    // The error entries so far (borrowed; null before the first). Those met
    // in the documents a run reaches are entries of the list of the
    // resolver the run was asked of.
    VJSONArray* GetErrors() const noexcept { return fErrors; }

    // The steps of a run.
    bool Resolve(Context& context, VJSONValue& value, VRefPtr<VJSONPointerResolver>* outResolver, bool* outInCycle,
                 bool* outDescend);
    bool ResolvePointerURI(Context& context, const VString& reference, VJSONValue& out, VJSONValue* outDocument,
                           VRefPtr<VFolder>* outFolder);
    bool LoadDocument(Context& context, const VString& reference, const VString& documentPath, VJSONValue& out,
                      VRefPtr<VFolder>* outFolder);
    bool ResolvePointerString(Context& context, const VJSONValue& document, const VString& pointer, VJSONValue& out);
    bool ResolveOnePart(Context& context, VJSONValue& value, const VString& token);
    void PatchPointerValue(Context& context, VJSONValue& reference, const VJSONValue& target);

protected:
    ~VJSONPointerResolver() override;

private:
    bool _ResolveRecursively(Context& context, VJSONValue& value);
    // After `value` was resolved by `resolver`: while it is a reference
    // again, resolves it with the resolver of the document it lies in. A
    // link met a second time closes a loop: vemo 908, and the value becomes
    // undefined.
    void _FollowChain(Context& context, VJSONValue& value, VRefPtr<VJSONPointerResolver>& resolver);
    // The file of a document path (null when none may be made), one
    // reference.
    IFile* _RetainDocumentFile(const VString& documentPath);
    void _ThrowError(VError code, const VString* value1, const char* name1, const VString* value2,
                     const char* name2);
    void _ThrowURIError(VError code, const VString& reference);

    VJSONValue fDocument;
    VFolder* fFolder;                     // one reference, or null
    VFileSystemNamespace* fFileSystems;   // one reference, or null
    VJSONFileCache* fCache;               // one reference
    VJSONArray* fErrors = nullptr;        // one reference, null until the first error
    // The resolver whose list takes this one's errors: the one that made
    // this resolver for a document it reached; null for the caller's own.
    VRefPtr<VJSONPointerResolver> fReportTo;
};

}  // namespace vemo
