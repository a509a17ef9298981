#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/PropertyList.h"
#include "tests/support/TempFolder.h"

namespace vemo::platform {
namespace {

using test::InfoPlist;

struct LookupCase {
    const char* name;
    std::string plist;
    const char* key;
    std::optional<std::string> expected;
};

TEST(PropertyList, ReadsTopLevelScalars)
{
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
        ASSERT_TRUE(list.has_value()) << c.name;
        EXPECT_EQ(list->GetString(c.key), c.expected) << c.name;
    }
}

TEST(PropertyList, RefusesWhatIsNoPropertyList)
{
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

}  // namespace
}  // namespace vemo::platform
