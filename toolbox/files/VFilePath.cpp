/*
 * Holds a path as text with ':' between the names, the volume first, where a trailing ':' marks a
 * folder: "Disk:a:" is a folder and "Disk:a" a file. POSIX text is converted on the way in and
 * again on the way out. The two From methods remove parent steps and set fValid, and most later
 * questions and edits depend on that flag. Edits work on the text alone and never touch the disk.
 * An invalid path may still hold text, so fValid, not emptiness, tells whether it can be used.
 */
#include "toolbox/files/VFilePath.h"

#include <string>
#include <vector>

#include "toolbox/files/VFolder.h"
#include "toolbox/files/VURL.h"
#include "toolbox/foundation/VCollator.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {

namespace {

constexpr UniChar kColon = u':';
constexpr UniChar kSlash = u'/';
constexpr UniChar kDot = u'.';

UniChar LastUnit(const VString& text)
{
    return text.IsEmpty() ? 0 : text.GetCPointer()[text.GetLength() - 1];
}

bool EndsWithColon(const VString& text)
{
    return LastUnit(text) == kColon;
}

bool HoldsColon(const VString& text)
{
    return text.FindUniChar(kColon) != 0;
}

// 0-based index of the last `unit` in text[0, end), or -1.
int32 LastIndexOf(const VString& text, UniChar unit, int32 end)
{
    const UniChar* units = text.GetCPointer();
    // `end` is exclusive, which lets callers skip a trailing ':' by passing a smaller bound.
    for (int32 i = end - 1; i >= 0; --i) {
        if (units[i] == unit)
            return i;
    }
    return -1;
}

// The last name's bounds [begin, end) in the text: a trailing ':' is left out
// when `folder`.
void LastNameBounds(const VString& text, bool folder, int32& begin, int32& end)
{
    // For the folder "Disk:a:b:" the end moves from 9 to 8, the last ':' before it is at 6, and
    // the name is [7, 8), "b". A text without ':' gives -1 + 1 = 0, so the whole text is the name.
    end = text.GetLength();
    if (folder && end > 0 && text.GetCPointer()[end - 1] == kColon)
        --end;
    begin = LastIndexOf(text, kColon, end) + 1;
}

// Position of the '.' that starts the extension of text[begin, end), or -1.
int32 ExtensionDot(const VString& text, int32 begin, int32 end)
{
    // The search runs back past the name, so a dot found in an earlier name must be refused: in
    // "Disk:v1.2:readme" it lies before `begin`. A dot that opens the name does count, so
    // ".profile" has the extension "profile".
    const int32 dot = LastIndexOf(text, kDot, end);
    return dot >= begin ? dot : -1;
}

VString Slice(const VString& text, int32 begin, int32 end)
{
    return end > begin ? VString(text.GetCPointer() + begin, end - begin) : VString();
}

// Replaces or removes the extension of the name text[begin, end) in place.
void SetNameExtension(VString& text, int32 begin, int32 end, const VString& extension)
{
    const int32 dot = ExtensionDot(text, begin, end);
    // For a folder this is the closing ':', which has to follow the new extension. "Disk:a.old:"
    // with "new" becomes "Disk:a" + ".new" + ":".
    VString tail = Slice(text, end, text.GetLength());
    VString head;
    if (dot < 0) {
        head = Slice(text, 0, end);
        if (!extension.IsEmpty()) {
            head.AppendUniChar(kDot);
            head.AppendString(extension);
        }
    } else {
        head = Slice(text, 0, dot);
        if (!extension.IsEmpty()) {
            head.AppendUniChar(kDot);
            head.AppendString(extension);
        }
    }
    head.AppendString(tail);
    text = head;
}

void PushInvalidName()
{
    _ThrowError(VE_INVALID_FILE_NAME);
}

}  // namespace

VFilePath::VFilePath(const VString& fullPath, FilePathStyle style, bool unused)
{
    FromFullPath(fullPath, style, unused);
}

VFilePath::VFilePath(const VFilePath& base, const VString& relativePath, FilePathStyle style, bool refuseAbsolute)
{
    FromRelativePath(base, relativePath, style, refuseAbsolute);
}

