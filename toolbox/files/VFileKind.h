#pragma once
// A kind of document: a type identifier (on Linux the MIME type of the
// shared MIME database, "text/plain"), the filename extensions and OS type
// codes of its files, a description and the identifiers it conforms to.
// Kinds are immutable and reference-counted; the registry keeps them.

#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VFileKind : public VObject, public IRefCountable {
public:
    VFileKind(const VString& id, const std::vector<VString>& osKinds, const VString& description,
              const std::vector<VString>& extensions, const std::vector<VString>& parentIDs, bool isPublic);
    // A new kind with one reference.
    static VFileKind* Create(const VString& id, const std::vector<VString>& osKinds, const VString& description,
                             const std::vector<VString>& extensions, const std::vector<VString>& parentIDs,
                             bool isPublic);

    const VString& GetID() const { return fID; }
    const VString& GetDescription() const { return fDescription; }
    bool IsPublic() const { return fIsPublic; }
    const std::vector<VString>& GetExtensions() const { return fExtensions; }
    const std::vector<VString>& GetOsKinds() const { return fOsKinds; }
    // Case and diacritics ignored.
    bool MatchExtension(const VString& extension) const;
    // Exact.
    bool MatchOsKind(const VString& osKind) const;
    // The first one and true; cleared and false without one.
    bool GetPreferredExtension(VString& out) const;
    bool GetPreferredOsKind(VString& out) const;
    bool GetParentIDs(std::vector<VString>& out) const;
    // The system registry's answer for the two identifiers; the stored
    // parents take no part.
    bool ConformsTo(const VFileKind& other) const;
    bool ConformsTo(const VString& id) const;

private:
    VString fDescription;
    VString fID;
    std::vector<VString> fOsKinds;
    std::vector<VString> fExtensions;
    std::vector<VString> fParentIDs;
    bool fIsPublic;
};

}  // namespace vemo
