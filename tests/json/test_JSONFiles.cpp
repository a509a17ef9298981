// JSON text read from and written to files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/json/JSONTestText.h"
#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"
#include "toolbox/files/VFile.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VErrorTaskContext.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/json/VJSONWriter.h"

namespace vemo {
namespace {

using test::JSONText;
using test::TextOf;

// gtest makes a new fixture object for each test, so each one starts with a temporary folder of
// its own. File names may repeat between tests, and a test may count all that lies in the folder.
class JSONFiles : public ::testing::Test {
protected:
    // A file object for a path below the temporary folder (released by the
    // caller through the holder).
    VFile* File(const char* name) const
    {
        return new VFile(VString((fTemp.Path() / name).string().c_str()), FPS_POSIX);
    }
    // Gives the reference back on leaving the scope, also when a failed ASSERT ends a test early.
    // There is no check for null, and a copy would release the same file object twice, so build it
    // in place from File().
    struct Held {
        VFile* file;
        ~Held() { file->Release(); }
    };
    test::TempFolder fTemp;
};

// A value the writer refuses: an array that holds itself.
VJSONValue CyclicArray()
{
    // The pushed value refers to the array itself, so element 0 leads back to its own container
    // and a writer that simply followed it would never come to an end.
    VJSONValue array(JSON_array);
    array.GetArray()->Push(array);
    return array;
}

TEST_F(JSONFiles, ParseFileReadsUTF8AndNamesTheFileInErrors)
{
    // Starts with a text, so that the check for undefined shows that a null file not only succeeds
    // but also resets the value.
    VJSONValue value(VString("kept"));
    EXPECT_EQ(VJSONImporter::ParseFile(nullptr, value, 0), VE_OK);
    EXPECT_TRUE(value.IsUndefined());

    // The file begins with the UTF-8 byte-order mark and has a CR LF between its members. Neither
    // may reach the value, and the two bytes C3 A9 must come back as one letter.
    fTemp.Write("bom.json", "\xEF\xBB\xBF{\"name\": \"caf\xC3\xA9\",\r\n\"n\": [1, 2]}");
    const Held bom{File("bom.json")};
    EXPECT_EQ(VJSONImporter::ParseFile(bom.file, value, 0x2), VE_OK);
    EXPECT_EQ(JSONText(value), "{\"name\":\"caf\xC3\xA9\",\"n\":[1,2]}");

    fTemp.Write("broken.json", "{\"a\": 1,\n\"b\" 2}");
    const Held broken{File("broken.json")};
    StErrorContextInstaller errors(true, true);
    EXPECT_EQ(VJSONImporter::ParseFile(broken.file, value, 0x1), VE_JSON_PARSE_FAILED);
    // A failed parse resets the value, unlike a failed read, which leaves it alone (see the next
    // test).
    EXPECT_TRUE(value.IsUndefined());
    // The details of the error hang on it as a JSON object. Its "source" is the path with ", "
    // added at the end, not the bare path.
    const VJSONObject* failure = errors.GetContext()->GetLast()->GetParameters();
    EXPECT_EQ(TextOf(failure->GetProperty("source")), (fTemp.Path() / "broken.json").string() + ", ");
    EXPECT_EQ(TextOf(failure->GetProperty("line")), "2");
}

TEST_F(JSONFiles, AReadErrorLeavesTheValue)
{
    // A file object can be made for a path where nothing exists; the error comes when it is read.
    const Held missing{File("missing.json")};
    VJSONValue value(VString("kept"));
    StErrorContextInstaller errors(true, true);
    EXPECT_EQ(VJSONImporter::ParseFile(missing.file, value, 0x1), VE_FILE_NOT_FOUND);
    EXPECT_EQ(TextOf(value), "kept");
    EXPECT_EQ(value.LoadFromFile(missing.file, false), VE_FILE_NOT_FOUND);
    EXPECT_EQ(TextOf(value), "kept");
}

TEST_F(JSONFiles, LoadFromFileConvertsDatesOnlyWhenAsked)
{
    // Two spellings of a date, plain ISO and one between "!!" marks. The second argument of
    // LoadFromFile decides for both of them.
    fTemp.Write("dates.json", "{\"iso\": \"2024-01-31\", \"bang\": \"!!2024-02-01!!\"}");
    const Held dates{File("dates.json")};
    VJSONValue value;
    EXPECT_EQ(value.LoadFromFile(dates.file, false), VE_OK);
    EXPECT_TRUE(value.GetProperty("iso").IsString());
    EXPECT_TRUE(value.GetProperty("bang").IsString());
    EXPECT_EQ(value.LoadFromFile(dates.file, true), VE_OK);
    EXPECT_TRUE(value.GetProperty("iso").IsDate());
    EXPECT_TRUE(value.GetProperty("bang").IsDate());
}

TEST_F(JSONFiles, SaveToFileWritesTheTextAndReadsBack)
{
    VJSONValue value(JSON_object);
    value.SetProperty("a", VJSONValue(1.0));
    // An accented letter and a line break: the letter goes into the file as its two UTF-8 bytes,
    // the line break as a backslash and an n, since JSON allows no raw line break in a string.
    value.SetProperty("s", VJSONValue(VString("\xC3\xA9\n")));
    const Held file{File("out.json")};
    EXPECT_EQ(value.SaveToFile(file.file, 1), VE_OK);
    EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "out.json"), "{\"a\":1,\"s\":\"\xC3\xA9\\n\"}");  // no byte-order mark
    // 9 is the 1 from above with 8 added, and the 8 brings the line breaks, the tabs and the space
    // after the colon. The shorter text of the first save is replaced as a whole.
    EXPECT_EQ(value.SaveToFile(file.file, 9), VE_OK);
    EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "out.json"), "{\n\t\"a\": 1,\n\t\"s\": \"\xC3\xA9\\n\"\n}");
    VJSONValue back;
    EXPECT_EQ(back.LoadFromFile(file.file, false), VE_OK);
    EXPECT_EQ(JSONText(back), JSONText(value));
    EXPECT_EQ(VJSONWriter::StringifyValueToFile(nullptr, value, 1), VE_OK);
}

