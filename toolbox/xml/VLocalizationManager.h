#pragma once
// The translated texts of one language: loads "xlf" (XLIFF 1.x) and
// "strings" files from a bundle's resources and language folders and
// answers lookups by key, by numeric codes and by group, and the texts of
// error messages. Registered as the localizer of error signatures through
// VErrorBase::RegisterLocalizer.
//
// Lookups take the lock; loading does not: the owner loads while no other
// thread uses the manager.
//
// A "strings" file without a byte-order mark is read as UTF-8 when its bytes
// are valid UTF-8, else as UTF-16 big-endian; its entries go into both the
// key table and the dot-strings table.

#include <map>
#include <memory>
#include <vector>

#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/values/VTime.h"
#include "toolbox/xml/ILocalizer.h"

namespace vemo {

class IFile;
class IFolder;
class VLocalizationXMLHandler;
class VValueBag;
class VXMLParser;

// The key of a numbered string: a group id and a unit id.
struct STRSharpCodes {
    int32 fID = 0;
    uint32 fIndex = 0;
    bool operator<(const STRSharpCodes& other) const
    {
        return fID != other.fID ? fID < other.fID : fIndex < other.fIndex;
    }
};

class VLocalizationManager : public VObject, public IRefCountable, public ILocalizer {
public:
    explicit VLocalizationManager(uint32 dialect);

    // ---- Loading -----------------------------------------------------------
    // The bundle's "Contents/Resources" folder; false for a missing bundle.
    bool LoadDefaultLocalizationFoldersForComponentOrPlugin(const IFolder* bundle);
    // The resources folder's own files (no language checking), then its
    // language folders; true when one of these was scanned.
    bool LoadDefaultLocalizationFolders(const IFolder* resources);
    // Every file directly in the folder. vemo 3 for null, vemo 600 missing.
    VError ScanAndLoadFolder(const IFolder* folder, bool avoidLanguageChecking);
    VError LoadFile(const IFile* file, bool avoidLanguageChecking);
    // 0 when the file was read (XLIFF or "strings"); vemo 3 null, vemo 600
    // missing, vemo 613 another kind of file, or the read's error.
    VError _LoadFile(const IFile* file, bool doNotRecord, bool avoidLanguageChecking);
    VError AnalyzeXLIFFFile(const IFile* file, bool avoidLanguageChecking);
    VError AnalyzeDotStringsFile(const IFile* file);
    void _AnalyseDotString(const VString& line);
    bool ClearLocalizations();
    // Whether a read XLIFF file changed or went, or a scanned folder went or
    // holds a new one.
    bool DoesNeedAnUpdate();
    bool UpdateIfNeeded();

    // ---- Lookups -----------------------------------------------------------
    bool LocalizeStringWithKey(const VString& key, VString& text) override;
    virtual bool LocalizeStringWithDotStringsKey(const VString& key, VString& text);
    bool LocalizeErrorMessage(VError code, VString& text) override;
    virtual uint32 GetLocalizationLanguage() const { return fDialect; }
    // Retained for the caller, or null.
    virtual const VValueBag* RetainGroupBag(const VString& resname);
    bool LocalizeStringWithSTRSharpCodes(const STRSharpCodes& codes, VString& text);
    // The texts of (id, 1), (id, 2)... up to the first missing one.
    bool LocalizeGroupOfStringsWithAStrSharpID(int32 id, std::vector<VString>& texts);
    // The group's texts in ascending unit id.
    bool GetOrderedStringsOfGroup(const VString& group, std::vector<VString>& texts);
    // Appends the bags of that restype.
    void RetainGroupBagsByRestype(const VString& restype, std::vector<VRefPtr<const VValueBag>>& bags);

    // ---- Inserts of the XLIFF readers --------------------------------------
    bool _InsertSTRSharpCodeAndString(const STRSharpCodes& codes, const VString& text, bool override);
    bool _InsertDotStringsKeyAndString(const VString& key, const VString& text, bool override);
    bool _InsertObjectURLAndString(const VString& key, const VString& text, bool override);
    bool _InsertIDAndStringInAGroup(uint32 id, const VString& text, const VString& group, bool override);
    void _InsertGroupBag(const VString& resname, const VString& restype, const VValueBag* bag);

    const std::vector<VFilePath>& GetLoadedSources() const { return fLoadedSources; }

protected:
    ~VLocalizationManager() override;

private:
    struct RawLess {
        bool operator()(const VString& a, const VString& b) const { return a.CompareToStringRaw(b) == CR_SMALLER; }
    };
    struct LooseLess {
        bool operator()(const VString& a, const VString& b) const { return a.CompareToString(b, false) == CR_SMALLER; }
    };
    struct PathLess {
        bool operator()(const VFilePath& a, const VFilePath& b) const
        {
            return a.GetPath().CompareToString(b.GetPath(), false) == CR_SMALLER;
        }
    };

    void _RecordSource(const VFilePath& path);

    VCriticalSection fLock;
    const uint32 fDialect;
    std::map<STRSharpCodes, VString> fSTRSharp;
    std::map<VString, VString, RawLess> fKeys;
    std::map<VString, std::map<uint32, VString>, RawLess> fGroups;
    std::map<VString, VString, RawLess> fDotStrings;
    std::unique_ptr<VXMLParser> fParser;
    VLocalizationXMLHandler* fHandler;
    std::vector<VFilePath> fLoadedSources;
    std::map<VFilePath, VTime, PathLess> fFileTimes;
    std::map<VString, VRefPtr<const VValueBag>, LooseLess> fBagsByResname;
    std::multimap<VString, VRefPtr<const VValueBag>, LooseLess> fBagsByRestype;
    std::vector<VRefPtr<IFolder>> fLocalizationFolders;
};

}  // namespace vemo
