#pragma once
// A path in the toolbox's native form: the volume name, then each name
// preceded by ':' ("Root:usr:bin:ls"); a folder path ends with ':' and a
// volume's root folder is its name and one ':' ("Root:"). A text without any
// ':' is a valid file path too (a bare name). Names never hold ':' (a ':' of
// a POSIX name is written '/', and a '/' of a native name is written ':' in
// POSIX text). Linux has one tree: its one volume is "/", named
// kRootVolumeName, so every POSIX full path converts to a native path and
// back to itself.
//
// A path is a plain value. It touches the file system only when a POSIX full
// path is converted (the volume table is asked for the volume's name).
// Building never fails loudly: a text that cannot be a path leaves the path
// invalid, and most queries and edits then answer false or do nothing.

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VFolder;

// How a path text given to or asked of a path is written: 0 native form,
// 1 POSIX form.
enum FilePathStyle : int32 {
    FPS_NATIVE = 0,
    FPS_POSIX = 1,
};

// The styles of the path-text conversions (VURL::Convert): POSIX, native
// ("HFS") and Windows.
enum EURLPathStyle : int32 {
    eURL_POSIX_STYLE = 0,
    eURL_HFS_STYLE = 1,
    eURL_WIN_STYLE = 2,
};

class VFilePath : public VObject {
public:
    // The name of the volume that holds "/".
    static constexpr const char* kRootVolumeName = "Root";

    // Empty and invalid.
    VFilePath() = default;
    VFilePath(const VFilePath& other) = default;
    VFilePath& operator=(const VFilePath& other) = default;
    VFilePath(const VString& fullPath, FilePathStyle style, bool unused = false);
    VFilePath(const VFilePath& base, const VString& relativePath, FilePathStyle style, bool refuseAbsolute = false);

    void FromFilePath(const VFilePath& other) { *this = other; }
    // Builds from a full path text. A POSIX text must begin with '/' and is
    // converted to native form first; a native one must not begin with ':'.
    // Neither may hold a NUL. Parent steps are resolved; one that climbs above
    // the volume leaves the path invalid. The bool has no effect.
    void FromFullPath(const VString& fullPath, FilePathStyle style, bool unused = false);
    // Builds from a base folder path and a relative text. A POSIX text that
    // begins with '/' is a full path, unless refuseAbsolute is set, which
    // makes it invalid. A base that is not a valid folder path gives an
    // invalid path; an empty relative text gives the base itself.
    void FromRelativePath(const VFilePath& base, const VString& relativePath, FilePathStyle style,
                          bool refuseAbsolute = false);
    // The same with a folder's path as the base.
    void FromRelativePath(const VFolder& base, const VString& relativePath, FilePathStyle style,
                          bool refuseAbsolute = false);
    // Empty text, invalid.
    void Clear();

    bool IsValid() const { return fValid; }
    bool IsEmpty() const { return fPath.IsEmpty(); }

    // ---- Text out ----------------------------------------------------------
    // The native text as stored, valid or not.
    void GetPath(VString& out) const { out = fPath; }
    const VString& GetPath() const { return fPath; }
    // Style 0: the native text as stored; any other style: the POSIX full
    // path (empty when the path is invalid).
    VString GetPath(FilePathStyle style) const;
    // The POSIX full path; empty when the path is invalid.
    void GetPosixPath(VString& out) const;
    // True and the native text after `base` when this path lies in the base
    // folder (case and diacritics ignored); otherwise false and the whole
    // native text.
    bool GetRelativePath(const VFilePath& base, VString& out) const;
    // The same relative text in POSIX form; otherwise false and the POSIX full
    // path (empty for an invalid path).
    bool GetRelativePosixPath(const VFilePath& base, VString& out) const;
    CharSet DebugDump(char* buffer, int& size) const override;
    using VObject::DebugDump;

