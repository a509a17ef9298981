// Parses arbitrary text as URLs (plain and percent-encoded) and as native and
// POSIX paths, and drives every getter and edit on the result. Encoding must
// give only safe characters and decode back to the text; a valid native path
// must keep the path grammar, and on the root volume convert to POSIX and
// back to itself; building from a POSIX path must be idempotent.

#include <memory>
#include <string>

#include "tests/fuzz/FuzzCheck.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VURL.h"

namespace {

using namespace vemo;

// FindUniChar reports a position and gives 0 when the unit is absent, so position 0 means "not
// found" here, not the first unit.
bool HoldsUnit(const VString& text, UniChar unit)
{
    return text.FindUniChar(unit) != 0;
}

// Runs the getters on one URL, then the edits on a copy. Apart from the port range no result is
// compared: these calls only have to return normally on any text.
void DriveURL(const VString& text, bool encoded)
{
    VURL url(text, encoded);
    VString out;
    for (bool asEncoded : {false, true}) {
        url.GetAbsoluteURL(out, asEncoded);
        url.GetRelativeURL(out, asEncoded);
        url.GetNetworkLocation(out, asEncoded);
        for (EURLPathStyle style : {eURL_POSIX_STYLE, eURL_HFS_STYLE, eURL_WIN_STYLE})
            url.GetPath(out, style, asEncoded);
        url.GetParameters(out, asEncoded);
        url.GetQuery(out, asEncoded);
        url.GetFragment(out, asEncoded);
        url.GetUserName(out, asEncoded);
        url.GetPassword(out, asEncoded);
        url.GetHostName(out, asEncoded);
        url.GetPortNumber(out, asEncoded);
        url.GetResourceSpecifier(out, asEncoded);
    }
    url.GetScheme(out);
    url.GetLastPathComponent(out);
    const int32 port = url.GetPortNumber();
    // Both bounds are inclusive: -1 and 65536 pass, 65537 stops the run.
    FUZZ_CHECK(port >= -1 && port <= 65536);
    VFilePath path;
    url.GetFilePath(path);
    url.IsRoot();
    // The unique_ptr takes ownership of the returned URL and deletes it when the function ends.
    std::unique_ptr<VURL> parent(url.RetainParent());
    // The edits pile up on this one copy, so each setter works on the state the previous ones
    // left, and the last read has to cope with the sum of them.
    VURL edited(url);
    edited.SetQuery(text, encoded);
    edited.SetFragment(text, false);
    edited.SetRelativePath(text, eURL_HFS_STYLE, encoded);
    edited.ToSubFolder(text);
    edited.ToParent();
    edited.SetNetWorkLocation(text, encoded);
    edited.SetScheme(text);
    edited.GetAbsoluteURL(out, true);
    VURL based(text, VString("http://srv"), encoded);
    based.GetAbsoluteURL(out, true);
}

// Encode and Decode work in place, so each pass starts from a fresh copy and `text` stays as the
// reference for the final comparison.
void CheckEncoding(const VString& text)
{
    for (bool bracketSet : {true, false}) {
        VString encoded = text;
        VURL::Encode(encoded, false, false, bracketSet, false);
        for (int32 i = 0; i < encoded.GetLength(); ++i) {
            const UniChar c = encoded.GetCPointer()[i];
            // A space (0x20) or an é (0xE9) left as it is fails here; the space has to come out as
            // %20, whose units all lie inside the range.
            FUZZ_CHECK(c > 0x20 && c < 0x7F);
            FUZZ_CHECK(c != u' ' && c != u'"' && c != u'<' && c != u'>');
            FUZZ_CHECK(!bracketSet || (c != u'[' && c != u']'));
        }
        // The skip stands after the loop, so text with a CR still has its encoded characters
        // checked and is excused only from the comparison with the source.
        if (HoldsUnit(text, u'\r'))
            continue;  // line ends become LF
        VURL::Decode(encoded);
        FUZZ_CHECK(encoded.EqualToStringRaw(text));
    }
}

void CheckNativePath(const VString& text)
{
    VFilePath path(text, FPS_NATIVE);
    if (path.IsValid()) {
        const VString& stored = path.GetPath();
        FUZZ_CHECK(!stored.IsEmpty());
        FUZZ_CHECK(stored.GetCPointer()[0] != u':');
        // A double colon would be an empty name inside the path, as in "Root::a".
        FUZZ_CHECK(stored.FindRawString(VString("::")) == 0);
        FUZZ_CHECK(!HoldsUnit(stored, 0));
        std::vector<VString> names;
        stored.GetSubStrings(u':', names, true);
        // The way back through POSIX is asked only of paths that start at the root volume and have
        // at least one more piece after the split.
        bool plainNames = names.size() > 1 && names[0].EqualToStringRaw(VString(VFilePath::kRootVolumeName));
        // In POSIX text "." and ".." are steps, not names, so a native path holding them need not
        // come back the same.
        for (const VString& name : names)
            plainNames = plainNames && !name.EqualToStringRaw(VString(".")) && !name.EqualToStringRaw(VString(".."));
        if (plainNames) {
            VString posix;
            path.GetPosixPath(posix);
            const VFilePath back(posix, FPS_POSIX);
            FUZZ_CHECK(back.IsValid());
            FUZZ_CHECK(back.GetPath().EqualToStringRaw(stored));
        }
    }
    // Every query and edit runs on any path, valid or not.
    VString out;
    path.GetName(out);
    path.GetFileName(out, false);
    path.GetFolderName(out, false);
    path.GetExtension(out);
    path.MatchExtension(VString("txt"));
    path.GetDepth();
    path.HasParent();
    VFilePath other;
    path.GetParent(other);
    path.GetFolder(other);
    path.GetRelativePosixPath(VFilePath(VString("Root:"), FPS_NATIVE), out);
    // Edits go to a copy, so the URL built further down still starts from the unedited path.
    VFilePath edited = path;
    edited.SetFileExtension(VString("x"));
    edited.SetFolderExtension(VString());
    edited.SetFolderName(VString("f"), false);
    edited.RemoveBlanks();
    edited.ToSubFolder(VString("s")).ToSubFile(VString("t"));
    edited.ToParent().ToFolder();
    // The same text is joined to one base folder under both grammars; neither result is examined.
    const VFilePath joined(VFilePath(VString("Root:a:"), FPS_NATIVE), text, FPS_POSIX);
    const VFilePath joinedNative(VFilePath(VString("Root:a:"), FPS_NATIVE), text, FPS_NATIVE);
    VURL url(path);
    url.GetAbsoluteURL(out, true);
    // ResolveRelativePosix is given a copy because `text` is const.
    VString posixText = text;
    VFilePath::ResolveRelativePosix(posixText);
}

// The comparison is between the two paths, not between `posix` and `text`, since the input may
// spell a path differently from the way GetPosixPath writes it.
void CheckPosixPath(const VString& text)
{
    const VFilePath path(text, FPS_POSIX);
    if (!path.IsValid())
        return;
    VString posix;
    path.GetPosixPath(posix);
    const VFilePath again(posix, FPS_POSIX);
    FUZZ_CHECK(again.IsValid());
    FUZZ_CHECK(again.GetPath().EqualToStringRaw(path.GetPath()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    VString text;
    // One decoded string serves all the checks, which take it by const reference, so their order
    // does not matter. Empty input is not skipped.
    text.FromBlock(data, size, VTC_UTF_8);
    DriveURL(text, false);
    DriveURL(text, true);
    CheckEncoding(text);
    CheckNativePath(text);
    CheckPosixPath(text);
    return 0;
}
