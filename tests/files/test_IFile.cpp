/*
 * Checks file name escaping, text and JSON file content, and the hooks that tie files to JSON
 * values. The content tests work on real files in a TempFolder and compare results as UTF-8 or raw
 * bytes, so a wrong charset or line ending shows up. Files made with new are given back with
 * Release. The hook test changes state that would outlive it and so sets the hooks back to null at
 * its end.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"
#include "toolbox/files/IFile.h"
#include "toolbox/files/ReservedFileCharacters.h"
#include "toolbox/files/VFile.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {
namespace {

// Encoding turns a reserved character into % and two upper-case hex digits: ':' is 0x3A, so "a:b"
// becomes "a%3Ab". The percent sign is escaped too; otherwise a text holding "%41" would decode to
// "A" and not come back.
TEST(ReservedFileCharacters, EncodeAndDecode)
{
    const struct {
        const char16_t* text;
        const char16_t* encoded;
    } encodings[] = {
        {u"a:b/c", u"a%3Ab%2Fc"},
        {u"50%", u"50%25"},
        {u"tab\there", u"tab%09here"},
        {u"plain name.txt", u"plain name.txt"},
        {u"\u00e9\u007f", u"\u00e9\u007f"},  // above 128 and DEL stay
        {u"<>?*|\"\\", u"%3C%3E%3F%2A%7C%22%5C"},
    };
    for (const auto& c : encodings) {
        const VString text(reinterpret_cast<const UniChar*>(c.text));
        EXPECT_EQ(to_string(EncodeReservedFileCharacters(text)),
                  to_string(VString(reinterpret_cast<const UniChar*>(c.encoded))))
            << to_string(text);
    }
    // Decoding accepts more than encoding produces: lower-case digits work and an escaped ordinary
    // letter is decoded, but a % without two characters after it stays as it is.
    const struct {
        const char* text;
        const char* decoded;
    } decodings[] = {
        {"a%3Ab", "a:b"}, {"a%3ab", "a:b"}, {"end%", "end%"}, {"end%4", "end%4"}, {"%41", "A"}, {"none", "none"},
    };
    for (const auto& c : decodings)
        EXPECT_EQ(to_string(DecodeReservedFileCharacters(VString(c.text))), c.decoded) << c.text;
    const VString zero = DecodeReservedFileCharacters(VString("x%zzy"));
    // The result is x, unit 0 and y. ASSERT ends the test on a wrong length, since the next check
    // reads through the pointer.
    ASSERT_EQ(zero.GetLength(), 3);
    EXPECT_EQ(zero.GetCPointer()[1], 0);  // two non-digits give code unit 0

    // Decoding the encoding gives any text back.
    std::mt19937 random(108);
    // The fixed seed repeats the same texts on each run. Lengths run from 0 to 11 and units from 1
    // to 200, a range that takes in control characters, '%' and '/' but not 0.
    for (int round = 0; round < 500; ++round) {
        VString text;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i)
            text.AppendUniChar(static_cast<UniChar>(1 + random() % 200));
        EXPECT_TRUE(DecodeReservedFileCharacters(EncodeReservedFileCharacters(text)).EqualToStringRaw(text));
    }
}

TEST(IFileContent, TextAndJSON)
{
    test::TempFolder temp;
    const auto file = [&](const char* name, std::string_view content) {
        return new VFile(VString(temp.Write(name, content).string().c_str()), FPS_POSIX);
    };
    // Three mark bytes, then UTF-8. Read as ISO 8859-1, C3 A9 would give two characters instead of
    // U+00E9.
    VFile* bom = file("bom.txt", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\r\nsecond");
    VString text;
    EXPECT_EQ(bom->GetContentAsString(text, VTC_ISO_8859_1, eCRM_LF), VE_OK);  // the mark wins
    EXPECT_EQ(to_string(text), "\xC3\xA9t\xC3\xA9\nsecond");
    bom->Release();
    // A lone E9 at the end is not valid UTF-8, so the expected text depends on the requested set
    // being used.
    VFile* latin = file("latin.txt", "caf\xE9");
    EXPECT_EQ(latin->GetContentAsString(text, VTC_ISO_8859_1, eCRM_NATIVE), VE_OK);
    EXPECT_EQ(to_string(text), "caf\xC3\xA9");
    latin->Release();

    VFile* json = file("data.json", "{\"name\": \"x\", \"n\": 3}");
    VJSONValue value;
    EXPECT_EQ(json->GetContentAsJSON(value, VTC_UTF_8), VE_OK);
    VString name;
    value.GetProperty("name").GetString(name);
    EXPECT_EQ(to_string(name), "x");
    json->Release();
    VFile* broken = file("broken.json", "{\"name\": ");
    VJSONValue kept(VString("kept"));
    StErrorContextInstaller errors(true, true);
    EXPECT_NE(broken->GetContentAsJSON(kept, VTC_UTF_8), VE_OK);
    EXPECT_TRUE(kept.IsString());  // left as it was
    broken->Release();
    VFile* missing = new VFile(VString((temp.Path() / "none").string().c_str()), FPS_POSIX);
    // Filled first to show that a failed text read empties its output, unlike the failed JSON read
    // above.
    text = VString("old");
    EXPECT_EQ(missing->GetContentAsString(text, VTC_UTF_8, eCRM_NATIVE), VE_FILE_NOT_FOUND);
    EXPECT_TRUE(text.IsEmpty());
    missing->Release();
}

TEST(IFileContent, TextWrites)
{
    test::TempFolder temp;
    const struct {
        const char* text;
        CharSet charSet;
        ECarriageReturnMode mode;
        bool withBOM;
        // A std::string, because the UTF-16 case holds a zero byte that would end a C string: FE
        // FF 00 41.
        std::string bytes;
    } cases[] = {
        {"\xC3\xA9t\xC3\xA9", VTC_UTF_8, eCRM_NATIVE, true, "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9"},
        {"\xC3\xA9t\xC3\xA9", VTC_UTF_8, eCRM_NATIVE, false, "\xC3\xA9t\xC3\xA9"},
        {"", VTC_UTF_8, eCRM_NATIVE, true, ""},                         // an empty text: no mark either
        {"caf\xC3\xA9", VTC_ISO_8859_1, eCRM_NATIVE, true, "caf\xE9"},  // no mark for Latin-1
        {"a\nb", VTC_UTF_8, eCRM_CRLF, false, "a\r\nb"},
        {"a\r\nb", VTC_UTF_8, eCRM_LF, false, "a\nb"},
        {"A", VTC_UTF_16_BIGENDIAN, eCRM_NATIVE, true, std::string("\xFE\xFF\0A", 4)},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string name = "t" + std::to_string(index++) + ".txt";
        VFile* file = new VFile(VString((temp.Path() / name).string().c_str()), FPS_POSIX);
        EXPECT_EQ(file->SetContentAsString(VString(c.text), c.charSet, c.mode, c.withBOM), VE_OK) << name;
        EXPECT_EQ(test::ReadWholeFile(temp.Path() / name), c.bytes) << name;
        // The mark wins whatever set the reader asks for.
        VString back;
        // The case with an empty text comes here too: its file has no mark, and zero bytes are an
        // empty text in either set.
        if (c.withBOM && c.charSet == VTC_UTF_8) {
            EXPECT_EQ(file->GetContentAsString(back, VTC_ISO_8859_1, eCRM_NATIVE), VE_OK);
            EXPECT_EQ(to_string(back), c.text);
        }
        file->Release();
    }

    // A set without a converter writes nothing and says so.
    VFile* none = new VFile(VString((temp.Path() / "none.txt").string().c_str()), FPS_POSIX);
    StErrorContextInstaller errors(true, true);
    EXPECT_EQ(none->SetContentAsString(VString("x"), static_cast<CharSet>(-9999), eCRM_NATIVE, false),
              VE_STREAM_NO_TEXT_CONVERTER);
    // An empty file left behind by the failed write would fail here.
    EXPECT_FALSE(none->Exists());
    none->Release();
}

}  // namespace
}  // namespace vemo

#include "toolbox/files/FileJSONHooks.h"

namespace vemo {
namespace {

// At file level because the extractor lambda captures nothing and could not reach a local variable
// of the test.
IFile* gExtracted = nullptr;

TEST(FileJSONHooks, DefaultsAndHooks)
{
    EXPECT_EQ(ExtractFile(VJSONValue()), nullptr);
    EXPECT_EQ(ExtractFolder(VJSONValue()), nullptr);
    EXPECT_EQ(WrapFile(nullptr).GetType(), JSON_undefined);
    EXPECT_EQ(WrapFolder(nullptr).GetType(), JSON_undefined);
    VFile* file = new VFile(VString("/tmp/hooked.txt"), FPS_POSIX);
    gExtracted = file;
    SetFileFolderExtractorAndWrapper([](const VJSONValue&) { return gExtracted; }, nullptr,
                                     [](IFile*) { return VJSONValue(VString("wrapped")); }, nullptr);
    EXPECT_EQ(ExtractFile(VJSONValue()), file);
    EXPECT_EQ(WrapFile(file).GetType(), JSON_string);
    // The folder hooks were passed as null, so the default still answers while the file hooks are
    // in place.
    EXPECT_EQ(ExtractFolder(VJSONValue()), nullptr);
    // Later extractions would otherwise return gExtracted, which still points at the file released
    // below.
    SetFileFolderExtractorAndWrapper(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(ExtractFile(VJSONValue()), nullptr);
    file->Release();
}

}  // namespace
}  // namespace vemo
