/*
 * Keeps a URL as one plain, unencoded text plus 1-based ranges that mark its scheme, network
 * location, path, parameters, query and fragment, and converts path texts between POSIX, Windows
 * and HFS forms. Getters cut a part out of the text by its range and encode it on request. Setters
 * decode their input, rebuild the whole text from its parts and parse it again, because the ranges
 * fit just the text they were computed from. A second text keeps the encoded spelling a caller
 * supplied, and is dropped as soon as a part changes.
 */
#include "toolbox/files/VURL.h"

#include <algorithm>
#include <array>
#include <string>

#include "toolbox/files/VFolder.h"
#include "toolbox/files/mac/XMacFile.h"
#include "toolbox/foundation/StStringConverter.h"
#include "toolbox/foundation/VMemory.h"

namespace vemo {

namespace {

constexpr UniChar kSlash = u'/';
constexpr UniChar kColon = u':';
constexpr UniChar kBackslash = u'\\';

// The bytes each set escapes besides 0x00-0x1F, 0x7F and 0x80-0xFF.
struct EscapeSets {
    // The two sets differ in '[' and ']' alone: `bracket` escapes them, `plain` lets them through
    // so that a network location such as "[::1]:80" keeps its brackets.
    std::array<bool, 256> bracket{};
    std::array<bool, 256> plain{};
};

// The tables are built on the first call and shared from then on; initialization of a
// function-local static is thread-safe in C++.
const EscapeSets& Escapes()
{
    static const EscapeSets sets = [] {
        EscapeSets made;
        for (int byte = 0; byte < 256; ++byte) {
            // The upper range takes in DEL and the bytes of multi-byte UTF-8 characters, so text
            // outside ASCII is escaped byte by byte.
            const bool control = byte < 0x20 || byte >= 0x7F;
            made.bracket[static_cast<size_t>(byte)] = control;
            made.plain[static_cast<size_t>(byte)] = control;
        }
        // '%' is in the list, so text that is already encoded gets encoded a second time: "%20"
        // becomes "%2520". Callers must pass plain text. '/' and ':' are absent and stay readable
        // as separators.
        for (const char c : std::string_view("<>\"#%{}|\\^` ")) {
            made.bracket[static_cast<unsigned char>(c)] = true;
            made.plain[static_cast<unsigned char>(c)] = true;
        }
        made.bracket['['] = true;
        made.bracket[']'] = true;
        return made;
    }();
    return sets;
}

// Tells whether a code unit may stand in a text that is already encoded. '%' is accepted as the
// start of an escape, without a look at the digits after it.
bool IsSafe(UniChar c)
{
    if (c > 127)
        return false;
    if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return true;
    return std::u16string_view(u":/?#[]@!$&'()*+,;=-._~%").find(static_cast<char16_t>(c)) != std::u16string_view::npos;
}

// Upper-case and lower-case digits are both read; any other code unit counts as 0, so the caller
// gets no sign of a malformed escape.
int HexValue(UniChar c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return 0;
}

// 1-based position of the first `c` at or after `start`, or 0.
int32 FindFrom(const VString& text, UniChar c, int32 start)
{
    return start > text.GetLength() ? 0 : text.FindUniChar(c, start);
}

bool BeginsWith(const VString& text, UniChar c)
{
    return !text.IsEmpty() && text.GetCPointer()[0] == c;
}

bool EndsWith(const VString& text, UniChar c)
{
    return !text.IsEmpty() && text.GetCPointer()[text.GetLength() - 1] == c;
}

void Append(VString& out, const char16_t* text)
{
    out.AppendUniCString(reinterpret_cast<const UniChar*>(text));
}

// The part as it is written into a rebuilt text: encoded with the bracket
// set when asked.
VString Encoded(const VString& part, bool encode, bool bracketSet = true)
{
    // Works on a copy, because Encode changes its argument in place and the part must stay plain
    // for the caller.
    VString text = part;
    if (encode)
        VURL::Encode(text, false, false, bracketSet, false);
    return text;
}

// A URL text made of its parts; empty parts are left out. The scheme is
// followed by "://" when a network location follows, else by ":///".
VString Rebuild(const VString (&parts)[e_LastPart])
{
    VString text;
    if (!parts[e_Scheme].IsEmpty()) {
        text.AppendString(parts[e_Scheme]);
        Append(text, parts[e_NetLoc].IsEmpty() ? u":///" : u"://");
    }
    if (!parts[e_NetLoc].IsEmpty()) {
        text.AppendString(parts[e_NetLoc]);
        // The slash after the network location belongs to neither part: the parser leaves it out
        // of both ranges and it is put back here. The third slash of ":///" plays the same role
        // when the location is empty.
        text.AppendUniChar(kSlash);
    }
    text.AppendString(parts[e_Path]);
    if (!parts[e_Params].IsEmpty()) {
        text.AppendUniChar(u';');
        text.AppendString(parts[e_Params]);
    }
    if (!parts[e_Query].IsEmpty()) {
        text.AppendUniChar(u'?');
        text.AppendString(parts[e_Query]);
    }
    if (!parts[e_Fragment].IsEmpty()) {
        text.AppendUniChar(u'#');
        text.AppendString(parts[e_Fragment]);
    }
    return text;
}

// The text of one part, clamped to the text.
VString PartText(const VString& text, const URLPart& part)
{
    // Start is 1-based, hence the -1 on the pointer and the +1 on the length. In a text of 10
    // units, a part {8, 5} is cut to 10 - 8 + 1 = 3 units; a part that starts outside the text is
    // empty.
    if (part.start < 1 || part.length <= 0 || part.start > text.GetLength())
        return VString();
    const int32 length = std::min(part.length, text.GetLength() - part.start + 1);
    return VString(text.GetCPointer() + part.start - 1, length);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

VURL::VURL(const VString& text, bool encoded)
{
    FromString(text, encoded);
}

VURL::VURL(const VString& text, const VString& base, bool encoded)
{
    FromString(text, base, encoded);
}

VURL::VURL(const VFilePath& path)
{
    FromFilePath(path);
}

VURL::VURL(const VString& path, EURLPathStyle style, const VString& base)
{
    FromFilePath(path, style, base);
}

VURL::VURL(const VFolder& folder, const VString& relativePath, EURLPathStyle style)
{
    FromRelativePath(folder, relativePath, style);
}

void VURL::FromRelativePath(const VFolder& folder, const VString& relativePath, EURLPathStyle style)
{
    VString text = relativePath;
    // Windows separators are turned into slashes first, since the path object is given just two
    // forms here: native for HFS and POSIX for the rest.
    if (style == eURL_WIN_STYLE)
        WIN_to_POSIX(text);
    VFilePath path;
    path.FromRelativePath(folder, text, style == eURL_HFS_STYLE ? FPS_NATIVE : FPS_POSIX, false);
    FromFilePath(path);
}

void VURL::FromURL(const VURL& other)
{
    if (&other != this)
        *this = other;
}

void VURL::FromString(const VString& text, bool encoded)
{
    fURL = text;
    // The caller's spelling is kept because decoding loses information: "a%2Fb" decodes to "a/b",
    // which would be encoded again as "a/b". A text with an unsafe character is not kept, and
    // GetAbsoluteURL then encodes the parts afresh.
    if (encoded && _ContainsOnlySafeCharacters(text))
        fEncoded = text;
    else
        fEncoded.Clear();
    fParsed = _BuildURLArray(fURL, false, fParts);
    if (encoded)
        _DecodeParts();
}

void VURL::FromString(const VString& text, const VString& base, bool encoded)
{
    // A text that contains "://" anywhere counts as a full URL, and the base is then ignored.
    if (base.IsEmpty() || text.FindRawString(VString("://")) != 0) {
        FromString(text, encoded);
        return;
    }
    // The joined text spells the whole URL: it is the one kept as encoded.
    VString joined = base;
    if (!BeginsWith(text, kSlash))
        joined.AppendUniChar(kSlash);
    joined.AppendString(text);
    FromString(joined, encoded);
}

void VURL::FromFilePath(const VFilePath& path)
{
    VString posix;
    path.GetPosixPath(posix);
    // Cleared before the test, so an empty path leaves an empty URL and not the former one.
    Clear();
    if (posix.IsEmpty())
        return;
    if (posix.GetLength() >= 2 && posix.GetCPointer()[0] == kSlash && posix.GetCPointer()[1] == kSlash) {
        fURL = VString("file:");
    } else {
        fURL = VString("file://");
        if (!BeginsWith(posix, kSlash))
            fURL.AppendUniChar(kSlash);
    }
    fURL.AppendString(posix);
    // Parameters, query and fragment are switched off because ';', '?' and '#' are legal in file
    // names and must stay in the path here.
    fParsed = _BuildURLArray(fURL, true, fParts);
}

void VURL::FromFilePath(const VString& path, EURLPathStyle style, const VString& base)
{
    VString text = path;
    if (style == eURL_WIN_STYLE)
        WIN_to_POSIX(text);
    else if (style == eURL_HFS_STYLE)
        HFS_to_POSIX(text, true);
    fURL = base;
    if (text.GetLength() >= 2 && text.GetCPointer()[0] == kSlash && text.GetCPointer()[1] == kSlash) {
        fURL.AppendUniChars(text.GetCPointer() + 2, text.GetLength() - 2);
    } else {
        if (!BeginsWith(text, kSlash))
            fURL.AppendUniChar(kSlash);
        fURL.AppendString(text);
    }
    fEncoded.Clear();
    fParsed = _BuildURLArray(fURL, true, fParts);
}

void VURL::Clear()
{
    fURL.Clear();
    fEncoded.Clear();
    for (URLPart& part : fParts)
        part = URLPart();
    fParsed = false;
}

// ---------------------------------------------------------------------------
// Parsing

bool VURL::_BuildURLArray(const VString& text, bool skipParametersQueryFragment, URLPart* parts)
{
    for (int32 i = 0; i < e_LastPart; ++i)
        parts[i] = URLPart();
    const int32 length = text.GetLength();
    if (length == 0)
        return true;
    const UniChar* units = text.GetCPointer();
    bool result = false;
    int32 pathStart = 1;
    const int32 marker = text.FindRawString(VString("://"));
    bool scheme = marker == 1;
    if (marker > 1) {
        scheme = true;
        for (int32 i = 0; i < marker - 1 && scheme; ++i)
            scheme = units[i] != kSlash && units[i] != kColon;
    }
    if (scheme) {
        parts[e_Scheme] = {1, marker - 1};
        const int32 location = marker + 3;
        const int32 slash = FindFrom(text, kSlash, location);
        const int32 question = slash == 0 ? FindFrom(text, u'?', location) : 0;
        if (slash != 0) {
            parts[e_NetLoc] = {location, slash - location};
            pathStart = slash + 1;
            result = true;
        } else if (question != 0) {
            parts[e_NetLoc] = {location, question - location};
            pathStart = question;
            result = true;
        } else {
            parts[e_NetLoc] = {location, std::max(0, length - location + 1)};
            pathStart = length + 1;
        }
    }
    int32 pathEnd = length + 1;
    if (!skipParametersQueryFragment) {
        const int32 semicolon = FindFrom(text, u';', pathStart);
        const int32 question = FindFrom(text, u'?', pathStart);
        const int32 hash = FindFrom(text, u'#', pathStart);
        for (const int32 found : {semicolon, question, hash}) {
            if (found != 0)
                pathEnd = std::min(pathEnd, found);
        }
        if (semicolon != 0) {
            int32 end = length + 1;
            if (question > semicolon)
                end = question;
            else if (hash > semicolon)
                end = hash;
            parts[e_Params] = {semicolon + 1, end - semicolon - 1};
        }
        // Parameters may also follow the query: in "?a;b" the query ends at the semicolon and is
        // "a". The fragment, by contrast, runs to the end of the text.
        if (question != 0) {
            int32 end = length + 1;
            if (semicolon > question)
                end = semicolon;
            else if (hash > question)
                end = hash;
            parts[e_Query] = {question + 1, end - question - 1};
        }
        if (hash != 0)
            parts[e_Fragment] = {hash + 1, length - hash};
    }
    parts[e_Path] = {pathStart, std::max(0, pathEnd - pathStart)};
    return result;
}

bool VURL::_Parse(bool skipParametersQueryFragment)
{
    fParsed = _BuildURLArray(fURL, skipParametersQueryFragment, fParts);
    return fParsed;
}

void VURL::_DecodeParts()
{
    for (int32 index = e_LastPart - 1; index >= 0; --index) {
        URLPart& part = fParts[index];
        VString text = PartText(fURL, part);
        if (text.IsEmpty())
            continue;
        const int32 oldLength = text.GetLength();
        Decode(text);
        const int32 delta = text.GetLength() - oldLength;
        fURL.Replace(text, part.start, oldLength);
        for (int32 other = 0; other < e_LastPart; ++other) {
            if (other != index && fParts[other].start > part.start)
                fParts[other].start += delta;
        }
        part.length = text.GetLength();
    }
}

bool VURL::_SetPart(const VString& text, EURLParts which)
{
    // Splits the current text afresh and answers false, with nothing changed, when that parse
    // fails. On true, fParts still describes the former text, so the caller must run _Parse next.
    // The parts are copied out before fURL is overwritten.
    URLPart scratch[e_LastPart];
    if (!_BuildURLArray(fURL, false, scratch))
        return false;
    VString parts[e_LastPart];
    for (int32 i = 0; i < e_LastPart; ++i)
        parts[i] = i == which ? text : PartText(fURL, scratch[i]);
    fEncoded.Clear();
    fURL = Rebuild(parts);
    return true;
}

// ---------------------------------------------------------------------------
// Getters

void VURL::_GetPart(VString& out, EURLParts part) const
{
    out = PartText(fURL, fParts[part]);
}

void VURL::_GetEncodedPart(VString& out, EURLParts part, bool encoded, bool bracketSet) const
{
    _GetPart(out, part);
    if (encoded)
        Encode(out, false, false, bracketSet, false);
}

void VURL::GetAbsoluteURL(VString& out, bool encoded) const
{
    // "about:blank" has no "://" and so no scheme part; assembled from its parts it would come out
    // as ":///about:blank".
    if (!encoded || fURL.EqualToStringRaw(VString("about:blank"))) {
        out = fURL;
        return;
    }
    if (!fEncoded.IsEmpty()) {
        out = fEncoded;
        return;
    }
    VString part;
    _GetPart(out, e_Scheme);
    Append(out, u"://");
    // The network location is encoded with the plain set, so the brackets around an IPv6 host are
    // not escaped.
    _GetEncodedPart(part, e_NetLoc, true, false);
    out.AppendString(part);
    out.AppendUniChar(kSlash);
    _GetEncodedPart(part, e_Path, true);
    out.AppendString(part);
    const struct {
        EURLParts part;
        UniChar lead;
    } tail[] = {{e_Query, u'?'}, {e_Params, u';'}, {e_Fragment, u'#'}};
    for (const auto& piece : tail) {
        _GetEncodedPart(part, piece.part, true);
        if (!part.IsEmpty()) {
            out.AppendUniChar(piece.lead);
            out.AppendString(part);
        }
    }
}

void VURL::GetRelativeURL(VString& out, bool encoded) const
{
    if (!encoded) {
        out = fURL;
        return;
    }
    URLPart scratch[e_LastPart];
    _BuildURLArray(fURL, false, scratch);
    VString parts[e_LastPart];
    // The scheme alone is left unencoded. Since Rebuild adds "://" only after a scheme, a relative
    // text stays relative: "a b" gives "a%20b".
    for (int32 i = 0; i < e_LastPart; ++i)
        parts[i] = Encoded(PartText(fURL, scratch[i]), i != e_Scheme);
    out = Rebuild(parts);
}

void VURL::GetScheme(VString& out) const
{
    _GetPart(out, e_Scheme);
}

void VURL::GetNetworkLocation(VString& out, bool encoded) const
{
    _GetEncodedPart(out, e_NetLoc, encoded, false);
}

void VURL::GetPath(VString& out, EURLPathStyle style, bool encoded) const
{
    // Encoding comes before the change of style. The other way round, the backslashes of a Windows
    // path would themselves be escaped as "%5C".
    _GetEncodedPart(out, e_Path, encoded);
    if (style == eURL_WIN_STYLE)
        POSIX_to_WIN(out);
    else if (style == eURL_HFS_STYLE)
        POSIX_to_HFS(out, false);
}

void VURL::GetRelativePath(VString& out, EURLPathStyle /*style*/, bool encoded) const
{
    _GetEncodedPart(out, e_Path, encoded);
}

void VURL::GetParameters(VString& out, bool encoded) const
{
    _GetEncodedPart(out, e_Params, encoded);
}

void VURL::GetQuery(VString& out, bool encoded) const
{
    _GetEncodedPart(out, e_Query, encoded);
}

void VURL::GetFragment(VString& out, bool encoded) const
{
    _GetEncodedPart(out, e_Fragment, encoded);
}

void VURL::GetUserName(VString& out, bool encoded) const
{
    VString location;
    _GetPart(location, e_NetLoc);
    ParseNetLocation(location, &out, nullptr, nullptr, nullptr);
    out = Encoded(out, encoded);
}

void VURL::GetPassword(VString& out, bool encoded) const
{
    VString location;
    _GetPart(location, e_NetLoc);
    ParseNetLocation(location, nullptr, &out, nullptr, nullptr);
    out = Encoded(out, encoded);
}

void VURL::GetHostName(VString& out, bool encoded) const
{
    VString location;
    _GetPart(location, e_NetLoc);
    ParseNetLocation(location, nullptr, nullptr, &out, nullptr);
    out = Encoded(out, encoded);
}

void VURL::GetPortNumber(VString& out, bool encoded) const
{
    VString location;
    _GetPart(location, e_NetLoc);
    ParseNetLocation(location, nullptr, nullptr, nullptr, &out);
    out = Encoded(out, encoded);
}

int32 VURL::GetPortNumber() const
{
    VString port;
    GetPortNumber(port, false);
    // Without a port the answer is 0. A space makes it -1, while other characters that are not
    // digits are skipped. The limit is tested after each digit, so the value before a step is at
    // most 65536 and the next one at most 655369, far from overflowing an int32.
    int32 value = 0;
    for (int32 i = 0; i < port.GetLength(); ++i) {
        const UniChar c = port.GetCPointer()[i];
        if (c == u' ')
            return -1;
        if (c < u'0' || c > u'9')
            continue;
        value = value * 10 + (c - u'0');
        if (value > 65536)
            return -1;
    }
    return value;
}

void VURL::GetResourceSpecifier(VString& out, bool encoded) const
{
    out.Clear();
    const int32 from = std::max(1, fParts[e_Path].start + fParts[e_Path].length);
    if (from <= fURL.GetLength())
        out = VString(fURL.GetCPointer() + from - 1, fURL.GetLength() - from + 1);
    if (encoded)
        Encode(out, false, false, true, false);
}

void VURL::GetLastPathComponent(VString& out, bool /*unused*/) const
{
    VString path;
    _GetEncodedPart(path, e_Path, true);
    // One trailing slash is removed so that a folder still has a name: both "a/b" and "a/b/" give
    // "b". The answer is in encoded form, since the path was fetched encoded.
    if (EndsWith(path, kSlash))
        path.Truncate(path.GetLength() - 1);
    const int32 slash = path.FindUniChar(kSlash, path.GetLength(), true);
    out = slash == 0 ? path : path.After(slash);
}

bool VURL::GetFilePath(VFilePath& out) const
{
    VString scheme;
    GetScheme(scheme);
    // A URL without a scheme is accepted as a file path; any scheme other than "file", compared
    // without regard to case, clears the result.
    if (!scheme.IsEmpty() && !scheme.EqualToString(VString("file"), false)) {
        out.Clear();
        return false;
    }
    VString path;
    _GetPart(path, e_Path);
    // The path range leaves out the slash after the network location, so it is put back here to
    // make the path absolute before the conversion.
    if (!BeginsWith(path, kSlash))
        path.Insert(kSlash, 1);
    POSIX_to_HFS(path, false);
    out.FromFullPath(path, FPS_NATIVE);
    return out.IsValid();
}

bool VURL::IsScheme(const VString& scheme) const
{
    VString own;
    GetScheme(own);
    return own.EqualToStringRaw(scheme);
}

// The path carries no leading slash, so it is a root when it has no slash at all or when its first
// one is its last character: "", "a" and "a/" are roots, "a/b" is not.
bool VURL::IsRoot() const
{
    VString path;
    _GetEncodedPart(path, e_Path, true);
    const int32 slash = path.FindUniChar(kSlash);
    return slash == 0 || slash == path.GetLength();
}

CharSet VURL::DebugDump(char* buffer, int& size) const
{
    return fURL.DebugDump(buffer, size);
}

// ---------------------------------------------------------------------------
// Setters

void VURL::SetScheme(const VString& scheme)
{
    if (_SetPart(scheme, e_Scheme))
        _Parse(false);
}

void VURL::SetNetWorkLocation(const VString& location, bool encoded)
{
    VString text = location;
    // The URL text is plain, so encoded input is decoded before it goes in; otherwise its '%'
    // would be escaped again by the getters. The other setters follow the same rule.
    if (encoded)
        Decode(text);
    if (_SetPart(text, e_NetLoc))
        _Parse(false);
}

void VURL::SetRelativePath(const VString& path, EURLPathStyle style, bool encoded)
{
    VString text = path;
    if (encoded)
        Decode(text);
    // The style is changed after decoding, so an escaped separator is converted as well: Windows
    // "a%5Cb" becomes "a\b" and then "a/b".
    if (style == eURL_WIN_STYLE)
        WIN_to_POSIX(text);
    else if (style == eURL_HFS_STYLE)
        HFS_to_POSIX(text, true);
    if (_SetPart(text, e_Path))
        _Parse(false);
}

void VURL::SetParameters(const VString& parameters, bool encoded)
{
    VString text = parameters;
    if (encoded)
        Decode(text);
    if (_SetPart(text, e_Params))
        _Parse(false);
}

void VURL::SetQuery(const VString& query, bool encoded)
{
    VString text = query;
    if (encoded)
        Decode(text);
    if (_SetPart(text, e_Query))
        _Parse(false);
}

void VURL::SetFragment(const VString& fragment, bool encoded)
{
    VString text = fragment;
    if (encoded)
        Decode(text);
    if (_SetPart(text, e_Fragment))
        _Parse(false);
}

bool VURL::ToSubFolder(const VString& name)
{
    VString path;
    _GetPart(path, e_Path);
    // The name is appended as it is, so the path must already end with a slash. To go down again
    // afterwards, the name has to bring its own: "a/" with "b/" gives "a/b/".
    if (!EndsWith(path, kSlash))
        return false;
    path.AppendString(name);
    SetRelativePath(path, eURL_POSIX_STYLE, false);
    return true;
}

bool VURL::ToParent()
{
    if (IsRoot())
        return false;
    VString path;
    _GetPart(path, e_Path);
    if (EndsWith(path, kSlash))
        path.Truncate(path.GetLength() - 1);
    const int32 slash = path.FindUniChar(kSlash, path.GetLength(), true);
    if (slash == 0)
        return false;
    // The cut keeps the slash, so the parent is itself a folder path that ToSubFolder can extend:
    // "a/b/c" gives "a/b/", which in turn gives "a/". There IsRoot ends the climb.
    path.Truncate(slash);
    SetRelativePath(path, eURL_POSIX_STYLE, false);
    return true;
}

// Climbs on a copy and leaves this URL as it is. The new object passes to the caller; at a root
// the copy is deleted and the answer is null.
VURL* VURL::RetainParent() const
{
    auto* parent = new VURL(*this);
    if (parent->ToParent())
        return parent;
    delete parent;
    return nullptr;
}

void VURL::_RemoveLastPathComponent()
{
    VString path;
    _GetPart(path, e_Path);
    // A path that ends with a slash names a folder and has no last component to drop, so it stays;
    // "a/b" becomes "a/".
    if (EndsWith(path, kSlash))
        return;
    const int32 slash = path.FindUniChar(kSlash, path.GetLength(), true);
    if (slash == 0)
        path = VString("/");
    else
        path.Truncate(slash);
    // The parts are read again so that they describe the new text.
    if (_SetPart(path, e_Path))
        _Parse(false);
}

// ---------------------------------------------------------------------------
// Texts

void VURL::Encode(VString& text, bool keepColons, bool decompose, bool bracketSet, bool keepBackslashU)
{
    if (decompose)
        text.Decompose();
    // Escapes apply to UTF-8 bytes, not to UTF-16 code units, so the text is converted first.
    // U+00E9 gives "%C3%A9"; with `decompose` it is split into 'e' and U+0301 beforehand and gives
    // "e%CC%81".
    StStringConverter<char> bytes(text, VTC_UTF_8, eCRM_LF);
    const std::array<bool, 256>& escaped = bracketSet ? Escapes().bracket : Escapes().plain;
    const char* data = bytes.GetCPointer();
    const size_t size = bytes.GetSize();
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        // The cast to unsigned matters: where char is signed, a byte from 0x80 up would become a
        // negative index into the table.
        const auto byte = static_cast<unsigned char>(data[i]);
        bool escape = escaped[byte];
        if (keepColons && byte == ':')
            escape = false;
        if (keepBackslashU && byte == '\\' && i + 1 < size && data[i + 1] == 'u')
            escape = false;
        if (escape) {
            result += '%';
            result += kHex[byte >> 4];
            result += kHex[byte & 0x0F];
        } else {
            result += static_cast<char>(byte);
        }
    }
    if (result.empty())
        text.Clear();
    else
        text.FromBlock(result.data(), result.size(), VTC_UTF_8);
}

void VURL::Decode(VString& text)
{
    // A text without '%' is returned untouched, which also means that it is not composed.
    if (text.FindUniChar(u'%') == 0)
        return;
    // The pointer is into the caller's text, so the result is collected apart and assigned once
    // reading is over.
    const UniChar* units = text.GetCPointer();
    const int32 length = text.GetLength();
    VString result;
    int32 i = 0;
    while (i < length) {
        // A '%' with fewer than two code units after it cannot be an escape and is copied
        // literally.
        if (units[i] != u'%' || i + 2 >= length) {
            result.AppendUniChar(units[i]);
            ++i;
            continue;
        }
        std::string bytes;
        // Adjacent escapes are gathered before conversion, because one UTF-8 character can span
        // several: "%C3%A9" must be read as a pair to give U+00E9. A byte on its own cannot be a
        // character outside ASCII in UTF-8, so it is read as ISO 8859-1, and "%E9" gives U+00E9
        // too.
        while (i + 2 < length && units[i] == u'%') {
            bytes += static_cast<char>(HexValue(units[i + 1]) * 16 + HexValue(units[i + 2]));
            i += 3;
        }
        VString piece;
        piece.FromBlock(bytes.data(), bytes.size(), bytes.size() == 1 ? VTC_ISO_8859_1 : VTC_UTF_8);
        result.AppendString(piece);
    }
    // Joins a base letter with a combining mark that came from an escape: "e%CC%81" ends as the
    // single character U+00E9.
    result.Compose();
    text = result;
}

void VURL::ParseNetLocation(const VString& location, VString* user, VString* password, VString* host, VString* port)
{
    VString userInfo;
    VString hostAndPort = location;
    const int32 at = location.FindUniChar(u'@');
    if (at != 0) {
        userInfo = location.Before(at);
        hostAndPort = location.After(at);
    }
    VString userText = userInfo;
    VString passwordText;
    // The first colon splits the user information, so a password may itself contain colons:
    // "u:a:b" gives the user "u" and the password "a:b".
    if (const int32 colon = userInfo.FindUniChar(kColon); colon != 0) {
        userText = userInfo.Before(colon);
        passwordText = userInfo.After(colon);
    }
    VString hostText;
    VString portText;
    // A bracketed host holds colons of its own, so the port is sought after the ']'. In
    // "[::1]:8080" the bracket closes at 5, the host takes 5 - 2 = 3 units, "::1", and the port is
    // "8080". Without brackets the last colon separates the port.
    if (BeginsWith(hostAndPort, u'[')) {
        if (const int32 close = hostAndPort.FindUniChar(u']'); close != 0) {
            hostText = VString(hostAndPort.GetCPointer() + 1, close - 2);
            if (const int32 colon = FindFrom(hostAndPort, kColon, close + 1); colon != 0)
                portText = hostAndPort.After(colon);
        }
    } else if (const int32 colon = hostAndPort.FindUniChar(kColon, hostAndPort.GetLength(), true); colon != 0) {
        hostText = hostAndPort.Before(colon);
        portText = hostAndPort.After(colon);
    } else {
        hostText = hostAndPort;
    }
    // The outputs are optional and are written after all reading is done, so one of them may even
    // be the string passed as the location.
    if (user != nullptr)
        *user = userText;
    if (password != nullptr)
        *password = passwordText;
    if (host != nullptr)
        *host = hostText;
    if (port != nullptr)
        *port = portText;
}

bool VURL::_ContainsOnlySafeCharacters(const VString& text)
{
    for (int32 i = 0; i < text.GetLength(); ++i) {
        if (!IsSafe(text.GetCPointer()[i]))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Path-text conversions

void VURL::Convert(VString& text, EURLPathStyle from, EURLPathStyle to, bool relative)
{
    // Pairs not named here, Windows with HFS among them, leave the text unchanged. `relative`
    // matters only where HFS is involved.
    if (from == eURL_POSIX_STYLE && to == eURL_WIN_STYLE)
        POSIX_to_WIN(text);
    else if (from == eURL_WIN_STYLE && to == eURL_POSIX_STYLE)
        WIN_to_POSIX(text);
    else if (from == eURL_POSIX_STYLE && to == eURL_HFS_STYLE)
        POSIX_to_HFS(text, relative);
    else if (from == eURL_HFS_STYLE && to == eURL_POSIX_STYLE)
        HFS_to_POSIX(text, relative);
}

void VURL::POSIX_to_HFS(VString& text, bool relative)
{
    if (!relative) {
        VString copy = text;
        copy.Decompose();
        // The converted path is a block owned by this function, so it is released before the
        // outcome is tested. If the system conversion fails, the text rules below apply to
        // absolute paths as well.
        char* posix = XMacFile::AllocatePosixPathFromString(copy);
        VString native;
        const bool converted = XMacFile::PosixFullPathToHFS(posix, true, native);
        VMemory::DisposePtr(posix);
        if (converted) {
            text = native;
            return;
        }
    }
    // Textual rules: a run of '/' is one separator, "./" is skipped, "../"
    // adds a separator (a parent step), ':' inside a name is written '/'.
    const UniChar* units = text.GetCPointer();
    const int32 length = text.GetLength();
    std::u16string out;
    out.reserve(static_cast<size_t>(length) + 1);
    // Separators are counted and not written until the next name character or the end, so that
    // parent steps add to the run. In "a/../b" the slash makes it 1 and "../" makes it 2, which
    // gives "a::b"; "a//b" gives "a:b".
    int32 pending = 0;
    bool afterSlash = false;  // the last code unit consumed was a separator
    int32 i = 0;
    while (i < length) {
        // Dots have a special meaning only where a component begins, and only if '/' or the end
        // follows them; names such as ".profile", "a.b" and "..." are copied as they are.
        const bool stepStart = i == 0 || units[i - 1] == kSlash;
        if (stepStart && units[i] == u'.') {
            const bool dotEnd = i + 1 == length;
            const bool dotSlash = i + 1 < length && units[i + 1] == kSlash;
            if (dotEnd || dotSlash) {
                i += dotEnd ? 1 : 2;
                afterSlash = true;
                continue;
            }
            if (i + 1 < length && units[i + 1] == u'.') {
                const bool dotDotEnd = i + 2 == length;
                const bool dotDotSlash = i + 2 < length && units[i + 2] == kSlash;
                if (dotDotEnd || dotDotSlash) {
                    ++pending;
                    i += dotDotEnd ? 2 : 3;
                    afterSlash = true;
                    continue;
                }
            }
        }
        const UniChar c = units[i++];
        if (c == kSlash) {
            if (!afterSlash)
                ++pending;
            afterSlash = true;
            continue;
        }
        out.append(static_cast<size_t>(pending), u':');
        pending = 0;
        afterSlash = false;
        // ':' separates names in HFS, so inside a name it is exchanged for '/'. HFS_to_POSIX makes
        // the opposite exchange, which lets such names survive both ways.
        out += c == kColon ? u'/' : static_cast<char16_t>(c);
    }
    out.append(static_cast<size_t>(pending), u':');
    text.FromUniString(reinterpret_cast<const UniChar*>(out.data()), static_cast<int32>(out.size()));
}

void VURL::HFS_to_POSIX(VString& text, bool relative)
{
    if (text.IsEmpty())
        return;
    if (!relative) {
        VString posix;
        XMacFile::HFSFullPathToPosix(text, posix);
        text = posix;
        return;
    }
    // Each run of n colons between names is '/' and n-1 parent steps; a run
    // at the start is n-1 parent steps alone.
    const UniChar* units = text.GetCPointer();
    const int32 length = text.GetLength();
    std::u16string out;
    out.reserve(static_cast<size_t>(length) + 8);
    int32 i = 0;
    while (i < length) {
        if (units[i] != kColon) {
            out += units[i] == kSlash ? u':' : static_cast<char16_t>(units[i]);
            ++i;
            continue;
        }
        const bool atStart = i == 0;
        int32 run = 0;
        while (i < length && units[i] == kColon) {
            ++run;
            ++i;
        }
        // Undoes the counting in POSIX_to_HFS. "a::b" has a run of 2, giving '/' and one "../",
        // hence "a/../b". At the start no slash is written, since that would make the path
        // absolute: ":a" gives "a" and "::a" gives "../a".
        if (!atStart)
            out += u'/';
        for (int32 k = 1; k < run; ++k)
            out += u"../";
    }
    text.FromUniString(reinterpret_cast<const UniChar*>(out.data()), static_cast<int32>(out.size()));
}

void VURL::POSIX_to_WIN(VString& text)
{
    // Only the separator is replaced, with no escaping, so a POSIX name that contains a backslash
    // does not survive the way back: "a\b" returns as "a/b".
    text.Exchange(kSlash, kBackslash);
}

void VURL::WIN_to_POSIX(VString& text)
{
    text.Exchange(kBackslash, kSlash);
}

}  // namespace vemo
