/*
 * Checks PropertyList in two layers: Parse and GetString on texts held in memory, then ReadFile
 * and ReadRegularFile on files in a temporary folder. A text that is no property list gives no
 * list at all, while a key without a scalar value at the top level gives a list whose GetString
 * answers nothing. The file tests are about the size limit and about paths that are no regular
 * files, where the reason text is compared too.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/PropertyList.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempFolder.h"

namespace vemo::platform {
namespace {

using test::InfoPlist;

// One lookup in a list that parses. An empty expected means that GetString has no answer, which
// differs from the empty string that <string/> gives.
struct LookupCase {
    const char* name;
    std::string plist;
    const char* key;
    std::optional<std::string> expected;
};

TEST(PropertyList, ReadsTopLevelScalars)
{
    // The entities row expects UTF-8: &#233; is U+00E9, the bytes C3 A9, and &#x263A; is U+263A,
    // the bytes E2 98 BA.
    const LookupCase cases[] = {
        {"string", InfoPlist("<key>MemoryAllocator</key><string>vemo</string>\n"), "MemoryAllocator", "vemo"},
        {"entities", InfoPlist("<key>Name</key><string>A &amp; B &lt;&#233;&#x263A;&gt;</string>"), "Name",
         "A & B <\xC3\xA9\xE2\x98\xBA>"},
        {"cdata", InfoPlist("<key>K</key><string><![CDATA[<raw>]]></string>"), "K", "<raw>"},
        {"empty string element", InfoPlist("<key>K</key><string/>"), "K", ""},
        {"integer", InfoPlist("<key>N</key><integer>42</integer>"), "N", "42"},
        {"true", InfoPlist("<key>B</key><true/>"), "B", "true"},
        {"false", InfoPlist("<key>B</key><false/>"), "B", "false"},
        {"missing key", InfoPlist("<key>A</key><string>x</string>"), "B", std::nullopt},
        {"dictionary value", InfoPlist("<key>D</key><dict><key>X</key><string>y</string></dict>"), "D", std::nullopt},
        {"nested key is not top level", InfoPlist("<key>D</key><dict><key>X</key><string>y</string></dict>"), "X",
         std::nullopt},
        {"after an array",
         InfoPlist("<key>L</key><array><string>a</string><dict/></array><key>K</key><string>v</string>"), "K", "v"},
        {"comments between entries", InfoPlist("<!-- c --><key>K</key><!-- d --><string>v</string>"), "K", "v"},
        {"keys compare exactly", InfoPlist("<key>memoryallocator</key><string>vemo</string>"), "MemoryAllocator",
         std::nullopt},
    };
    for (const LookupCase& c : cases) {
        const auto list = PropertyList::Parse(c.plist);
        // Parsing has to succeed in the rows without an answer as well, or a refused text would
        // pass for a missing key.
        ASSERT_TRUE(list.has_value()) << c.name;
        EXPECT_EQ(list->GetString(c.key), c.expected) << c.name;
    }
}

TEST(PropertyList, RefusesWhatIsNoPropertyList)
{
    // The array row is well-formed XML, but the top level has to be a dictionary. The references
    // &#0; and &#xD800; name code points that XML does not allow as characters: NUL and a
    // surrogate.
    const char* texts[] = {
        "",
        "not xml at all",
        "<plist><array/></plist>",
        "<plist><dict><key>K</key><string>unterminated</dict></plist>",
        "<plist><dict><key>K</key><string>v</integer></dict></plist>",
        "<plist><dict><key>K</key><string>&bogus;</string></dict></plist>",
        "<plist><dict><key>K</key><string>&#0;</string></dict></plist>",
        "<plist><dict><key>K</key><string>&#xD800;</string></dict></plist>",
        "<plist><dict><string>value without key</string></dict></plist>",
        "<plist><dict><key>K</key><string>v</string>",
    };
    for (const char* text : texts)
        EXPECT_FALSE(PropertyList::Parse(text).has_value()) << text;
}

TEST(PropertyList, ReadFileOfMissingOrBrokenFile)
{
    test::TempFolder folder;
    EXPECT_FALSE(PropertyList::ReadFile((folder.Path() / "missing.plist").string()).has_value());
    const auto broken = folder.Write("broken.plist", "<plist><dict><key>");
    EXPECT_FALSE(PropertyList::ReadFile(broken.string()).has_value());
    const auto good =
        folder.Write("good.plist", InfoPlist("<key>CFBundleShortVersionString</key><string>1.2</string>"));
    const auto list = PropertyList::ReadFile(good.string());
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->GetString("CFBundleShortVersionString"), "1.2");
}

// What is no small regular file answers at once as unreadable, with the
// reason, and nothing of it is read.
TEST(PropertyList, ReadFileRefusesWhatIsNoSmallRegularFile)
{
    test::TempFolder folder;
    // An ordinary open of a FIFO for reading blocks until somebody opens it for writing, and
    // nobody does here.
    const auto fifo = folder.Path() / "fifo.plist";
    ASSERT_TRUE(test::MakeFifo(fifo));
    // The link leads to a device that never reports an end, so reading until the end of the file
    // would not finish.
    ASSERT_TRUE(test::MakeLink(folder.Path() / "zero.plist", "/dev/zero"));
    // One byte over the limit is the smallest size that must be refused.
    ASSERT_TRUE(test::MakeSparseFile(folder.Path() / "large.plist", kPropertyListLimit + 1));
    const std::string tooLarge = "larger than " + std::to_string(kPropertyListLimit) + " bytes";
    struct Case {
        const char* name;
        std::string why;
    };
    // clang-format off
    const Case cases[] = {
        {"fifo.plist", "not a regular file"},
        {"zero.plist", "not a regular file"},
        {"large.plist", tooLarge},
        {".", "not a regular file"},
        {"missing.plist", "No such file or directory"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        std::optional<PropertyList> list;
        EXPECT_TRUE(test::AnswersInTime([&] { list = PropertyList::ReadFile((folder.Path() / c.name).string(), &why); },
                                        {fifo}));
        EXPECT_FALSE(list.has_value());
        EXPECT_EQ(why, c.why);
    }

    // A list of exactly the limit is still read.
    std::string body = "<key>K</key><string>v</string>";
    std::string text = InfoPlist(body);
    // Pads the list with blanks up to exactly the limit. They go in nine bytes before the end, the
    // length of "</plist>" and a newline. The count relies on the text being shorter than the
    // limit, as the unsigned subtraction would wrap otherwise.
    text.insert(text.size() - 9, kPropertyListLimit - text.size(), ' ');
    const auto full = folder.Write("full.plist", text);
    ASSERT_EQ(std::filesystem::file_size(full), kPropertyListLimit);
    const auto list = PropertyList::ReadFile(full.string());
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->GetString("K"), "v");
}

TEST(PropertyList, ReadRegularFileNeverReadsPastTheLimit)
{
    test::TempFolder folder;
    std::string bytes = "left";
    std::string why;
    const auto small = folder.Write("small", "0123456789");
    // The limit is inclusive: ten bytes pass with a limit of 10 and are refused with a limit of 9.
    EXPECT_TRUE(ReadRegularFile(small.string(), 10, bytes, &why));
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_FALSE(ReadRegularFile(small.string(), 9, bytes, &why));
    // A refused read empties the output, so the ten digits from the call before must be gone.
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(why, "larger than 9 bytes");
    // A file that says it is empty but is not (as /proc files do) is still
    // held to the limit.
    EXPECT_TRUE(ReadRegularFile("/proc/self/status", kPropertyListLimit, bytes));
    EXPECT_NE(bytes.find("VmSize:"), std::string::npos);
    EXPECT_FALSE(ReadRegularFile("/proc/self/status", 16, bytes, &why));
    EXPECT_EQ(why, "larger than 16 bytes");
}

// A property list far larger than memory allows is refused, not read.
TEST(PropertyList, AnOversizedListUnderAMemoryLimit)
{
#ifdef VEMO_TEST_NO_MEMORY_LIMIT
    GTEST_SKIP() << "the sanitizers do not run under an address-space limit";
#else
    test::TempFolder folder;
    const auto large = folder.Path() / "Info.plist";
    // The file claims 1 GiB but is sparse, so the test does not have to write that much to the
    // disk.
    ASSERT_TRUE(test::MakeSparseFile(large, std::uint64_t{1} << 30));
    EXPECT_TRUE(test::SucceedsUnderMemoryLimit([&] {
        std::string why;
        // The rfind from position 0 tests for a prefix. Only a refusal because of the size counts
        // as success, so a read that fails for some other reason under the memory limit does not
        // pass.
        return !PropertyList::ReadFile(large.string(), &why) && why.rfind("larger than", 0) == 0;
    }));
#endif
}

}  // namespace
}  // namespace vemo::platform