void VFilePath::FromFullPath(const VString& fullPath, FilePathStyle style, bool /*unused*/)
{
    VString stored = fullPath;
    if (style == FPS_POSIX)
        VURL::POSIX_to_HFS(stored, false);
    // The checks look at the text as it was given, since the conversion has already replaced the
    // leading '/' that a POSIX path must have.
    const bool given = ValidFullPath(fullPath, style) && !BadChar(fullPath);
    const bool resolved = _ResolveRelative(stored);
    // The text is kept even when a check failed, so an error can still show it. Only fValid tells
    // that it must not be used.
    fPath = stored;
    fValid = given && resolved && !fPath.IsEmpty();
}

void VFilePath::FromRelativePath(const VFilePath& base, const VString& relativePath, FilePathStyle style,
                                 bool refuseAbsolute)
{
    // Only POSIX text can be absolute here. Unless refused, such a text replaces the base
    // altogether; when refused, it is still joined to the base, but the result is marked invalid.
    const bool absolute = style == FPS_POSIX && relativePath.GetLength() > 0 && relativePath.GetCPointer()[0] == kSlash;
    if (absolute && !refuseAbsolute) {
        FromFullPath(relativePath, FPS_POSIX);
        return;
    }
    VString relative = relativePath;
    if (style == FPS_POSIX)
        VURL::POSIX_to_HFS(relative, true);
    // The base may be this very path: read it before writing.
    const bool baseOK = base.IsFolder();
    // A folder's text ends with ':', so the two can be joined directly. "Disk:a:" and ":c" give
    // "Disk:a::c", which the next step resolves to "Disk:c".
    VString stored = base.fPath;
    stored.AppendString(relative);
    const bool resolved = _ResolveRelative(stored);
    fPath = stored;
    fValid = baseOK && !absolute && !BadChar(relativePath) && resolved && !fPath.IsEmpty();
}

void VFilePath::FromRelativePath(const VFolder& base, const VString& relativePath, FilePathStyle style,
                                 bool refuseAbsolute)
{
    FromRelativePath(base.GetPath(), relativePath, style, refuseAbsolute);
}

void VFilePath::Clear()
{
    fPath.Clear();
    fValid = false;
}

VString VFilePath::GetPath(FilePathStyle style) const
{
    // The native form is returned even for an invalid path, while the POSIX form is then empty.
    if (style == FPS_NATIVE)
        return fPath;
    VString posix;
    GetPosixPath(posix);
    return posix;
}

void VFilePath::GetPosixPath(VString& out) const
{
    out.Clear();
    if (!fValid)
        return;
    out = fPath;
    VURL::HFS_to_POSIX(out, false);
}

// Gives the part of this path that follows the base folder, or false with `out` untouched when the
// path is not inside it. The callers count on false to put their own fallback there.
bool VFilePath::_GetRelativePath(const VFilePath& base, VString& out) const
{
    if (!base.IsFolder())
        return false;
    // The folder itself is relative to itself by an empty text, and that counts as success.
    if (base.fPath.GetLength() == fPath.GetLength() && base.fPath.EqualToString(fPath, false)) {
        out.Clear();
        return true;
    }
    int32 matched = 0;
    // Names are compared without case or diacritics, so the matched stretch may differ in length
    // from the base. The cut therefore uses the `matched` length that the collator reports.
    const int32 found = VTask::GetCurrentIntlManager()->GetCollator()->FindString(
        fPath.GetCPointer(), fPath.GetLength(), base.fPath.GetCPointer(), base.fPath.GetLength(), false, &matched);
    // Only a match at position 1, the start, counts. As the base ends with ':', it also ends at a
    // name border: "Disk:ab" is not inside "Disk:a:".
    if (found != 1)
        return false;
    out = Slice(fPath, matched, fPath.GetLength());
    return true;
}

bool VFilePath::GetRelativePath(const VFilePath& base, VString& out) const
{
    if (_GetRelativePath(base, out))
        return true;
    // On failure the caller gets the full path, so the result must be checked before the text is
    // used as a relative one.
    out = fPath;
    return false;
}

