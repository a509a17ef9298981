/*
 * Checks VURL from text to parts and back: parsing, percent coding, network locations, setters,
 * folder moves, file paths and path-style conversion. Many tests walk a table and stream the input
 * into the assertion, so a failing row names itself. Text makes VString comparable with
 * std::string, and Split gathers the parts of one URL. The setter and folder tests edit one URL in
 * steps, so each expectation depends on the calls before it. Native paths here start with the
 * volume name Root, which must stand for "/" where the tests run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VURL.h"

namespace vemo {
namespace {

std::string Text(const VString& text)
{
    return to_string(text);
}

// The tables brace-initialise this by position, and as the fields share one type, reordering them
// would shift the expectations without a compile error.
struct Parts {
    std::string scheme, location, path, parameters, query, fragment;
};

// The getters overwrite one shared VString, so each result is copied out before the next call.
// GetScheme takes no encoding flag.
Parts Split(const VURL& url, bool encoded = false)
{
    Parts parts;
    VString text;
    url.GetScheme(text);
    parts.scheme = Text(text);
    url.GetNetworkLocation(text, encoded);
    parts.location = Text(text);
    url.GetRelativePath(text, eURL_POSIX_STYLE, encoded);
    parts.path = Text(text);
    url.GetParameters(text, encoded);
    parts.parameters = Text(text);
    url.GetQuery(text, encoded);
    parts.query = Text(text);
    url.GetFragment(text, encoded);
    parts.fragment = Text(text);
    return parts;
}

TEST(VURL, Parse)
{
    const struct {
        const char* text;
        bool parsed;
        Parts parts;
    } cases[] = {
        {"scheme://srv/a/b;p?q#f", true, {"scheme", "srv", "a/b", "p", "q", "f"}},
        {"scheme://srv", false, {"scheme", "srv", "", "", "", ""}},
        {"a/b", false, {"", "", "a/b", "", "", ""}},
        {"scheme://srv?x=1", true, {"scheme", "srv", "", "", "x=1", ""}},
        {"http://u:p@host:8080/x/y?k=v#top", true, {"http", "u:p@host:8080", "x/y", "", "k=v", "top"}},
        {"scheme://srv/a?q;p", true, {"scheme", "srv", "a", "p", "q", ""}},
        {"file:///Users/user/", true, {"file", "", "Users/user/", "", "", ""}},
        {"a/b://c", false, {"", "", "a/b://c", "", "", ""}},
        {"://srv/x", true, {"", "srv", "x", "", "", ""}},
        {"", true, {"", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        const VURL url(VString(c.text), false);
        EXPECT_EQ(url.IsParsed(), c.parsed) << c.text;
        const Parts parts = Split(url);
        EXPECT_EQ(parts.scheme, c.parts.scheme) << c.text;
        EXPECT_EQ(parts.location, c.parts.location) << c.text;
        EXPECT_EQ(parts.path, c.parts.path) << c.text;
        EXPECT_EQ(parts.parameters, c.parts.parameters) << c.text;
        EXPECT_EQ(parts.query, c.parts.query) << c.text;
        EXPECT_EQ(parts.fragment, c.parts.fragment) << c.text;
    }
}

TEST(VURL, EncodeAndDecode)
{
    // Escapes are written per UTF-8 byte, so the one character C3 A9 becomes "%C3%A9". A '%' is
    // escaped too, which means that encoding a text twice changes it again. CR LF and a lone CR
    // each become a single %0A, and bracketSet decides whether '[' and ']' are escaped.
    const struct {
        const char* text;
        bool bracketSet;
        const char* encoded;
    } encodings[] = {
        {"a b[c]\xC3\xA9", true, "a%20b%5Bc%5D%C3%A9"},
        {"a b[c]\xC3\xA9", false, "a%20b[c]%C3%A9"},
        {"<>\"#%{}|\\^`", true, "%3C%3E%22%23%25%7B%7D%7C%5C%5E%60"},
        {"a:b/c?d=e&f", true, "a:b/c?d=e&f"},
        {"line\r\nnext\rlast", true, "line%0Anext%0Alast"},
        {"", true, ""},
    };
    for (const auto& c : encodings) {
        VString text(c.text);
        VURL::Encode(text, false, false, c.bracketSet, false);
        EXPECT_EQ(Text(text), c.encoded) << c.text;
    }
    VString backslash("\\u00e9\\x");
    VURL::Encode(backslash, false, false, true, true);
    EXPECT_EQ(Text(backslash), "\\u00e9%5Cx");

    // Hex digits count in either case. A cut-off escape such as "%4" or a lone "%" passes through
    // as it stands instead of failing.
    const struct {
        const char* text;
        const char* decoded;
    } decodings[] = {
        {"%41%42", "AB"},
        {"%C3%A9", "\xC3\xA9"},
        {"%E9", "\xC3\xA9"},  // one byte: ISO-8859-1
        {"a%4", "a%4"},
        {"%", "%"},
        {"x%20y%2fz", "x y/z"},
        {"plain", "plain"},
        {"%e6%97%a5%2B", "\xE6\x97\xA5+"},
    };
    for (const auto& c : decodings) {
        VString text(c.text);
        VURL::Decode(text);
        EXPECT_EQ(Text(text), c.decoded) << c.text;
    }
}

TEST(VURL, EncodedTextsAreDecodedIntoParts)
{
    // The true flag says that the text is already encoded, so the parts are stored decoded:
    // "%5Bx%5D" reads back as "[x]".
    const VURL url(VString("http://srv/a%20b/c%C3%A9?q=%5Bx%5D#f%23"), true);
    const Parts parts = Split(url);
    EXPECT_EQ(parts.path, "a b/c\xC3\xA9");
    EXPECT_EQ(parts.query, "q=[x]");
    EXPECT_EQ(parts.fragment, "f#");
    VString text;
    url.GetAbsoluteURL(text, true);
    EXPECT_EQ(Text(text), "http://srv/a%20b/c%C3%A9?q=%5Bx%5D#f%23");  // the kept encoded text
    url.GetAbsoluteURL(text, false);
    EXPECT_EQ(Text(text), "http://srv/a b/c\xC3\xA9?q=[x]#f#");
    // The path comes without the slash that follows the network location.
    url.GetPath(text, eURL_POSIX_STYLE, true);
    EXPECT_EQ(Text(text), "a%20b/c%C3%A9");

    // A text with unsafe characters is not kept: the absolute URL is rebuilt.
    const VURL rebuilt(VString("http://srv/a b"), true);
    rebuilt.GetAbsoluteURL(text, true);
    EXPECT_EQ(Text(text), "http://srv/a%20b");
    const VURL blank(VString("about:blank"), false);
    blank.GetAbsoluteURL(text, true);
    EXPECT_EQ(Text(text), "about:blank");
}

TEST(VURL, NetworkLocation)
{
    // Brackets keep the colons of "::1" out of the port search and are stripped from the host; an
    // unclosed one leaves host and port empty. The port text is returned as written, even when it
    // is no usable number. The numeric port is 0 when none is given and -1 for "80 80" or a
    // twenty-digit value, which must not wrap round.
    const struct {
        const char* location;
        const char* user;
        const char* password;
        const char* host;
        const char* port;
        int32 portNumber;
    } cases[] = {
        {"user:secret@host:8080", "user", "secret", "host", "8080", 8080},
        {"srv:80 80", "", "", "srv", "80 80", -1},
        {"srv", "", "", "srv", "", 0},
        {"[::1]:631", "", "", "::1", "631", 631},
        {"[::1]", "", "", "::1", "", 0},
        {"[::1", "", "", "", "", 0},
        {"who@srv:65536", "who", "", "srv", "65536", 65536},
        {"srv:65537", "", "", "srv", "65537", -1},
        {"srv:99999999999999999999", "", "", "srv", "99999999999999999999", -1},
        {"srv:8a0", "", "", "srv", "8a0", 80},
    };
    for (const auto& c : cases) {
        // Fresh strings per row keep a result of the previous row from passing for this one.
        VString user, password, host, port;
        VURL::ParseNetLocation(VString(c.location), &user, &password, &host, &port);
        EXPECT_EQ(Text(user), c.user) << c.location;
        EXPECT_EQ(Text(password), c.password) << c.location;
        EXPECT_EQ(Text(host), c.host) << c.location;
        EXPECT_EQ(Text(port), c.port) << c.location;
        const VURL url(VString("scheme://") + VString(c.location) + VString("/x"), false);
        EXPECT_EQ(url.GetPortNumber(), c.portNumber) << c.location;
        url.GetHostName(host, false);
        EXPECT_EQ(Text(host), c.host) << c.location;
    }
    VURL::ParseNetLocation(VString("a@b"), nullptr, nullptr, nullptr, nullptr);  // every out may be null
}

TEST(VURL, Setters)
{
    VURL url(VString("scheme://srv/a/b;p?q#f"), false);
    // The value is passed as encoded, so %3D is stored as '='.
    url.SetQuery(VString("x%3Dy"), true);
    VString text;
    url.GetAbsoluteURL(text, false);
    EXPECT_EQ(Text(text), "scheme://srv/a/b;p?x=y#f");
    // Setting an empty part also drops its delimiter: neither '#' nor ';' is left in the rebuilt
    // text.
    url.SetFragment(VString(), false);
    url.SetParameters(VString(), false);
    // This replaces the whole path "a/b", and the Windows separator is turned into '/'.
    url.SetRelativePath(VString("c\\d"), eURL_WIN_STYLE, false);
    url.GetAbsoluteURL(text, false);
    EXPECT_EQ(Text(text), "scheme://srv/c/d?x=y");
    url.SetScheme(VString("other"));
    url.SetNetWorkLocation(VString("host:1"), false);
    url.GetAbsoluteURL(text, false);
    EXPECT_EQ(Text(text), "other://host:1/c/d?x=y");
    EXPECT_TRUE(url.IsScheme(VString("other")));
    EXPECT_FALSE(url.IsScheme(VString("OTHER")));

    // A network location given to a URL that had none is a network location.
    VURL file(VString("file:///a/b"), false);
    file.SetNetWorkLocation(VString("srv"), false);
    file.GetAbsoluteURL(text, false);
    EXPECT_EQ(Text(text), "file://srv/a/b");
    EXPECT_EQ(Split(file).location, "srv");

    // A URL whose text does not parse is left alone.
    VURL unparsed(VString("scheme://srv"), false);
    unparsed.SetRelativePath(VString("x"));
    unparsed.GetAbsoluteURL(text, false);
    EXPECT_EQ(Text(text), "scheme://srv");
}

TEST(VURL, ParentsAndSubFolders)
{
    VURL url(VString("scheme://srv/a/b/"), false);
    EXPECT_FALSE(url.IsRoot());
    EXPECT_TRUE(url.ToParent());
    VString text;
    url.GetAbsoluteURL(text, false);
    EXPECT_EQ(Text(text), "scheme://srv/a/");
    // A URL with a single folder left counts as root, so ToParent refuses to move and RetainParent
    // returns null.
    EXPECT_TRUE(url.IsRoot());
    EXPECT_FALSE(url.ToParent());
    EXPECT_EQ(url.RetainParent(), nullptr);
    // The name is appended without a final '/', so "a/" becomes "a/c" and a second step down has
    // nothing to attach to.
    EXPECT_TRUE(url.ToSubFolder(VString("c")));
    url.GetAbsoluteURL(text, false);
    EXPECT_EQ(Text(text), "scheme://srv/a/c");
    EXPECT_FALSE(url.ToSubFolder(VString("d")));  // no final '/'
    url.GetLastPathComponent(text);
    EXPECT_EQ(Text(text), "c");

    const VURL deep(VString("scheme://srv/x/y z/"), false);
    // The caller owns the returned parent; deep itself is not changed.
    std::unique_ptr<VURL> parent(deep.RetainParent());
    ASSERT_NE(parent, nullptr);
    parent->GetAbsoluteURL(text, false);
    EXPECT_EQ(Text(text), "scheme://srv/x/");
    // The last component ignores the final '/' and comes back encoded, although the URL was built
    // from plain text.
    deep.GetLastPathComponent(text);
    EXPECT_EQ(Text(text), "y%20z");
    deep.GetResourceSpecifier(text, false);
    EXPECT_EQ(Text(text), "");
    const VURL withQuery(VString("scheme://srv/x?q#f"), false);
    withQuery.GetResourceSpecifier(text, false);
    EXPECT_EQ(Text(text), "?q#f");
}

TEST(VURL, RelativeURL)
{
    // The result holds the scheme and location as well. Encoding touches the spaces inside the
    // parts but not the delimiters ';', '?' and '#'.
    const VURL url(VString("scheme://srv/a b/c;p?q r#f"), false);
    VString text;
    url.GetRelativeURL(text, true);
    EXPECT_EQ(Text(text), "scheme://srv/a%20b/c;p?q%20r#f");
    url.GetRelativeURL(text, false);
    EXPECT_EQ(Text(text), "scheme://srv/a b/c;p?q r#f");
}

TEST(VURL, FileURLs)
{
    // A native name may hold '/', and a POSIX name ':', so the two are swapped: "x/y" becomes
    // "x:y". Characters such as '#', '?' and ';' belong to the file name here and must survive the
    // way back through GetFilePath.
    const struct {
        const char* native;
        const char* url;
    } cases[] = {
        {"Root:Users:user:notes.txt", "file:///Users/user/notes.txt"},
        {"Root:Users:user:", "file:///Users/user/"},
        {"Root:", "file:///"},
        {"Root:a b:c#d?e;f", "file:///a b/c#d?e;f"},
        {"Root:a:x/y", "file:///a/x:y"},
    };
    for (const auto& c : cases) {
        const VFilePath path(VString(c.native), FPS_NATIVE);
        const VURL url(path);
        VString text;
        url.GetAbsoluteURL(text, false);
        EXPECT_EQ(Text(text), c.url) << c.native;
        VFilePath back;
        EXPECT_TRUE(url.GetFilePath(back)) << c.native;
        EXPECT_EQ(Text(back.GetPath()), c.native) << c.native;
    }
    const VURL encoded(VFilePath(VString("Root:a b:c%d"), FPS_NATIVE));
    VString text;
    encoded.GetAbsoluteURL(text, true);
    EXPECT_EQ(Text(text), "file:///a%20b/c%25d");

    // Braces are needed: with parentheses this line would declare a function.
    VURL empty{VFilePath()};
    empty.GetAbsoluteURL(text, false);
    EXPECT_TRUE(text.IsEmpty());

    // The path starts out valid, to show that a failed GetFilePath clears it.
    VFilePath out(VString("Root:x"), FPS_NATIVE);
    EXPECT_FALSE(VURL(VString("http://srv/a"), false).GetFilePath(out));
    EXPECT_FALSE(out.IsValid());
    EXPECT_TRUE(out.GetPath().IsEmpty());
    // GetFilePath accepts the scheme in upper case, unlike IsScheme, which compares exactly.
    EXPECT_TRUE(VURL(VString("FILE:///etc/hosts"), false).GetFilePath(out));
    EXPECT_EQ(Text(out.GetPath()), "Root:etc:hosts");

    // No volume is stripped here: "a" stays the first folder of the path, hence the three slashes.
    VURL fromText(VString("a:b:c"), eURL_HFS_STYLE, VString("file://"));
    fromText.GetAbsoluteURL(text, false);
    EXPECT_EQ(Text(text), "file:///a/b/c");
    // The leading backslashes do not add empty segments, so "srv" lands in the place of the
    // network location.
    VURL fromWindows(VString("\\\\srv\\share"), eURL_WIN_STYLE, VString("smb://"));
    fromWindows.GetAbsoluteURL(text, false);
    EXPECT_EQ(Text(text), "smb://srv/share");
}

TEST(VURL, StringsWithABase)
{
    // Base and text are joined by exactly one '/', whether or not the text starts with one. A text
    // with its own scheme ignores the base.
    const struct {
        const char* text;
        const char* base;
        const char* url;
    } cases[] = {
        {"a/b", "http://srv", "http://srv/a/b"},
        {"/a/b", "http://srv", "http://srv/a/b"},
        {"ftp://other/x", "http://srv", "ftp://other/x"},
        {"a/b", "", "a/b"},
    };
    for (const auto& c : cases) {
        const VURL url(VString(c.text), VString(c.base), false);
        VString text;
        url.GetAbsoluteURL(text, false);
        EXPECT_EQ(Text(text), c.url) << c.text;
    }
    // The check looks at single characters, not at complete escapes, so the cut-off "%9" passes.
    EXPECT_TRUE(VURL::_ContainsOnlySafeCharacters(VString("a:/?#[]@!$&'()*+,;=-._~%9")));
    EXPECT_FALSE(VURL::_ContainsOnlySafeCharacters(VString("a b")));
    EXPECT_FALSE(VURL::_ContainsOnlySafeCharacters(VString("\xC3\xA9")));
    EXPECT_TRUE(VURL::_ContainsOnlySafeCharacters(VString()));
}

TEST(VURL, PathStyleConversions)
{
    // In HFS style an extra colon means one folder up, so "a/../b" becomes "a::b". With relative
    // false the first HFS name is taken as a volume: "Root" turns into "/", while an unknown one
    // is kept as the first folder. A leading colon marks the path as relative even then. The HFS
    // to Windows row comes back unchanged.
    const struct {
        const char* text;
        EURLPathStyle from;
        EURLPathStyle to;
        bool relative;
        const char* result;
    } cases[] = {
        {"a/b", eURL_POSIX_STYLE, eURL_HFS_STYLE, true, "a:b"},
        {"a/b/", eURL_POSIX_STYLE, eURL_HFS_STYLE, true, "a:b:"},
        {"../x", eURL_POSIX_STYLE, eURL_HFS_STYLE, true, ":x"},
        {"a/../b", eURL_POSIX_STYLE, eURL_HFS_STYLE, true, "a::b"},
        {"./a", eURL_POSIX_STYLE, eURL_HFS_STYLE, true, "a"},
        {"a/..", eURL_POSIX_STYLE, eURL_HFS_STYLE, true, "a::"},
        {"a//b", eURL_POSIX_STYLE, eURL_HFS_STYLE, true, "a:b"},
        {"a:b/c", eURL_POSIX_STYLE, eURL_HFS_STYLE, true, "a/b:c"},
        {"/a/b", eURL_POSIX_STYLE, eURL_HFS_STYLE, false, "Root:a:b"},
        {"/", eURL_POSIX_STYLE, eURL_HFS_STYLE, false, "Root:"},
        {"a:b", eURL_HFS_STYLE, eURL_POSIX_STYLE, true, "a/b"},
        {"a:b:", eURL_HFS_STYLE, eURL_POSIX_STYLE, true, "a/b/"},
        {"a::", eURL_HFS_STYLE, eURL_POSIX_STYLE, true, "a/../"},
        {"a::b", eURL_HFS_STYLE, eURL_POSIX_STYLE, true, "a/../b"},
        {"::a", eURL_HFS_STYLE, eURL_POSIX_STYLE, true, "../a"},
        {":::", eURL_HFS_STYLE, eURL_POSIX_STYLE, true, "../../"},
        {"a/b:c", eURL_HFS_STYLE, eURL_POSIX_STYLE, true, "a:b/c"},
        {"Root:a:b:", eURL_HFS_STYLE, eURL_POSIX_STYLE, false, "/a/b/"},
        {"Root:", eURL_HFS_STYLE, eURL_POSIX_STYLE, false, "/"},
        {":a:b", eURL_HFS_STYLE, eURL_POSIX_STYLE, false, "a/b"},
        {"NoSuchVolume-vemo:a", eURL_HFS_STYLE, eURL_POSIX_STYLE, false, "/NoSuchVolume-vemo/a"},
        {"", eURL_HFS_STYLE, eURL_POSIX_STYLE, false, ""},
        {"a/b/c", eURL_POSIX_STYLE, eURL_WIN_STYLE, false, "a\\b\\c"},
        {"a\\b\\c", eURL_WIN_STYLE, eURL_POSIX_STYLE, false, "a/b/c"},
        {"a:b\\c", eURL_HFS_STYLE, eURL_WIN_STYLE, false, "a:b\\c"},
        {"a/b", eURL_POSIX_STYLE, eURL_POSIX_STYLE, false, "a/b"},
    };
    for (const auto& c : cases) {
        // Convert rewrites its argument in place, so each row needs its own copy.
        VString text(c.text);
        VURL::Convert(text, c.from, c.to, c.relative);
        EXPECT_EQ(Text(text), c.result) << c.text << " " << c.from << "->" << c.to;
    }
}

}  // namespace
}  // namespace vemo
