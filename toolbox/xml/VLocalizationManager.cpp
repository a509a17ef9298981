/*
 * Turns "xlf" and "strings" files into tables in memory and answers lookups from them. The folder
 * loads and LoadFile lead to _LoadFile, which picks the reader by extension: XLIFF text goes
 * through the shared parser and handler and comes back through the _Insert methods, while
 * "strings" text is split into lines and stored here. Loading also notes sources and modification
 * times, which DoesNeedAnUpdate compares with the disk so that UpdateIfNeeded can clear the tables
 * and read the sources again. The tables are used under fLock, but the parser, the handler and the
 * list of sources are not guarded while loading.
 */
#include "toolbox/xml/VLocalizationManager.h"

#include <algorithm>
#include <string>

#include "platform/FileQueries.h"
#include "toolbox/files/VConstPtrStream.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/VLocalizationXMLHandler.h"
#include "toolbox/xml/VXMLParser.h"

namespace vemo {

namespace {

constexpr VError VE_FILE_NOT_LOCALIZATION = MakeVError(kSIGNATURE_VEMO, 613);

// Holds the lock for the life of a local variable, so the early returns in the lookups unlock too.
// A copy would unlock the section a second time, hence the deleted copy operations.
class StLockSection {
public:
    explicit StLockSection(VCriticalSection& section) : fSection(section) { fSection.Lock(); }
    ~StLockSection() { fSection.Unlock(); }
    StLockSection(const StLockSection&) = delete;
    StLockSection& operator=(const StLockSection&) = delete;

private:
    VCriticalSection& fSection;
};

std::string PosixOf(const IFileSystemObject& item)
{
    VString posix;
    item.GetPlatformPath(posix, FPS_POSIX);
    return to_string(posix);
}

// The files directly in the folder, by name.
std::vector<VRefPtr<VFile>> FilesIn(const IFolder& folder)
{
    std::vector<VRefPtr<VFile>> files;
    std::vector<std::string> names;
    const std::string posix = PosixOf(folder);
    if (!platform::ListFilesInFolder(posix, names))
        return files;
    // The folder's path may come with or without a closing slash: "/a" and "/a/" both give the
    // prefix "/a/".
    const std::string prefix = posix.empty() || posix.back() != '/' ? posix + "/" : posix;
    for (const std::string& name : names) {
        const std::string path = prefix + name;
        files.emplace_back(new VFile(VString(path.data(), path.size(), VTC_UTF_8), FPS_POSIX));
    }
    return files;
}

// Positions count from 1 and end is inclusive. In a text of one blank and "ab", begin stops at 2
// and end at 3, so 2 characters are kept; in a text of three blanks begin runs to 4, end stays 3
// and the count is 0.
void TrimSpacesAndTabs(VString& text)
{
    int32 begin = 1;
    int32 end = text.GetLength();
    while (begin <= end && (text.GetUniChar(begin) == u' ' || text.GetUniChar(begin) == u'\t'))
        ++begin;
    while (end >= begin && (text.GetUniChar(end) == u' ' || text.GetUniChar(end) == u'\t'))
        --end;
    text.SubString(begin, end - begin + 1);
}

// A leading quote decides: with one, the first and then the last character go; without one, the
// text stays as it is. A text of a single quote is already empty after the first removal, hence
// the second test.
void StripQuotes(VString& text)
{
    if (text.GetLength() >= 1 && text.GetUniChar(1) == u'"') {
        text.Remove(1, 1);
        if (!text.IsEmpty())
            text.Remove(text.GetLength(), 1);
    }
}

}  // namespace

VLocalizationManager::VLocalizationManager(uint32 dialect)
    : fDialect(dialect), fParser(std::make_unique<VXMLParser>()), fHandler(nullptr)
{
    VXMLParser::Init();
    fHandler = new VLocalizationXMLHandler(this);
}

VLocalizationManager::~VLocalizationManager()
{
    fHandler->Release();
    VXMLParser::DeInit();
}

// ---------------------------------------------------------------------------
// Loading

bool VLocalizationManager::LoadDefaultLocalizationFoldersForComponentOrPlugin(const IFolder* bundle)
{
    if (bundle == nullptr || !bundle->Exists())
        return false;
    VRefPtr<IFolder> resources;
    resources.Adopt(bundle->RetainRelativeFolder(VString("Contents/Resources/"), FPS_POSIX, nullptr));
    return LoadDefaultLocalizationFolders(resources.Get());
}

bool VLocalizationManager::LoadDefaultLocalizationFolders(const IFolder* resources)
{
    if (resources == nullptr || !resources->Exists())
        return false;
    // The resources folder goes first. A "strings" entry replaces an earlier one with the same
    // key, so the language folders read below win over this one.
    ScanAndLoadFolder(resources, true);
    std::vector<VRefPtr<IFolder>> folders;
    if (!VIntlMgr::GetLocalizationFoldersWithDialect(fDialect, resources, folders))
        return false;
    fLocalizationFolders = std::move(folders);
    bool scanned = false;
    for (const VRefPtr<IFolder>& folder : fLocalizationFolders) {
        if (ScanAndLoadFolder(folder.Get(), false) == VE_OK)
            scanned = true;
    }
    return scanned;
}

VError VLocalizationManager::ScanAndLoadFolder(const IFolder* folder, bool avoidLanguageChecking)
{
    if (folder == nullptr)
        return VE_INVALID_PARAMETER;
    if (!folder->Exists())
        return VE_FILE_NOT_FOUND;
    // Errors of single files are dropped, so a folder that also holds other kinds of files still
    // counts as scanned. The files are not recorded one by one because the folder itself becomes
    // the source; with both in the list, UpdateIfNeeded would read them twice.
    for (const VRefPtr<VFile>& file : FilesIn(*folder))
        _LoadFile(file.Get(), true, avoidLanguageChecking);
    bool known = false;
    for (const VFilePath& source : fLoadedSources) {
        if (source.IsFolder()) {
            const VRefPtr<VFolder> other(new VFolder(source));
            if (folder->IsSameFolder(other.Get())) {
                known = true;
                break;
            }
        }
    }
    if (!known)
        fLoadedSources.push_back(folder->GetPath());
    return VE_OK;
}

VError VLocalizationManager::LoadFile(const IFile* file, bool avoidLanguageChecking)
{
    return _LoadFile(file, false, avoidLanguageChecking);
}

// Keeps a file in the list once. UpdateIfNeeded loads single files with recording on, so without
// this check each update would add them again.
void VLocalizationManager::_RecordSource(const VFilePath& path)
{
    for (const VFilePath& source : fLoadedSources) {
        if (source.IsFile() && source.GetPath().EqualToString(path.GetPath(), false))
            return;
    }
    fLoadedSources.push_back(path);
}

VError VLocalizationManager::_LoadFile(const IFile* file, bool doNotRecord, bool avoidLanguageChecking)
{
    if (file == nullptr)
        return VE_INVALID_PARAMETER;
    if (!file->Exists())
        return VE_FILE_NOT_FOUND;
    if (file->MatchExtension(VString("xlf"))) {
        const VError error = AnalyzeXLIFFFile(file, avoidLanguageChecking);
        if (error != VE_OK)
            return error;
        if (!doNotRecord)
            _RecordSource(file->GetPath());
        // The time is noted for files of scanned folders too, because DoesNeedAnUpdate compares it
        // with the disk and takes an "xlf" file without one as new. Failing to get it does not
        // fail the load.
        VTime modified;
        if (file->GetTimeAttributes(&modified, nullptr, nullptr) == VE_OK)
            fFileTimes[file->GetPath()] = modified;
        return VE_OK;
    }
    if (file->MatchExtension(VString("strings")))
        return AnalyzeDotStringsFile(file);
    return VE_FILE_NOT_LOCALIZATION;
}

VError VLocalizationManager::AnalyzeXLIFFFile(const IFile* file, bool avoidLanguageChecking)
{
    if (file == nullptr)
        return VE_INVALID_PARAMETER;
    // One handler serves all XLIFF files, so the flag is set for this file only and goes back to
    // false below, after a failed read too.
    fHandler->SetAvoidLanguageChecking(avoidLanguageChecking);
    // UTF-8 unless a byte-order mark says otherwise, line ends kept. The
    // content's own result decides: a file need not push its error.
    VMemoryBuffer<> content;
    const VError error = file->GetContent(content);
    if (error == VE_OK) {
        VString text;
        text.FromBlockWithOptionalBOM(content.GetDataPtr(), static_cast<size_t>(content.GetDataSize()), VTC_UTF_8);
        (void)fParser->Parse(text, fHandler, XML_ValidateNever);  // the strings read before a fault stay
    }
    fHandler->SetAvoidLanguageChecking(false);
    return error;
}

VError VLocalizationManager::AnalyzeDotStringsFile(const IFile* file)
{
    if (file == nullptr)
        return VE_INVALID_PARAMETER;
    if (!file->Exists())
        return VE_FILE_NOT_FOUND;
    VMemoryBuffer<> content;
    const VError error = file->GetContent(content);
    if (error != VE_OK)
        return error;
    VString text;
    VConstPtrStream stream(content.GetDataPtr(), static_cast<size_t>(content.GetDataSize()));
    if (stream.OpenReading() == VE_OK) {
        // A byte-order mark decides; unmarked bytes are UTF-8 when they are
        // valid UTF-8 without a NUL byte, else UTF-16 big-endian (little-
        // endian when the first characters say so). A NUL is valid UTF-8,
        // but no "strings" text holds one, while ASCII in UTF-16 is half NULs.
        const auto* bytes = static_cast<const uint8*>(content.GetDataPtr());
        const auto* end = bytes + content.GetDataSize();
        const bool holdsNul = std::find(bytes, end, uint8{0}) != end;
        stream.GuessCharSetFromLeadingBytes(VTC_UTF_16_BIGENDIAN, !holdsNul);
        stream.GetText(text);
        stream.CloseReading();
    }
    // Line ends become LF before the split. Otherwise a line of a CR LF file would keep its CR,
    // and _AnalyseDotString would cut that off instead of the semicolon.
    text.ConvertCarriageReturns(eCRM_LF);
    std::vector<VString> lines;
    text.GetSubStrings(u'\n', lines, false, false);
    for (const VString& line : lines)
        _AnalyseDotString(line);
    return VE_OK;
}

// Reads one entry and skips lines that do not fit. For "OK" = "Fine"; the last character, here the
// semicolon, goes first, the split at the equals sign gives two quoted parts with blanks around
// them, and trimming and unquoting leave OK and Fine.
void VLocalizationManager::_AnalyseDotString(const VString& line)
{
    if (line.IsEmpty())
        return;
    VString rest = line;
    rest.Remove(rest.GetLength(), 1);
    std::vector<VString> parts;
    rest.GetSubStrings(u'=', parts, false, false);
    if (parts.size() != 2)
        return;
    VString key = parts[0];
    VString text = parts[1];
    if (key.IsEmpty() || text.IsEmpty())
        return;
    // Blanks must go before the quotes, because StripQuotes looks at the first character only and
    // a leading blank would hide the quote from it.
    TrimSpacesAndTabs(key);
    TrimSpacesAndTabs(text);
    StripQuotes(key);
    StripQuotes(text);
    // Tested again because a part made of blanks or of bare quotes is not empty until now.
    if (key.IsEmpty() || text.IsEmpty())
        return;
    StLockSection lock(fLock);
    fKeys[key] = text;
    fDotStrings[key] = text;
}

// Empties the lookup tables but keeps fLoadedSources, from which UpdateIfNeeded reads again. Bags
// already handed out live on through the references their holders have.
bool VLocalizationManager::ClearLocalizations()
{
    StLockSection lock(fLock);
    fSTRSharp.clear();
    fKeys.clear();
    fGroups.clear();
    fDotStrings.clear();
    fBagsByResname.clear();
    fBagsByRestype.clear();
    return true;
}

bool VLocalizationManager::DoesNeedAnUpdate()
{
    StLockSection lock(fLock);
    bool changed = false;
    std::map<VFilePath, VTime, PathLess> times;
    for (const auto& [path, time] : fFileTimes) {
        const VRefPtr<VFile> file(new VFile(path));
        if (!file->Exists()) {
            changed = true;
            continue;
        }
        VTime modified;
        if (file->GetTimeAttributes(&modified, nullptr, nullptr) != VE_OK)
            continue;
        times[path] = modified;
        if (modified != time)
            changed = true;
    }
    // The fresh times replace the stored ones even when a change was found, so the next call does
    // not report the same new date again. A caller that gets true from here has to reload on that
    // answer.
    fFileTimes = times;
    for (const VFilePath& source : fLoadedSources) {
        if (changed)
            break;
        if (!source.IsFolder())
            continue;
        const VRefPtr<VFolder> folder(new VFolder(source));
        if (!folder->Exists()) {
            changed = true;
            break;
        }
        for (const VRefPtr<VFile>& file : FilesIn(*folder)) {
            // A file in a scanned folder that has no stored time is taken as not read yet.
            if (file->MatchExtension(VString("xlf")) && fFileTimes.find(file->GetPath()) == fFileTimes.end()) {
                changed = true;
                break;
            }
        }
    }
    return changed;
}

bool VLocalizationManager::UpdateIfNeeded()
{
    if (!DoesNeedAnUpdate())
        return false;
    ClearLocalizations();
    // The loop runs over a copy, because ScanAndLoadFolder and _LoadFile can append to
    // fLoadedSources, which would invalidate the iterators of a loop over the member itself.
    const std::vector<VFilePath> sources = fLoadedSources;
    for (const VFilePath& source : sources) {
        if (!source.IsValid() || source.IsEmpty())
            continue;
        if (source.IsFolder()) {
            const VRefPtr<VFolder> folder(new VFolder(source));
            if (folder->Exists())
                ScanAndLoadFolder(folder.Get(), false);
        } else if (source.IsFile()) {
            const VRefPtr<VFile> file(new VFile(source));
            if (file->Exists())
                _LoadFile(file.Get(), false, false);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Lookups

bool VLocalizationManager::LocalizeStringWithKey(const VString& key, VString& text)
{
    StLockSection lock(fLock);
    const auto found = fKeys.find(key);
    if (found == fKeys.end())
        return false;
    text = found->second;
    return true;
}

bool VLocalizationManager::LocalizeStringWithDotStringsKey(const VString& key, VString& text)
{
    StLockSection lock(fLock);
    const auto found = fDotStrings.find(key);
    if (found == fDotStrings.end())
        return false;
    text = found->second;
    return true;
}

bool VLocalizationManager::LocalizeStringWithSTRSharpCodes(const STRSharpCodes& codes, VString& text)
{
    StLockSection lock(fLock);
    const auto found = fSTRSharp.find(codes);
    if (found == fSTRSharp.end())
        return false;
    text = found->second;
    return true;
}

bool VLocalizationManager::LocalizeGroupOfStringsWithAStrSharpID(int32 id, std::vector<VString>& texts)
{
    StLockSection lock(fLock);
    texts.clear();
    // Numbers start at 1 and the first gap ends the search: with (200, 1), (200, 2) and (200, 4)
    // stored, id 200 gives two texts.
    for (uint32 index = 1;; ++index) {
        const auto found = fSTRSharp.find(STRSharpCodes{id, index});
        if (found == fSTRSharp.end())
            break;
        texts.push_back(found->second);
    }
    return !texts.empty();
}

bool VLocalizationManager::GetOrderedStringsOfGroup(const VString& group, std::vector<VString>& texts)
{
    StLockSection lock(fLock);
    texts.clear();
    const auto found = fGroups.find(group);
    if (found == fGroups.end() || found->second.empty())
        return false;
    for (const auto& [id, text] : found->second)
        texts.push_back(text);
    return true;
}

bool VLocalizationManager::LocalizeErrorMessage(VError code, VString& text)
{
    VString key;
    GetErrorMessageKey(code, key);
    return LocalizeStringWithKey(key, text);
}

const VValueBag* VLocalizationManager::RetainGroupBag(const VString& resname)
{
    StLockSection lock(fLock);
    const auto found = fBagsByResname.find(resname);
    if (found == fBagsByResname.end())
        return nullptr;
    // Retained while the lock is still held; otherwise ClearLocalizations on another thread could
    // drop the last reference between the find and this line.
    found->second->Retain();
    return found->second.Get();
}

void VLocalizationManager::RetainGroupBagsByRestype(const VString& restype, std::vector<VRefPtr<const VValueBag>>& bags)
{
    StLockSection lock(fLock);
    const auto [begin, end] = fBagsByRestype.equal_range(restype);
    // Adds to what the caller's vector already holds, unlike the text group lookups, which clear
    // theirs first.
    for (auto entry = begin; entry != end; ++entry)
        bags.push_back(entry->second);
}

// ---------------------------------------------------------------------------
// Inserts

bool VLocalizationManager::_InsertSTRSharpCodeAndString(const STRSharpCodes& codes, const VString& text, bool override)
{
    StLockSection lock(fLock);
    // An entry that is already there survives emplace, so the first text stays without override
    // and the last one wins with it. The result is true either way and does not tell whether this
    // text was stored.
    const auto [entry, inserted] = fSTRSharp.emplace(codes, text);
    if (!inserted && override)
        entry->second = text;
    return true;
}

bool VLocalizationManager::_InsertDotStringsKeyAndString(const VString& key, const VString& text, bool override)
{
    StLockSection lock(fLock);
    const auto [entry, inserted] = fKeys.emplace(key, text);
    if (!inserted && override)
        entry->second = text;
    return true;
}

bool VLocalizationManager::_InsertObjectURLAndString(const VString& key, const VString& text, bool override)
{
    return _InsertDotStringsKeyAndString(key, text, override);
}

bool VLocalizationManager::_InsertIDAndStringInAGroup(uint32 id, const VString& text, const VString& group,
                                                      bool /*override*/)
{
    StLockSection lock(fLock);
    // Assignment, whatever the override flag: a second unit with the same id in the same group
    // replaces the first one's text.
    fGroups[group][id] = text;
    return true;
}

void VLocalizationManager::_InsertGroupBag(const VString& resname, const VString& restype, const VValueBag* bag)
{
    if (bag == nullptr)
        return;
    StLockSection lock(fLock);
    VRefPtr<const VValueBag> held;
    held.Set(bag);
    // If two groups share a resname, the first one's bag stays the answer by name, while the
    // multimap below keeps both under their restypes.
    if (!resname.IsEmpty())
        fBagsByResname.emplace(resname, held);
    fBagsByRestype.emplace(restype, held);
}

}  // namespace vemo