bool VFilePath::GetRelativePosixPath(const VFilePath& base, VString& out) const
{
    if (_GetRelativePath(base, out)) {
        VURL::HFS_to_POSIX(out, true);
        return true;
    }
    // The fallback is the full POSIX path, or an empty text when this path is invalid.
    GetPosixPath(out);
    return false;
}

CharSet VFilePath::DebugDump(char* buffer, int& size) const
{
    return fPath.DebugDump(buffer, size);
}

bool VFilePath::IsFolder() const
{
    return fValid && EndsWithColon(fPath);
}

bool VFilePath::IsFile() const
{
    return fValid && !fPath.IsEmpty() && !EndsWithColon(fPath);
}

bool VFilePath::HasParent() const
{
    // The last unit is left out of the search, so the closing ':' of "Disk:" does not count and a
    // volume has no parent, while "Disk:a" has one.
    return fValid && fPath.GetLength() >= 2 && LastIndexOf(fPath, kColon, fPath.GetLength() - 1) >= 0;
}

bool VFilePath::IsChildOf(const VFilePath& folder) const
{
    // A descendant at any depth counts, since only the beginning is compared. The folder itself
    // also begins with its own text and has to be excluded.
    return fValid && folder.IsFolder() && fPath.BeginsWith(folder.fPath, false) &&
           !fPath.EqualToString(folder.fPath, false);
}

bool VFilePath::IsChildOfRawPath(const VFilePath& folder) const
{
    // The beginning must match exactly here, but the folder itself is still recognised without
    // regard to case or diacritics.
    return fValid && folder.IsFolder() && fPath.BeginsWithRawString(folder.fPath) &&
           !fPath.EqualToString(folder.fPath, false);
}

bool VFilePath::IsSameOrChildOf(const VFilePath& folder) const
{
    return fValid && folder.IsFolder() && fPath.BeginsWith(folder.fPath, false);
}

// Cuts the text after the last ':' that is not its final unit: "Disk:a:b" and "Disk:a:c:" both
// give "Disk:a:". A volume, or a bare name, is left empty and gives false.
bool VFilePath::_GetParent(VString& text)
{
    const int32 colon = text.GetLength() < 2 ? -1 : LastIndexOf(text, kColon, text.GetLength() - 1);
    if (colon < 0)
        text.Clear();
    else
        text.Truncate(colon + 1);
    return !text.IsEmpty();
}

// Unlike _GetParent, a folder is its own answer: "Disk:a:" stays, and "Disk:a:b" becomes
// "Disk:a:". A bare name is left empty and gives false.
bool VFilePath::_GetFolder(VString& text)
{
    if (EndsWithColon(text))
        return true;
    const int32 colon = LastIndexOf(text, kColon, text.GetLength());
    if (colon < 0)
        text.Clear();
    else
        text.Truncate(colon + 1);
    return !text.IsEmpty();
}

VFilePath& VFilePath::ToParent()
{
    // Going up from a volume leaves the path empty and invalid, and further calls then do nothing.
    if (fValid)
        fValid = _GetParent(fPath);
    return *this;
}

bool VFilePath::GetParent(VFilePath& out) const
{
    out = *this;
    if (!fValid) {
        out.Clear();
        return false;
    }
    out.ToParent();
    return out.fValid;
}

VFilePath& VFilePath::ToFolder()
{
    if (fValid)
        fValid = _GetFolder(fPath);
    return *this;
}

bool VFilePath::GetFolder(VFilePath& out) const
{
    out = *this;
    if (!fValid) {
        out.Clear();
        return false;
    }
    out.ToFolder();
    return out.fValid;
}

VFilePath& VFilePath::ToSubFolder(const VString& name)
{
    // Only a valid folder can take a name behind it. Other paths are returned unchanged and
    // without an error, so a chain of calls must be checked at its end.
    if (IsFolder()) {
        fPath.AppendString(name);
        fPath.AppendUniChar(kColon);
    }
    return *this;
}

VFilePath& VFilePath::ToSubFile(const VString& name)
{
    if (IsFolder())
        fPath.AppendString(name);
    return *this;
}

