#pragma once
// One uniform type identifier: a named file type with its extensions, Mac
// file types and MIME types, the types it conforms to (parents) and the types
// that conform to it (children). A parent may be a temporary placeholder that
// names a type not resolved yet; every conformance walk skips placeholders.
// Identifiers, tags and map keys compare ignoring case and diacritics.

#include <map>
#include <vector>

#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VUTI;

// Orders identifiers ignoring case and diacritics.
struct VUTIIdentifierLess {
    bool operator()(const VString& a, const VString& b) const { return a.CompareToString(b, false) == CR_SMALLER; }
};

// Each entry holds one reference.
using VUTIMap = std::map<VString, VUTI*, VUTIIdentifierLess>;

class VUTI : public VObject, public IRefCountable {
public:
    VUTI() = default;

    const VString& GetIdentifier() const { return fIdentifier; }
    void SetIdentifier(const VString& identifier) { fIdentifier = identifier; }
    bool IsTemporary() const { return fTemporary; }
    void SetTemporary(bool temporary) { fTemporary = temporary; }
    const VString& GetDescription() const { return fDescription; }
    void SetDescription(const VString& description) { fDescription = description; }
    const VString& GetReference() const { return fReference; }
    void SetReference(const VString& reference) { fReference = reference; }
    const VFilePath& GetImagePath() const { return fImagePath; }
    void SetImagePath(const VFilePath& path) { fImagePath = path; }
    bool IsDynamic() const { return fDynamic; }
    void SetDynamic(bool dynamic) { fDynamic = dynamic; }

    std::vector<VString> GetExtensionsVector() const { return fExtensions; }
    std::vector<VString> GetOSTypesVector() const { return fOSTypes; }
    std::vector<VString> GetMIMETypesVector() const { return fMIMETypes; }
    void SetExtensionsVector(const std::vector<VString>& tags) { fExtensions = tags; }
    void SetOSTypesVector(const std::vector<VString>& tags) { fOSTypes = tags; }
    void SetMIMETypesVector(const std::vector<VString>& tags) { fMIMETypes = tags; }
    // Appended unless an equal one is listed.
    void AddExtension(const VString& tag) { _AddTag(fExtensions, tag); }
    void AddOSType(const VString& tag) { _AddTag(fOSTypes, tag); }
    void AddMIMEType(const VString& tag) { _AddTag(fMIMETypes, tag); }
    // Appends the own extensions, then those of the real parents, depth
    // first, each only once.
    void GetAllExtensionsVector(std::vector<VString>& out) const;

    // This type (retained) when it has the tag itself, else the first real
    // parent's answer, depth first; null otherwise.
    VUTI* GetHighestParentThatConformsToExtension(const VString& tag);
    VUTI* GetHighestParentThatConformsToOSType(const VString& tag);
    VUTI* GetHighestParentThatConformsToMIMEType(const VString& tag);
    bool ConformsToExtension(const VString& tag);
    bool ConformsToOSType(const VString& tag);
    bool ConformsToMIMEType(const VString& tag);
    bool ConformsToIdentifier(const VString& identifier) const;

    // Copies (each entry retained for the copy's holder to release).
    VUTIMap GetParentUTIsMap() const;
    void SetParentUTIsMap(const VUTIMap& map);
    VUTIMap GetChildrenUTIsMap() const;
    void SetChildrenUTIsMap(const VUTIMap& map);
    const VUTIMap& GetParents() const { return fParents; }
    const VUTIMap& GetChildren() const { return fChildren; }
    // Inserted (and retained) unless its identifier is listed already.
    void AddParentUTI(VUTI* uti) { _Add(fParents, uti); }
    void AddChildUTI(VUTI* uti) { _Add(fChildren, uti); }
    bool IsParent(const VUTI* uti) const;
    bool CouldBeAParent(const VUTI* uti) const;
    bool IsChild(const VUTI* uti) const;
    bool CouldBeAChild(const VUTI* uti) const;
    bool IsChildOrChildOfAParent(const VUTI* uti) const;
    // Drops the entry of that identifier from both maps where it is a
    // placeholder.
    void RemoveTemporaryUTI(const VString& identifier);
    bool IsPublic() const { return fIdentifier.BeginsWith(VString("public"), false); }
    // Empties both maps, releasing their types.
    void _Detach();

    static void ReleaseMap(VUTIMap& map);

protected:
    ~VUTI() override;

private:
    enum class TagClass { kExtension, kOSType, kMIMEType };
    static void _AddTag(std::vector<VString>& tags, const VString& tag);
    static void _Add(VUTIMap& map, VUTI* uti);
    VUTI* _HighestParentFor(TagClass tagClass, const VString& tag);

    bool fTemporary = false;
    VString fIdentifier;
    VString fDescription;
    VString fReference;
    VFilePath fImagePath;
    bool fDynamic = false;
    std::vector<VString> fOSTypes;
    std::vector<VString> fExtensions;
    std::vector<VString> fMIMETypes;
    VUTIMap fParents;
    VUTIMap fChildren;
};

}  // namespace vemo
