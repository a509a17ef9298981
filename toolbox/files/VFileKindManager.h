#pragma once
// The process's registry of file kinds, by identifier (case and diacritics
// ignored): the private kinds the application registers, and the public
// kinds made on demand from the system's type registry.

#include <map>
#include <vector>

#include "toolbox/files/VFileKind.h"
#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VFileKindManager : public VObject, public IRefCountable {
public:
    static bool Init();
    static void DeInit();
    // Null before Init and after DeInit.
    static VFileKindManager* sManager;

    VFileKindManager();

    // One reference for the caller, or null when neither the registry nor
    // the system knows the identifier.
    VFileKind* RetainFileKind(const VString& id);
    // Stores a private kind, replacing one under an equal identifier.
    void RegisterPrivateFileKind(const VString& id, const std::vector<VString>& osKinds, const VString& description,
                                 const std::vector<VString>& extensions, const std::vector<VString>& parentIDs);
    void RegisterPrivateFileKind(const VString& id, const VString& description, const std::vector<VString>& extensions,
                                 const std::vector<VString>& parentIDs);
    // Texts 0 "All" and 1 "All readable documents".
    void RegisterLocalizedString(long index, const VString& text);
    void GetLocalizedString(long index, VString& out) const;
    VFileKind* RetainFirstFileKindMatchingWithExtension(const VString& extension);
    VFileKind* RetainFirstFileKindMatchingWithOsKind(const VString& osKind);

private:
    struct Less {
        bool operator()(const VString& a, const VString& b) const;
    };
    std::map<VString, VRefPtr<VFileKind>, Less> fKinds;
    VString fTexts[2];
};

}  // namespace vemo
