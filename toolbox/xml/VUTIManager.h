#pragma once
// The process's registry of uniform type identifiers, filled from type
// declaration property lists ("UTExportedTypeDeclarations" and
// "UTImportedTypeDeclarations"). After a file is read the references between
// its types are resolved and each type is registered with the file-kind
// manager as a private kind, its description localized.
//
// A declared hierarchy that would loop (A conforms to B and B, directly or
// through others, to A) is refused at the link that closes the loop: that
// parent stays an unresolved placeholder and the load pushes vemo 3 with the
// two identifiers, so no conformance walk can go round for ever.
//
// Filled and queried from one task at a time; the singleton's creation is
// guarded.

#include <memory>
#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/xml/VUTI.h"

namespace vemo {

class VFile;
class VLocalizationManager;
class VUTIManagerXMLHandler;
class VXMLParser;

class VUTIManager : public VObject, public IRefCountable {
public:
    // The singleton, made on the first call; no reference for the caller.
    static VUTIManager* GetUTIManager();
    static bool Init() { return true; }
    static bool DeInit();
    static void Delete();

    // Not retained.
    void SetLocalizationManager(VLocalizationManager* manager) { fLocalizationManager = manager; }
    // False for a null or missing file, or when the declarations loop.
    bool LoadXMLFile(VFile* file);
    // Reads the declarations without resolving them; always false.
    bool AnalyzeXMLFile(const VFile* file);
    // Resolves placeholders; false when a loop was refused.
    bool ProcessExtractedUTIs();
    uint32 GetUTIsCount() const { return static_cast<uint32>(fTable.size()); }
    static bool UTTypeEqual(const VString& a, const VString& b) { return a.EqualToString(b, false); }
    // Takes a reference; false for an empty or known identifier.
    bool AddNewUTI(VUTI* uti);

    // Null for an empty class or tag; each type retained for the caller, who
    // owns the list.
    std::vector<VUTI*>* UTTypeCreateAllIdentifiersForTag(const VString& tagClass, const VString& tag,
                                                         const VString& conformingTo);
    // Retained for the caller, or null. A public type wins over private ones.
    VUTI* UTTypeCreatePreferredIdentifierForTag(const VString& tagClass, const VString& tag,
                                                const VString& conformingTo);
    bool UTTypeConformsTo(VFile* file, const VString& identifier);

    VUTI* GetUTI(const VString& identifier) const;

    static VUTIManager* fSingleton;

protected:
    VUTIManager();
    ~VUTIManager() override;

private:
    VUTIMap fTable;
    std::unique_ptr<VXMLParser> fParser;
    VUTIManagerXMLHandler* fHandler;
    VLocalizationManager* fLocalizationManager = nullptr;
};

}  // namespace vemo
