/*
 * Checks how the text of a command line argument is turned into a typed variable. Most tests run a
 * table of texts through Argument<T>::Append() and compare both its answer and what the variable
 * holds afterwards, because a refused text may leave the variable alone, change it or clear it,
 * depending on the type. Variables therefore start from a recognisable value. The path tests build
 * real files, folders and links in a temporary folder and compare resolved POSIX paths.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/FileContent.h"
#include "tests/support/OtherFileSystem.h"
#include "tests/support/TempFolder.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/logging/CommandLineParserArgument.h"
#include "toolbox/logging/VCommandLineParser.h"

namespace vemo {
namespace {

using Extension::CommandLineParser::Argument;
using Extension::CommandLineParser::ResolvePathText;

struct CommandLineParserArgument : testing::Test {
    // Declared before the parser, since members are built in this order and the parser is
    // constructed from the list.
    std::vector<VString> arguments{VString("prog"), VString("x")};
    VCommandLineParser parser{arguments};
};

// One row: the text, whether it is accepted, and what the variable holds
// after (the starting value when the text leaves it alone).
template <typename T>
struct NumberRow {
    std::string text;
    bool accepted;
    T stored;
};

// The start value should not occur as a result in the rows, so that an untouched variable can be
// told from a written one. It is set again for each row, and nothing carries over.
template <typename T>
void CheckNumbers(VCommandLineParser& parser, T start, const std::vector<NumberRow<T>>& rows)
{
    for (const auto& row : rows) {
        T variable = start;
        EXPECT_EQ(Argument<T>::Append(parser, variable, VString(row.text.c_str())), row.accepted) << row.text;
        EXPECT_EQ(variable, row.stored) << row.text;
    }
}

TEST_F(CommandLineParserArgument, IntTexts)
{
    // A leading 0 means octal: "010" gives 8, while "08" stops at the 8, stores 0 and is refused
    // for the rest. The length limit lies between 30 and 31 characters: 28 zeros and "12" are
    // accepted as octal 10, 29 zeros and "12" are refused unread. Blanks and tabs around the
    // number are allowed, but not between digits.
    CheckNumbers<int>(parser, -99,
                      {
                          {"42", true, 42},
                          {" \t42\t ", true, 42},
                          {"+7", true, 7},
                          {"-7", true, -7},
                          {"0", true, 0},
                          {"010", true, 8},
                          {std::string(28, '0') + "12", true, 10},  // 30 characters, octal
                          {"2147483647", true, INT_MAX},
                          {"-2147483648", true, INT_MIN},
                          // Read, stored, then refused for what follows.
                          {"08", false, 0},
                          {"5-", false, 5},
                          {"--5", false, 0},
                          {"+", false, 0},
                          // Refused before reading: the variable stays.
                          {"", false, -99},
                          {" ", false, -99},
                          {"1a", false, -99},
                          {"0x10", false, -99},
                          {"4 2", false, -99},
                          {"1\n", false, -99},
                          {std::string(31, '1'), false, -99},
                          {std::string(29, '0') + "12", false, -99},
                          // Out of the int's range: refused, never cut to 32 bits.
                          {"2147483648", false, -99},
                          {"-2147483649", false, -99},
                          {"4294967297", false, -99},
                          {"99999999999999999999", false, -99},
                          {"-99999999999999999999", false, -99},
                      });
}

TEST_F(CommandLineParserArgument, UnsignedIntTexts)
{
    // Negative numbers must be refused and not wrapped: in 32 bits "-1" would become 4294967295
    // and "-4294967295" would become 1. "-0" passes because its value is 0.
    CheckNumbers<unsigned int>(parser, 99u,
                               {
                                   {"4294967295", true, 4294967295u},
                                   {"017", true, 15u},
                                   {"-0", true, 0u},
                                   {"4294967296", false, 99u},
                                   {"-1", false, 99u},
                                   {"-4294967295", false, 99u},
                                   {"7-", false, 7u},
                               });
}

TEST_F(CommandLineParserArgument, LongLongTexts)
{
    // 4294967297 is 2^32 + 1 and would shrink to 1 if it passed through 32 bits on the way. One
    // step beyond either limit is refused and leaves the variable alone.
    CheckNumbers<long long>(parser, -99,
                            {
                                {"9223372036854775807", true, LLONG_MAX},
                                {"-9223372036854775808", true, LLONG_MIN},
                                {"4294967297", true, 4294967297LL},
                                {"9223372036854775808", false, -99},
                                {"-9223372036854775809", false, -99},
                                {"09", false, 0},
                            });
}

TEST_F(CommandLineParserArgument, UnsignedLongLongTexts)
{
    // The widest type leaves no larger one to check the range in. "-18446744073709551615" would
    // wrap to 1 in 64 bits, so the sign has to be noticed for a value other than 0.
    CheckNumbers<unsigned long long>(parser, 99u,
                                     {
                                         {"18446744073709551615", true, ULLONG_MAX},
                                         {"18446744073709551616", false, 99u},
                                         {"-1", false, 99u},
                                         {"-18446744073709551615", false, 99u},
                                         {"-0", true, 0u},
                                     });
}

TEST_F(CommandLineParserArgument, BoolTexts)
{
    // Case and accents do not matter, as "tRuE" and "fálse" show. Unlike the number texts, " 1" is
    // refused for its blank, and "on" is not among the accepted words.
    const struct {
        const char* text;
        bool accepted;
        bool stored;  // starting from the opposite of it when refused
    } rows[] = {
        {"1", true, true},    {"0", true, false},     {"true", true, true},   {"TRUE", true, true},
        {"tRuE", true, true}, {"False", true, false}, {"fálse", true, false}, {"yes", false, false},
        {"no", false, true},  {"", false, true},      {"2", false, false},    {" 1", false, false},
        {"on", false, false},
    };
    for (const auto& row : rows) {
        // Running from both start values shows that an accepted text really writes the variable
        // and that a refused one leaves it alone. With one start value, a write of the same value
        // would go unnoticed.
        for (const bool start : {false, true}) {
            bool variable = start;
            EXPECT_EQ(Argument<bool>::Append(parser, variable, VString(row.text)), row.accepted) << row.text;
            EXPECT_EQ(variable, row.accepted ? row.stored : start) << row.text;
        }
    }
}

TEST_F(CommandLineParserArgument, JSONValuesByTheKindTheyHold)
{
    // The kind the value already holds decides how the text is read. A boolean takes words, here
    // also "on" and "off", a string takes the text as it is, and object and undefined go through
    // the JSON parser. Null, number and array values refuse even a text that would suit them, such
    // as "3" for a number.
    const struct {
        JSONType kind;
        const char* text;
        bool accepted;
        JSONType after;
        const char* shown;  // the value's text after
    } rows[] = {
        {JSON_true, "off", true, JSON_false, "false"},
        {JSON_false, "ON", true, JSON_true, "true"},
        {JSON_false, "1", true, JSON_true, "true"},
        {JSON_true, "False", true, JSON_false, "false"},
        {JSON_true, "yes", false, JSON_true, "true"},
        {JSON_string, "any text", true, JSON_string, "any text"},
        {JSON_string, "", true, JSON_string, ""},
        {JSON_object, "{\"a\": 1}", true, JSON_object, "[object Object]"},
        // A refused text leaves what the parser built so far.
        {JSON_object, "{bad", false, JSON_object, "[object Object]"},
        {JSON_undefined, "[1, 2]", true, JSON_array, "1,2"},
        {JSON_undefined, "12", true, JSON_number, "12"},
        {JSON_null, "{}", false, JSON_null, ""},
        {JSON_number, "3", false, JSON_number, "0"},
        {JSON_array, "[]", false, JSON_array, ""},
    };
    for (const auto& row : rows) {
        VJSONValue value(row.kind);
        EXPECT_EQ(Argument<VJSONValue>::Append(parser, value, VString(row.text)), row.accepted) << row.text;
        EXPECT_EQ(value.GetType(), row.after) << row.text;
        VString shown;
        value.GetString(shown);
        EXPECT_EQ(to_string(shown), row.shown) << row.text;
    }
}

TEST_F(CommandLineParserArgument, PathTextsAreResolved)
{
    test::TempFolder folder;
    // The temporary folder may itself be reached through a link. The expected paths are built from
    // its resolved form, because that is what the resolver gives back.
    const std::filesystem::path real = std::filesystem::canonical(folder.Path());
    folder.Write("sub/file.txt", "x");
    std::filesystem::create_symlink(real / "sub" / "file.txt", real / "link");

    // An existing folder gains a closing "/" whether or not the text had one. When nothing is
    // found, an absolute text still gives a valid path with its dots worked out: "none/.." becomes
    // the folder above, although resolved is false. A relative text that leads nowhere gives an
    // invalid path.
    const struct {
        std::string text;
        bool resolved;
        bool valid;
        std::string posix;
    } rows[] = {
        {(real / "sub").string(), true, true, (real / "sub").string() + "/"},
        {(real / "sub").string() + "/", true, true, (real / "sub").string() + "/"},
        {(real / "sub" / ".." / "sub" / "file.txt").string(), true, true, (real / "sub" / "file.txt").string()},
        {(real / "link").string(), true, true, (real / "sub" / "file.txt").string()},
        // Nothing there: the text as given.
        {(real / "none" / "..").string(), false, true, real.string() + "/"},
        {(real / "none").string(), false, true, (real / "none").string()},
        {"no-such-relative-path", false, false, ""},
        {"", false, false, ""},
    };
    for (const auto& row : rows) {
        // Starts out valid, so that a text which cannot give a path must be seen to replace the
        // old one and not leave "/stale" behind.
        VFilePath path(VString("/stale"), FPS_POSIX);
        EXPECT_EQ(ResolvePathText(VString(row.text.c_str()), path), row.resolved) << row.text;
        EXPECT_EQ(path.IsValid(), row.valid) << row.text;
        VString posix;
        path.GetPosixPath(posix);
        EXPECT_EQ(to_string(posix), row.posix) << row.text;

        // The path converter takes every text.
        VFilePath variable;
        // Accepts the text even where ResolvePathText() answers false, and ends with the same
        // path. An accepted argument can therefore still leave an invalid path in the variable.
        EXPECT_TRUE(Argument<VFilePath>::Append(variable, VString(row.text.c_str()))) << row.text;
        EXPECT_EQ(to_string(variable.GetPath()), to_string(path.GetPath())) << row.text;
    }
}

// The POSIX path of a converter's variable; "<null>" for none.
template <typename T>
std::string PosixOf(const VRefPtr<T>& item)
{
    if (!item)
        return "<null>";
    VString posix;
    item->GetPath().GetPosixPath(posix);
    return to_string(posix);
}

TEST_F(CommandLineParserArgument, FileAndFolderTextsNameExistingItems)
{
    test::TempFolder folder;
    const std::filesystem::path real = std::filesystem::canonical(folder.Path());
    // The blank, the colon and the two-byte letters in the name must come through the conversion
    // to a file object and back unchanged.
    const std::string file = folder.Write("sub/a file: \xC3\xA9t\xC3\xA9.txt", "x").string();
    const std::string sub = (real / "sub").string();
    std::filesystem::create_symlink(file, real / "to-file");
    std::filesystem::create_directory_symlink(real / "sub", real / "to-sub");
    std::filesystem::create_symlink(real / "gone", real / "dangling");
    // A pipe exists but is neither a regular file nor a folder, so both converters must refuse it.
    // Opening it to find out could hang the test, as a plain open for reading waits for a writer.
    ASSERT_EQ(::mkfifo((real / "fifo").c_str(), 0600), 0);
    // A second file system, when the machine has one.
    const test::OtherFileSystem otherFileSystem;
    // Stays empty on a machine without a second file system. The last row then repeats the empty
    // text, which both converters refuse.
    std::string other;
    if (!otherFileSystem.Path().empty()) {
        other = (std::filesystem::canonical(otherFileSystem.Path()) / "argument.txt").string();
        test::WriteWholeFile(other, "y");
    }

    const struct {
        std::string text;
        std::string file;    // the file converter's variable, "<null>" when refused
        std::string folder;  // the folder converter's
    } rows[] = {
        {file, file, "<null>"},
        {(real / "sub" / ".." / "to-file").string(), file, "<null>"},  // links resolved
        {sub, "<null>", sub + "/"},
        {sub + "/", "<null>", sub + "/"},
        {(real / "to-sub").string(), "<null>", sub + "/"},
        {(real / "dangling").string(), "<null>", "<null>"},  // leads nowhere
        {(real / "missing").string(), "<null>", "<null>"},
        {(real / "fifo").string(), "<null>", "<null>"},  // no file, no folder
        {"/dev/zero", "<null>", "<null>"},
        {"", "<null>", "<null>"},
        {other, other.empty() ? "<null>" : other, "<null>"},
    };
    for (const auto& row : rows) {
        // Starts with an item in place, so the "<null>" rows also show that a refusal clears the
        // variable and does not keep the old file.
        VRefPtr<VFile> fileVariable(new VFile(VString("/stale"), FPS_POSIX));
        // The expected answer is derived from the column: a text is accepted exactly when the row
        // names a path.
        EXPECT_EQ(Argument<VRefPtr<VFile>>::Append(fileVariable, VString(row.text.c_str())), row.file != "<null>")
            << row.text;
        EXPECT_EQ(PosixOf(fileVariable), row.file) << row.text;

        VRefPtr<VFolder> folderVariable(new VFolder(VString("/stale/"), FPS_POSIX));
        // Each text goes through both converters. An existing item suits at most one of them, so a
        // file is refused as a folder and the other way round.
        EXPECT_EQ(Argument<VRefPtr<VFolder>>::Append(parser, folderVariable, VString(row.text.c_str())),
                  row.folder != "<null>")
            << row.text;
        EXPECT_EQ(PosixOf(folderVariable), row.folder) << row.text;
    }
}

}  // namespace
}  // namespace vemo