int32 VFilePath::GetDepth() const
{
    if (!fValid)
        return 0;
    int32 depth = 0;
    VString text = fPath;
    // Each _GetParent drops at least one unit, so the loop ends. "Disk:a:b" passes through
    // "Disk:a:" and "Disk:" to the empty text, which makes a depth of 3, and a volume alone has 1.
    while (!text.IsEmpty()) {
        ++depth;
        _GetParent(text);
    }
    return depth;
}

void VFilePath::GetName(VString& out) const
{
    int32 begin = 0;
    int32 end = 0;
    // fValid is not asked, so a name can be had from an invalid path too. A volume "Disk:" gives
    // "Disk", without the ':' that GetFolderName keeps.
    LastNameBounds(fPath, true, begin, end);
    out = Slice(fPath, begin, end);
}

void VFilePath::GetFileName(VString& out, bool withExtension) const
{
    out.Clear();
    if (!IsFile())
        return;
    int32 begin = 0;
    int32 end = 0;
    LastNameBounds(fPath, false, begin, end);
    // Only the last extension is dropped: "a.tar.gz" gives "a.tar".
    const int32 dot = withExtension ? -1 : ExtensionDot(fPath, begin, end);
    out = Slice(fPath, begin, dot < 0 ? end : dot);
}

void VFilePath::GetFolderName(VString& out, bool withExtension) const
{
    out.Clear();
    if (!IsFolder())
        return;
    int32 begin = 0;
    int32 end = 0;
    LastNameBounds(fPath, true, begin, end);
    // No ':' stands before the name, so this is the volume itself. It is answered with its ':' and
    // is not searched for an extension.
    if (begin == 0) {
        out = fPath;  // a volume root
        return;
    }
    const int32 dot = withExtension ? -1 : ExtensionDot(fPath, begin, end);
    out = Slice(fPath, begin, dot < 0 ? end : dot);
}

void VFilePath::GetExtension(VString& out) const
{
    out.Clear();
    int32 begin = 0;
    int32 end = 0;
    LastNameBounds(fPath, IsFolder(), begin, end);
    const int32 dot = ExtensionDot(fPath, begin, end);
    // A dot that ends the name, as in "a.", gives an empty extension.
    if (dot >= 0 && dot + 1 < end)
        out = Slice(fPath, dot + 1, end);
}

bool VFilePath::MatchExtension(const VString& extension, bool diacritical) const
{
    if (extension.IsEmpty()) {
        VString name;
        GetName(name);
        // An empty extension asks for a name with no dot at all, so "a." does not match, although
        // GetExtension gives an empty text for it.
        return name.FindUniChar(kDot) == 0;
    }
    // The dot is part of the ending, so "txt" does not match a name like "atxt". An extension of
    // several parts works as well: "tar.gz" matches "a.tar.gz".
    VString ending(kDot);
    ending.AppendString(extension);
    if (IsFolder())
        ending.AppendUniChar(kColon);
    return fPath.EndsWith(ending, diacritical);
}

bool VFilePath::SetName(const VString& name)
{
    if (HoldsColon(name)) {
        PushInvalidName();
        return false;
    }
    if (!fValid)
        return false;
    // The kind is noted before the cut, because afterwards the text always ends with ':' or is
    // empty. "Disk:a:b" renamed to "c" gives "Disk:a:c", and "Disk:a:" gives "Disk:c:".
    const bool folder = IsFolder();
    if (folder)
        fValid = _GetParent(fPath);
    else
        fValid = _GetFolder(fPath);
    // A volume or a bare name has nothing left in front, so the rename fails and the path stays
    // empty and invalid.
    if (fValid) {
        fPath.AppendString(name);
        if (folder)
            fPath.AppendUniChar(kColon);
    }
    return fValid;
}