TEST_F(JSONFiles, AFailedStringifyKeepsTheOldFile)
{
    fTemp.Write("old.json", "{\"old\": true}");
    const Held file{File("old.json")};
    StErrorContextInstaller errors(true, true);
    // The old text can survive only if the target is left alone until the whole value has been
    // turned into text.
    EXPECT_EQ(VJSONWriter::StringifyValueToFile(file.file, CyclicArray(), 1), VE_JSON_CIRCULAR);
    EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "old.json"), "{\"old\": true}");
    // The way through the file object has to keep the same promise as the writer.
    EXPECT_EQ(file.file->SetContentAsJSON(CyclicArray(), VTC_UTF_8, eCRM_NATIVE, false), VE_JSON_CIRCULAR);
    EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "old.json"), "{\"old\": true}");
}

TEST_F(JSONFiles, AFailedWriteKeepsTheOldFile)
{
    // A path whose folder is missing: the new text cannot be placed, and
    // nothing is left behind.
    const Held nowhere{File("no/such/folder/x.json")};
    StErrorContextInstaller errors(true, true);
    EXPECT_NE(VJSONWriter::StringifyValueToFile(nowhere.file, VJSONValue(1.0), 1), VE_OK);
    EXPECT_FALSE(std::filesystem::exists(fTemp.Path() / "no"));
    // A folder where the file should be: the folder stays as it was.
    std::filesystem::create_directory(fTemp.Path() / "dir.json");
    const Held folder{File("dir.json")};
    EXPECT_NE(VJSONWriter::StringifyValueToFile(folder.file, VJSONValue(1.0), 1), VE_OK);
    EXPECT_TRUE(std::filesystem::is_directory(fTemp.Path() / "dir.json"));
    // Counts everything in the folder, so a file left over under any name would lift the count
    // above the 1 of dir.json.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(fTemp.Path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file left beside";
}

TEST_F(JSONFiles, SetContentAsJSONAndAsString)
{
    VJSONValue value(JSON_object);
    value.SetProperty("a", VJSONValue(1.0));
    const Held file{File("content.json")};
    // This way writes the indented text that SaveToFile gives for 9. The last argument decides
    // whether the byte-order mark goes ahead of it.
    EXPECT_EQ(file.file->SetContentAsJSON(value, VTC_UTF_8, eCRM_NATIVE, false), VE_OK);
    EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "content.json"), "{\n\t\"a\": 1\n}");
    EXPECT_EQ(file.file->SetContentAsJSON(value, VTC_UTF_8, eCRM_NATIVE, true), VE_OK);
    EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "content.json"), "\xEF\xBB\xBF{\n\t\"a\": 1\n}");
    VJSONValue back;
    // The file still begins with the mark from the second write, so this also shows that the mark
    // is dropped before the text is parsed.
    EXPECT_EQ(file.file->GetContentAsJSON(back, VTC_UTF_8), VE_OK);
    EXPECT_EQ(JSONText(back), "{\"a\":1}");
    // An empty text makes an empty file, without a mark.
    EXPECT_EQ(file.file->SetContentAsString(VString(), VTC_UTF_8, eCRM_NATIVE, true), VE_OK);
    EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "content.json"), "");
}

}  // namespace
}  // namespace vemo
