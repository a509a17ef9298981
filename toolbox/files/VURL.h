#pragma once
// A URL: its text split into six parts (scheme, network location, path,
// parameters, query, fragment), with percent-encoding, part getters and
// setters, file URLs, and the conversions of path texts between the POSIX,
// native ("HFS") and Windows styles.
//
// The URL text holds the parts in decoded form; getters encode on demand.
// The path part never includes the '/' that ends the network location: in
// "scheme://srv/a/b" the path is "a/b". Positions count code units from 1.

#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VFolder;

// The index of a part.
enum EURLParts : int32 {
    e_Scheme = 0,
    e_NetLoc = 1,
    e_Path = 2,
    e_Params = 3,
    e_Query = 4,
    e_Fragment = 5,
    e_LastPart = 6,
};

// The place of one part in the URL text; start 0 when absent.
struct URLPart {
    int32 start = 0;
    int32 length = 0;
};

class VURL : public VObject {
public:
    VURL() = default;
    VURL(const VURL& other) = default;
    VURL& operator=(const VURL& other) = default;
    // `encoded`: the text is percent-encoded; its parts are decoded.
    VURL(const VString& text, bool encoded);
    VURL(const VString& text, const VString& base, bool encoded);
    // A file URL for the path.
    explicit VURL(const VFilePath& path);
    VURL(const VString& path, EURLPathStyle style, const VString& base);
    VURL(const VFolder& folder, const VString& relativePath, EURLPathStyle style);

    void FromURL(const VURL& other);
    void FromString(const VString& text, bool encoded);
    // A text without "://" is put after the base (with a '/' between).
    void FromString(const VString& text, const VString& base, bool encoded);
    // "file://" and the POSIX path; an invalid path gives an empty URL.
    void FromFilePath(const VFilePath& path);
    // The base followed by the path text converted to POSIX style.
    void FromFilePath(const VString& path, EURLPathStyle style, const VString& base);
    // The file URL of a path relative to the folder (POSIX text for the
    // POSIX and Windows styles, native text for the native style).
    void FromRelativePath(const VFolder& folder, const VString& relativePath, EURLPathStyle style);
    void Clear();

    bool IsParsed() const { return fParsed; }

    // ---- Getters: with `encoded`, percent-encoded -------------------------
    void GetAbsoluteURL(VString& out, bool encoded) const;
    void GetRelativeURL(VString& out, bool encoded) const;
    void GetScheme(VString& out) const;
    void GetNetworkLocation(VString& out, bool encoded) const;
    void GetPath(VString& out, EURLPathStyle style = eURL_POSIX_STYLE, bool encoded = false) const;
    void GetRelativePath(VString& out, EURLPathStyle style = eURL_POSIX_STYLE, bool encoded = false) const;
    void GetParameters(VString& out, bool encoded) const;
    void GetQuery(VString& out, bool encoded) const;
    void GetFragment(VString& out, bool encoded) const;
    void GetUserName(VString& out, bool encoded) const;
    void GetPassword(VString& out, bool encoded) const;
    void GetHostName(VString& out, bool encoded) const;
    void GetPortNumber(VString& out, bool encoded) const;
    // The port as a number: 0 when there is none, -1 when it holds a space or
    // exceeds 65536.
    int32 GetPortNumber() const;
    // Everything after the path.
    void GetResourceSpecifier(VString& out, bool encoded) const;
    void GetLastPathComponent(VString& out, bool unused = false) const;
    // The path of a file URL (scheme "file" or none); false and a cleared
    // path for any other scheme.
    bool GetFilePath(VFilePath& out) const;
    bool IsScheme(const VString& scheme) const;
    // The path holds no '/' or only a final one.
    bool IsRoot() const;

    // ---- Setters: each rebuilds and re-parses the text ---------------------
    // A URL whose text does not parse is left unchanged.
    void SetScheme(const VString& scheme);
    void SetNetWorkLocation(const VString& location, bool encoded);
    void SetRelativePath(const VString& path, EURLPathStyle style = eURL_POSIX_STYLE, bool encoded = false);
    void SetParameters(const VString& parameters, bool encoded);
    void SetQuery(const VString& query, bool encoded);
    void SetFragment(const VString& fragment, bool encoded);
    // A path that ends with '/' gets the name appended.
    bool ToSubFolder(const VString& name);
    // The path loses its last name; false for a root path.
    bool ToParent();
    // A copy moved to its parent, for the caller to delete; null when the URL
    // has no parent.
    VURL* RetainParent() const;

    CharSet DebugDump(char* buffer, int& size) const override;
    using VObject::DebugDump;

    // ---- Texts ------------------------------------------------------------
    // Percent-encodes the UTF-8 bytes that are in the escape set (the bracket
    // set escapes '[' and ']' too); line ends become LF first.
    static void Encode(VString& text, bool keepColons = false, bool decompose = false, bool bracketSet = true,
                       bool keepBackslashU = false);
    // Turns escapes back into text: one escaped byte is ISO-8859-1, a run of
    // several is UTF-8.
    static void Decode(VString& text);
    // Splits a network location; each out may be null.
    static void ParseNetLocation(const VString& location, VString* user, VString* password, VString* host,
                                 VString* port);
    static bool _ContainsOnlySafeCharacters(const VString& text);

    // Path-text conversions between the styles; `relative` reaches only the
    // POSIX and native conversions.
    static void Convert(VString& text, EURLPathStyle from, EURLPathStyle to, bool relative);
    static void POSIX_to_HFS(VString& text, bool relative);
    static void HFS_to_POSIX(VString& text, bool relative);
    static void POSIX_to_WIN(VString& text);
    static void WIN_to_POSIX(VString& text);

    // Splits a text into its parts; false when it has no scheme or no path.
    static bool _BuildURLArray(const VString& text, bool skipParametersQueryFragment, URLPart* parts);

private:
    void _GetPart(VString& out, EURLParts part) const;
    void _GetEncodedPart(VString& out, EURLParts part, bool encoded, bool bracketSet = true) const;
    bool _Parse(bool skipParametersQueryFragment);
    void _DecodeParts();
    // Rebuilds the text with `text` in place of one part; false (and no
    // change) when the current text does not parse.
    bool _SetPart(const VString& text, EURLParts part);
    void _RemoveLastPathComponent();

    URLPart fParts[e_LastPart];
    VString fURL;
    VString fEncoded;
    bool fParsed = false;
};

}  // namespace vemo