bool VFilePath::SetFileName(const VString& name, bool withExtension)
{
    if (HoldsColon(name)) {
        PushInvalidName();
        return false;
    }
    if (!fValid)
        return false;
    // On a folder the name is added rather than exchanged, and the path then names a file inside
    // it.
    if (IsFolder()) {
        fPath.AppendString(name);
        return fValid;
    }
    VString extension;
    // The old extension has to be read before the name is cut off. With `withExtension` false,
    // "Disk:a.txt" set to "b" becomes "Disk:b.txt"; with true, the name is used as it stands.
    if (!withExtension)
        GetExtension(extension);
    _GetFolder(fPath);  // a bare name leaves nothing in front
    fPath.AppendString(name);
    if (!extension.IsEmpty()) {
        fPath.AppendUniChar(kDot);
        fPath.AppendString(extension);
    }
    // A bare name has no folder part but may still be replaced, so validity depends on the
    // finished text and not on what _GetFolder answered. SetName fails in the same case.
    fValid = !fPath.IsEmpty();
    return fValid;
}

bool VFilePath::SetFolderName(const VString& name, bool withExtension)
{
    if (!IsFolder())
        return false;
    VString extension;
    if (!withExtension)
        GetExtension(extension);
    // A volume cannot be renamed: it has no parent, so the path ends up empty and invalid.
    fValid = _GetParent(fPath);
    if (!fValid)
        return false;
    fPath.AppendString(name);
    if (!extension.IsEmpty()) {
        fPath.AppendUniChar(kDot);
        fPath.AppendString(extension);
    }
    fPath.AppendUniChar(kColon);
    return true;
}

void VFilePath::SetExtension(const VString& extension)
{
    if (!fValid || fPath.IsEmpty())
        return;
    if (IsFolder())
        SetFolderExtension(extension);
    else
        SetFileExtension(extension);
}

void VFilePath::SetFileExtension(const VString& extension)
{
    int32 begin = 0;
    int32 end = 0;
    LastNameBounds(fPath, false, begin, end);
    SetNameExtension(fPath, begin, end, extension);
}

void VFilePath::SetFolderExtension(const VString& extension)
{
    // Only the form of the text is asked, not fValid. Without the closing ':' there is no folder
    // name to change.
    if (!EndsWithColon(fPath))
        return;
    int32 begin = 0;
    int32 end = 0;
    LastNameBounds(fPath, true, begin, end);
    // The bounds leave out the closing ':', which SetNameExtension puts back behind the new
    // extension.
    SetNameExtension(fPath, begin, end, extension);
}

void VFilePath::RemoveBlanks()
{
    // `units` points into fPath, so the result is collected in `kept` and written back only after
    // the loop.
    const UniChar* units = fPath.GetCPointer();
    const int32 length = fPath.GetLength();
    std::u16string kept;
    kept.reserve(static_cast<size_t>(length));
    // Each name between colons loses the spaces at its two ends.
    int32 begin = 0;
    while (begin <= length) {
        int32 end = begin;
        while (end < length && units[end] != kColon)
            ++end;
        int32 first = begin;
        int32 last = end;
        // Only the ends of a name are trimmed and blanks inside it stay: "Disk: a b :c" becomes
        // "Disk:a b:c".
        while (first < last && VIntlMgr::IsSpace(units[first]))
            ++first;
        while (last > first && VIntlMgr::IsSpace(units[last - 1]))
            --last;
        kept.append(reinterpret_cast<const char16_t*>(units) + first, static_cast<size_t>(last - first));
        if (end < length)
            kept += u':';
        begin = end + 1;
    }
    fPath.FromUniString(reinterpret_cast<const UniChar*>(kept.data()), static_cast<int32>(kept.size()));
}

bool VFilePath::ValidFullPath(const VString& text, FilePathStyle style)
{
    if (text.IsEmpty())
        return false;
    const UniChar first = text.GetCPointer()[0];
    // A native text that starts with ':' has no volume name in front, so it cannot be a full path.
    return style == FPS_POSIX ? first == kSlash : first != kColon;
}

bool VFilePath::ValidRelativePath(const VString& text, FilePathStyle style)
{
    if (style != FPS_POSIX)
        return true;
    return text.IsEmpty() || text.GetCPointer()[0] != kSlash;
}

bool VFilePath::BadChar(const VString& text, FilePathStyle /*style*/, bool /*unused*/)
{
    // The text is refused if it holds a unit of 0, which would end the path early in a C string.
    // The style makes no difference.
    return text.FindUniChar(0) != 0;
}

