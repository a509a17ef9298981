// Client customization through the built program: the server link file
// written into the update before it is installed, and the executable's mode.

#include <regex>

#include "tests/updater/UpdaterFixture.h"

namespace vemo::test {
namespace {

// The root element's name and its attributes in document order.
struct LinkFile {
    std::string root;
    // A vector instead of a map, so that a changed order or a repeated name makes the comparison
    // fail.
    std::vector<std::pair<std::string, std::string>> attributes;
};

// One expression finds the first start tag and captures its attributes as a single text, then a
// second walks through that text. Entities are not decoded, so expected values must be written in
// escaped form, such as "a&amp;b". Without a match the result is empty, and the caller's check of
// the root name or of the attribute count fails.
LinkFile ParseLinkFile(const std::string& text)
{
    LinkFile file;
    std::smatch element;
    if (!std::regex_search(text, element, std::regex(R"re(<([A-Za-z_]+)((?:\s+[A-Za-z_]+="[^"]*")*)\s*/?>)re")))
        return file;
    file.root = element[1];
    const std::string attributes = element[2];
    // The iterator refers to both the text and the expression while it advances, so both are named
    // locals that outlive the loop.
    const std::regex attribute(R"re(([A-Za-z_]+)="([^"]*)")re");
    for (auto it = std::sregex_iterator(attributes.begin(), attributes.end(), attribute);
         it != std::sregex_iterator(); ++it)
        file.attributes.emplace_back((*it)[1], (*it)[2]);
    return file;
}

class UpdaterClient : public UpdaterTest {
protected:
    fs::path LinkFilePath(const fs::path& bundle) const
    {
        return bundle / "Contents" / "Database" / "ZorivazAdodud.Oreriduzi";
    }
};

TEST_F(UpdaterClient, TheLinkFileHoldsTheServerSettingsInOrder)
{
    using Attributes = std::vector<std::pair<std::string, std::string>>;
    struct Row {
        std::string json;
        Attributes expected;  // empty: no link file
    } rows[] = {
        {R"({"ServerPlatform":"Linux","BuildIPAdress":"192.168.1.20","BuildIPPort":"19813",
            "PublishName":"Comptes","BuildCacheFolderNameClient":"Cache Comptes","Other":"x"})",
         {{"is_remote", "true"},
          {"server_database_name", "Comptes"},
          {"server_path", "192.168.1.20:19813"},
          {"cache_folder_name", "Cache Comptes"},
          {"remote_shared_resources", "false"}}},
        {R"({"ServerPlatform":"Linux","BuildIPAdress":"10.0.0.7"})",
         {{"is_remote", "true"},
          {"server_database_name", ""},
          {"server_path", "10.0.0.7"},
          {"cache_folder_name", ""},
          {"remote_shared_resources", "false"}}},
        {R"({"ServerPlatform":"Linux","BuildIPAdress":"10.0.0.7","BuildIPPort":19813,"PublishName":7})",
         {{"is_remote", "true"},
          {"server_database_name", ""},
          {"server_path", "10.0.0.7"},
          {"cache_folder_name", ""},
          {"remote_shared_resources", "false"}}},
        {R"({"ServerPlatform":"Linux","BuildIPAdress":"a&b<c>\"d"})",
         {{"is_remote", "true"},
          {"server_database_name", ""},
          {"server_path", "a&amp;b&lt;c&gt;&quot;d"},
          {"cache_folder_name", ""},
          {"remote_shared_resources", "false"}}},
        {R"({"ServerPlatform":"Linux","BuildIPAdress":5})", {}},
        {R"({"ServerPlatform":"Linux"})", {}},
    };
    const fs::path info = fTemp.Path() / "client.json";
    for (const Row& row : rows) {
        // Both bundles are made again for each row. A link file stays in the update after a run,
        // so the rows that expect none would otherwise find the one from an earlier row.
        fs::remove_all(fInstalled);
        fs::remove_all(fUpdate);
        MakeAppliBundle(fInstalled, "old");
        MakeAppliBundle(fUpdate, "new");
        WriteWholeFile(info, row.json);
        const RunResult result =
            RunProgram({"--silent", "--client-info=" + info.string(), fInstalled.string(), fUpdate.string()}, Options());
        ASSERT_EQ(result.status, 0) << row.json << result.err;
        if (row.expected.empty()) {
            EXPECT_FALSE(fs::exists(LinkFilePath(fInstalled))) << row.json;
            continue;
        }
        // Written into the update where it lies, then installed with it.
        const std::string text = ReadWholeFile(LinkFilePath(fUpdate));
        EXPECT_EQ(ReadWholeFile(LinkFilePath(fInstalled)), text) << row.json;
        // With position 0, rfind can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(text.rfind("<?xml", 0), 0U) << text;
        // Parsing begins after the XML declaration, so the first element found is the root.
        const LinkFile file = ParseLinkFile(text.substr(text.find("?>") + 2));
        EXPECT_EQ(file.root, "database_shortcut") << text;
        EXPECT_EQ(file.attributes, row.expected) << text;
    }
}

TEST_F(UpdaterClient, AnExistingLinkFileIsReplaced)
{
    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new");
    // The old file has a single attribute, so five attributes and the new address below show that
    // its content did not survive.
    WriteWholeFile(LinkFilePath(fUpdate), "<database_shortcut server_path=\"old.example\"/>");
    const fs::path info = fTemp.Path() / "client.json";
    WriteWholeFile(info, R"({"ServerPlatform":"Linux","BuildIPAdress":"new.example"})");
    const RunResult result =
        RunProgram({"--silent", "--client-info=" + info.string(), fInstalled.string(), fUpdate.string()}, Options());
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string text = ReadWholeFile(LinkFilePath(fInstalled));
    const LinkFile file = ParseLinkFile(text.substr(text.find("?>") + 2));
    // Guards the index below. The attributes have a fixed order in which server_path comes third,
    // hence index 2.
    ASSERT_EQ(file.attributes.size(), 5U);
    EXPECT_EQ(file.attributes[2].second, "new.example");
}

TEST_F(UpdaterClient, TheExecutableBecomesExecutableByEveryone)
{
    // The result is the old mode with 0111 added: 0644 becomes 0755 and 0600 becomes 0711. Read
    // and write rights are not widened, so 0700 gives 0711 and not 0755.
    struct Row {
        unsigned before;
        unsigned after;
    } rows[] = {{0755, 0755}, {0644, 0755}, {0600, 0711}, {0700, 0711}};
    const fs::path info = fTemp.Path() / "client.json";
    // Client information without an address writes no link file, yet the mode must still change:
    // the two steps do not depend on each other.
    WriteWholeFile(info, R"({"ServerPlatform":"Linux"})");
    for (const Row& row : rows) {
        fs::remove_all(fInstalled);
        fs::remove_all(fUpdate);
        MakeAppliBundle(fInstalled, "old");
        MakeAppliBundle(fUpdate, "new", 6, row.before);
        const RunResult result =
            RunProgram({"--silent", "--client-info=" + info.string(), fInstalled.string(), fUpdate.string()}, Options());
        ASSERT_EQ(result.status, 0) << std::oct << row.before << result.err;
        struct stat status {};
        ASSERT_EQ(::stat((fInstalled / "Contents" / "MacOS" / kExecutableName).c_str(), &status), 0);
        // The mask drops the file type but keeps the setuid, setgid and sticky bits, so a stray
        // special bit fails the comparison too.
        EXPECT_EQ(status.st_mode & 07777, row.after) << std::oct << row.before;
    }
}

TEST_F(UpdaterClient, WithoutClientInformationNothingIsWrittenAndTheModeStays)
{
    MakeAppliBundle(fInstalled, "old");
    // 0700 would become 0711 if client information were given, so finding it unchanged shows that
    // the mode step was skipped.
    MakeAppliBundle(fUpdate, "new", 6, 0700);
    const RunResult result = RunProgram({"--silent", fInstalled.string(), fUpdate.string()}, Options());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(fs::exists(fInstalled / "Contents" / "Database"));
    struct stat status {};
    ASSERT_EQ(::stat((fInstalled / "Contents" / "MacOS" / kExecutableName).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700U);
}

}  // namespace
}  // namespace vemo::test