    // ---- Tests (all false on an invalid path) ------------------------------
    bool IsFolder() const;
    bool IsFile() const;
    // At least two code units and a ':' before the last one.
    bool HasParent() const;
    // This path lies below the folder at any depth and is not the folder
    // itself; case and diacritics ignored.
    bool IsChildOf(const VFilePath& folder) const;
    // As IsChildOf, the prefix compared code unit by code unit.
    bool IsChildOfRawPath(const VFilePath& folder) const;
    // IsChildOf, or equal to the folder.
    bool IsSameOrChildOf(const VFilePath& folder) const;

    // ---- Navigation (each edit answers the path itself) --------------------
    // The folder above: "Root:a:b:" and "Root:a:f" both give "Root:a:"; a
    // volume root or a bare name gives an empty, invalid path.
    VFilePath& ToParent();
    bool GetParent(VFilePath& out) const;
    // A folder path stays; a file path becomes its folder.
    VFilePath& ToFolder();
    bool GetFolder(VFilePath& out) const;
    // On a valid folder path: appends the name and ':' (a folder) or the name
    // alone (a file).
    VFilePath& ToSubFolder(const VString& name);
    VFilePath& ToSubFile(const VString& name);
    // The number of names, the volume included ("Root:a:" is 2); 0 when
    // invalid.
    int32 GetDepth() const;

    // ---- Names and extensions ----------------------------------------------
    // The last name, without a folder's ':' ("Root" for "Root:").
    void GetName(VString& out) const;
    // A file path's name, without its extension unless asked for.
    void GetFileName(VString& out, bool withExtension = true) const;
    // A folder path's last name, without its extension unless asked for; a
    // volume root gives its whole text ("Root:").
    void GetFolderName(VString& out, bool withExtension = true) const;
    // The text after the last '.' of the last name; empty when there is none
    // or the '.' ends the name.
    void GetExtension(VString& out) const;
    // With an empty extension: whether the name holds no '.'. Otherwise
    // whether the path ends with '.' and the extension; `diacritical` true
    // compares case and diacritics, false ignores both.
    bool MatchExtension(const VString& extension, bool diacritical = false) const;
    // Replaces the last name; a name holding ':' pushes vemo 614 and changes
    // nothing. A volume root or a bare name becomes empty and invalid.
    bool SetName(const VString& name);
    // A folder path gets the name appended; a file path has its name
    // replaced, its old extension kept unless withExtension. A name holding
    // ':' pushes vemo 614 and changes nothing.
    bool SetFileName(const VString& name, bool withExtension = true);
    // Replaces a folder path's last name (its old extension kept unless
    // withExtension); a volume root becomes empty and invalid.
    bool SetFolderName(const VString& name, bool withExtension = true);
    void SetExtension(const VString& extension);
    // An empty extension removes the old one with its '.'.
    void SetFileExtension(const VString& extension);
    void SetFolderExtension(const VString& extension);
    // Removes white space at both ends and around every ':'.
    void RemoveBlanks();

    // ---- Texts -------------------------------------------------------------
    // POSIX: non-empty and begins with '/'; native: non-empty and does not
    // begin with ':'.
    static bool ValidFullPath(const VString& text, FilePathStyle style);
    // POSIX: false only for a text that begins with '/'; native: true.
    static bool ValidRelativePath(const VString& text, FilePathStyle style);
    // Whether the text holds a NUL before its end.
    static bool BadChar(const VString& text, FilePathStyle style = FPS_NATIVE, bool unused = false);
    // Resolves the steps of a POSIX text in place: "." steps and repeated '/'
    // go, a name followed by ".." goes with it. A ".." above the start of a
    // relative text is kept; one above "/" is dropped. Always true.
    static bool ResolveRelativePosix(VString& text);

private:
    // Removes the parent steps of a native text in place; false when one
    // climbs above the volume or the text is empty or begins with ':'.
    static bool _ResolveRelative(VString& text);
    // The text after `base` when this text begins with it, ignoring case and
    // diacritics.
    bool _GetRelativePath(const VFilePath& base, VString& out) const;
    // The ToParent and ToFolder rules on a bare text; true when something is
    // left.
    static bool _GetParent(VString& text);
    static bool _GetFolder(VString& text);

    VString fPath;
    bool fValid = false;
};

}  // namespace vemo