// Removes ".", ".." and repeated slashes from a POSIX text without looking at the disk, and always
// answers true. "/a/./b/../c" becomes "/a/c", and the relative "../a/../../b" becomes "../../b".
bool VFilePath::ResolveRelativePosix(VString& text)
{
    const UniChar* units = text.GetCPointer();
    const int32 length = text.GetLength();
    if (length == 0)
        return true;
    const bool absolute = units[0] == kSlash;
    std::vector<std::u16string> names;
    int32 ups = 0;  // ".." steps kept in front of a relative text
    bool folder = units[length - 1] == kSlash;
    int32 begin = 0;
    while (begin < length) {
        int32 end = begin;
        while (end < length && units[end] != kSlash)
            ++end;
        const std::u16string name(reinterpret_cast<const char16_t*>(units) + begin, static_cast<size_t>(end - begin));
        if (name == u"." || name == u"..") {
            // A step at the end names a folder even without a slash behind it: "/a/b/.." becomes
            // "/a/".
            if (end == length)
                folder = true;
            if (name == u"..") {
                // A step up takes back the last name. With none left, a relative text keeps the
                // step for its front, while an absolute one drops it, as nothing lies above the
                // root: "/../a" is "/a".
                if (!names.empty())
                    names.pop_back();
                else if (!absolute)
                    ++ups;
            }
        } else if (!name.empty()) {
            names.push_back(name);
        }
        begin = end + 1;
    }
    std::u16string result = absolute ? u"/" : u"";
    for (int32 i = 0; i < ups; ++i)
        result += u"../";
    for (size_t i = 0; i < names.size(); ++i) {
        result += names[i];
        if (i + 1 < names.size() || folder)
            result += u'/';
    }
    text.FromUniString(reinterpret_cast<const UniChar*>(result.data()), static_cast<int32>(result.size()));
    return true;
}

// Removes the parent steps from a native text, where each further ':' in a row goes up one folder:
// "Disk:a:b::c" becomes "Disk:a:c". On false the text is unchanged.
bool VFilePath::_ResolveRelative(VString& text)
{
    const UniChar* units = text.GetCPointer();
    const int32 length = text.GetLength();
    // A text that starts with ':' names no volume to resolve against.
    if (length == 0 || units[0] == kColon)
        return false;
    // Most texts hold no step: nothing to rebuild.
    bool hasStep = false;
    for (int32 i = 1; i < length && !hasStep; ++i)
        hasStep = units[i] == kColon && units[i - 1] == kColon;
    if (!hasStep)
        return true;
    // Names after the volume, as [begin, end) of the text; an empty name
    // before the end is a parent step, the empty one at the end marks a folder.
    std::vector<std::pair<int32, int32>> names;
    int32 colon = 0;
    // This needs no bound, because the step found above guarantees a ':' in the text.
    while (units[colon] != kColon)
        ++colon;
    int32 begin = colon + 1;
    bool folder = false;
    // `begin` may equal the length: that last round sees the empty name behind a closing ':' and
    // marks the folder.
    while (begin <= length) {
        int32 end = begin;
        while (end < length && units[end] != kColon)
            ++end;
        if (end > begin) {
            names.emplace_back(begin, end);
        } else if (end == length) {
            folder = true;  // the trailing ':'
        } else {
            // "Disk::a" arrives here with no name to take back.
            if (names.empty())
                return false;  // a step above the volume
            names.pop_back();
            if (end + 1 == length)
                folder = true;  // a step that ends the text names a folder
        }
        begin = end + 1;
    }
    // The volume is copied with its ':', so when every name was taken back, as in "Disk:a::", the
    // result is still the folder "Disk:".
    std::u16string result(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(colon + 1));
    for (size_t i = 0; i < names.size(); ++i) {
        result.append(reinterpret_cast<const char16_t*>(units) + names[i].first,
                      static_cast<size_t>(names[i].second - names[i].first));
        if (i + 1 < names.size() || folder)
            result += u':';
    }
    // `units` and the stored bounds refer to the old text, so it may be overwritten only now that
    // the result is complete.
    text.FromUniString(reinterpret_cast<const UniChar*>(result.data()), static_cast<int32>(result.size()));
    return true;
}

}  // namespace vemo
