/*
 * Feeds argument lists to the command line parser and checks its exit status, the bound variables
 * and what it writes to both output streams. Several tests go through ParseProgram, which declares
 * the options of Program, captures the streams around Parse and hands everything back in an
 * Outcome. Parse is expected to give 0 for success, 1 for an error and 2 when it printed the help.
 * Options must be declared before Parse, into a parser whose list holds more than the program
 * path. Other tests use the option classes directly, put a file in place of standard input or
 * check the rules for names.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/Console.h"
#include "tests/logging/CommandLineParserTestAccess.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/logging/VCommandLineParser.h"

namespace vemo {
namespace {

using Private::CommandLineParser::VArgOption;
using Private::CommandLineParser::VOptionBase;

std::string Blanks(size_t count)
{
    return std::string(count, ' ');
}

// The parser takes the first element for the program itself, so "prog" goes in front of the
// arguments under test: {"-v"} becomes "prog", "-v". An empty input still gives a list of one.
std::vector<VString> ArgumentList(const std::vector<std::string>& arguments)
{
    std::vector<VString> list{VString("prog")};
    for (const std::string& argument : arguments)
        list.emplace_back(argument.c_str());
    return list;
}

// The brackets keep empty arguments visible in failure messages: {"a", "", "b"} becomes
// "[a][][b]".
std::string Joined(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
        text += "[" + argument + "]";
    return text;
}

// Converts to std::string so that GoogleTest can compare whole lists and print them when they
// differ.
std::vector<std::string> Texts(const std::vector<VString>& list)
{
    std::vector<std::string> texts;
    for (const VString& item : list)
        texts.push_back(to_string(item));
    return texts;
}

// The variables of a small program and its declarations.
struct Program {
    bool verbose = false;
    bool quiet = false;
    bool all = false;
    // The start values of count and name are ones no row passes in. Finding -99 or "unset" after a
    // parse shows that the variable was left alone, whereas 0 or "" could be a result, as "" is
    // after "--name=".
    int count = -99;
    VString name{"unset"};
    std::vector<VString> files;

    // The options are bound to the members themselves, so this object has to stay in place until
    // Parse has run. The declarations cover the shapes a name can take: both forms, a letter only
    // (empty long name) and a long name only (0 as the letter). When positional is false, plain
    // arguments have nowhere to go and Parse reports them as errors.
    void Declare(VCommandLineParser& parser, bool positional)
    {
        parser.DeclareOption(u'v', "verbose", "Say more", verbose);
        parser.DeclareOption(u'q', "", "Say less", quiet);
        parser.DeclareOption(u'a', "all", "Everything", all);
        parser.DeclareOption(u'c', "count", "How many", count);
        parser.DeclareOption(0, "name", "Who", name);
        if (positional)
            parser.DeclarePositionalOption(files);
    }
};

struct Outcome {
    // Parse is expected to return 0, 1 or 2, so -1 cannot be mistaken for a real result.
    int result = -1;
    Program program;
    std::string out;
    std::string err;
};

// Each call works with a new parser and new variables, so nothing carries over from one row of a
// table to the next.
Outcome ParseProgram(const std::vector<std::string>& arguments, bool positional = true)
{
    // Declared before the parser and therefore destroyed after it, so the list is there for as
    // long as the parser may look at it.
    const std::vector<VString> list = ArgumentList(arguments);
    Outcome outcome;
    VCommandLineParser parser(list);
    // The options are bound to the Program inside outcome, because that is the one the caller
    // inspects.
    outcome.program.Declare(parser, positional);
    // The captures enclose Parse alone. GoogleTest allows one capture per stream at a time, so
    // both must be ended before the next row starts its own.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    outcome.result = parser.Parse();
    outcome.err = testing::internal::GetCapturedStderr();
    outcome.out = testing::internal::GetCapturedStdout();
    return outcome;
}

// Each row gives one command line and the complete state expected afterwards, including the
// variables that must not change. An error ends the parse at once: with "-v", "--bogus", "-q"
// verbose is already true while quiet stays false. A search for a value that finds none fails
// before the switches it passed over are applied, so "-c", "-v" leaves verbose false, whereas
// "--count", "-v", "9" sets it.
TEST(VCommandLineParser, ParsesOptionsAndPositionalArguments)
{
    // clang-format off
    const struct {
        // In "-vcq", "7" the letters work from left to right: v sets verbose, c takes the 7 and q
        // sets quiet. In "-cv", "7", "f" the 7 is used up by c, which leaves f for the files.
        std::vector<std::string> arguments;
        int result;
        bool verbose, quiet, all;
        // 4294967301 is 2^32 + 5, so a conversion cut to 32 bits would store 5 without an error;
        // the row wants a refusal and -99. A leading 0 means octal, which makes "010" equal to 8
        // and "08" invalid. After "08" the count is 0 and not -99, so a refused number can still
        // have changed the variable.
        int count;
        // The first "=" ends the option name and later ones belong to the value, hence "a=b" from
        // "--name=a=b".
        const char* name;
        std::vector<std::string> files;
        // The whole text on standard error, final line feed included. Long refused values are
        // shortened: 85 sevens are quoted as 80 of them and "...". An empty value is described in
        // words instead of being shown as a pair of quotes.
        std::string err;
    } rows[] = {
        {{}, 0, false, false, false, -99, "unset", {}, ""},
        // A value after "=" or as the next argument; "=" then nothing is empty.
        {{"--count=5"}, 0, false, false, false, 5, "unset", {}, ""},
        {{"--count", "5"}, 0, false, false, false, 5, "unset", {}, ""},
        {{"-c", "5"}, 0, false, false, false, 5, "unset", {}, ""},
        {{"--name="}, 0, false, false, false, -99, "", {}, ""},
        {{"--name=a=b"}, 0, false, false, false, -99, "a=b", {}, ""},
        {{"--count", "3", "--count=4"}, 0, false, false, false, 4, "unset", {}, ""},
        // Clusters of one-letter options; a letter with a value takes the
        // next argument that is no option, and the cluster goes on.
        {{"-vqa"}, 0, true, true, true, -99, "unset", {}, ""},
        {{"-vcq", "7"}, 0, true, true, false, 7, "unset", {}, ""},
        {{"-cv", "7", "f"}, 0, true, false, false, 7, "unset", {"f"}, ""},
        // The value is the next plain argument; the switch passed over still
        // counts.
        {{"--count", "-v", "9"}, 0, true, false, false, 9, "unset", {}, ""},
        {{"--count", "-v", "9", "f"}, 0, true, false, false, 9, "unset", {"f"}, ""},
        // A "--" passed over by the value search ends the options, but the
        // switch before it is still handled.
        {{"--count", "-v", "--", "5"}, 0, true, false, false, 5, "unset", {}, ""},
        {{"--count", "-v", "--", "5", "-q"}, 0, true, false, false, 5, "unset", {"-q"}, ""},
        {{"--count", "--", "-5"}, 0, false, false, false, -5, "unset", {}, ""},
        // After "--" everything is positional.
        {{"--", "-v", "x", "--"}, 0, false, false, false, -99, "unset", {"-v", "x", "--"}, ""},
        {{"a", "", "b"}, 0, false, false, false, -99, "unset", {"a", "", "b"}, ""},
        {{"a", "-v", "b"}, 0, true, false, false, -99, "unset", {"a", "b"}, ""},
        // What the system adds when it launches an application.
        {{"-ApplePersistenceIgnoreState", "YES", "f"}, 0, false, false, false, -99, "unset", {"f"}, ""},
        {{"-v", "-ApplePersistenceIgnoreState"}, 0, true, false, false, -99, "unset", {}, ""},
        {{"-NSDocumentRevisionsDebugMode", "YES"}, 0, false, false, false, -99, "unset", {}, ""},
        // Numbers.
        {{"-c", "010"}, 0, false, false, false, 8, "unset", {}, ""},
        {{"-c", " 42 "}, 0, false, false, false, 42, "unset", {}, ""},
        {{"--count=2147483647"}, 0, false, false, false, INT_MAX, "unset", {}, ""},
        {{"--count=-2147483648"}, 0, false, false, false, INT_MIN, "unset", {}, ""},
        {{"-c", "08"},
         1, false, false, false, 0, "unset", {},
         "invalid value for argument '-c, --count' got \"08\" expected a signed integral\n"},
        // Out of the int's range: refused, not cut to 32 bits.
        {{"-c", "2147483648"},
         1, false, false, false, -99, "unset", {},
         "invalid value for argument '-c, --count' got \"2147483648\" expected a signed integral\n"},
        {{"-c", "4294967301"},
         1, false, false, false, -99, "unset", {},
         "invalid value for argument '-c, --count' got \"4294967301\" expected a signed integral\n"},
        {{"--count=-2147483649"},
         1, false, false, false, -99, "unset", {},
         "invalid value for argument '-c, --count' got \"-2147483649\" expected a signed integral\n"},
        {{"--count=abc"},
         1, false, false, false, -99, "unset", {},
         "invalid value for argument '-c, --count' got \"abc\" expected a signed integral\n"},
        {{"--count="},
         1, false, false, false, -99, "unset", {},
         "invalid value for argument '-c, --count' got empty value expected a signed integral\n"},
        {{"--count=" + std::string(85, '7')},
         1, false, false, false, -99, "unset", {},
         "invalid value for argument '-c, --count' got \"" + std::string(80, '7') +
             "...\" expected a signed integral\n"},
        // Errors; what was handled before keeps its value.
        {{"--bogus"}, 1, false, false, false, -99, "unset", {}, "error: unknown option `bogus`\n"},
        {{"--bogus=1"}, 1, false, false, false, -99, "unset", {}, "error: unknown option `bogus`\n"},
        {{"--=1"}, 1, false, false, false, -99, "unset", {}, "error: unknown option ``\n"},
        {{"-x"}, 1, false, false, false, -99, "unset", {}, "error: unknown option `x`\n"},
        {{"-vx", "-q"}, 1, true, false, false, -99, "unset", {}, "error: unknown option `x`\n"},
        {{"-v", "--bogus", "-q"}, 1, true, false, false, -99, "unset", {}, "error: unknown option `bogus`\n"},
        {{"--verbose=1"},
         1, false, false, false, -99, "unset", {},
         "error: a value for option `verbose` is not required\n"},
        {{"--count"}, 1, false, false, false, -99, "unset", {}, "error: missing value for option -c, --count\n"},
        {{"--name"}, 1, false, false, false, -99, "unset", {}, "error: missing value for option --name\n"},
        {{"-c", "-v"}, 1, false, false, false, -99, "unset", {}, "error: missing value for option -c, --count\n"},
        {{"-"}, 1, false, false, false, -99, "unset", {}, "error: missing short option `-`\n"},
        {{"--help=1"}, 1, false, false, false, -99, "unset", {}, "error: invalid value for option  `help`\n"},
    };
    // clang-format on
    for (const auto& row : rows) {
        const Outcome outcome = ParseProgram(row.arguments);
        const std::string label = Joined(row.arguments);
        // EXPECT lets the remaining rows run after a failure, and the label tells which command
        // line it was.
        EXPECT_EQ(outcome.result, row.result) << label;
        EXPECT_EQ(outcome.program.verbose, row.verbose) << label;
        EXPECT_EQ(outcome.program.quiet, row.quiet) << label;
        EXPECT_EQ(outcome.program.all, row.all) << label;
        EXPECT_EQ(outcome.program.count, row.count) << label;
        EXPECT_EQ(to_string(outcome.program.name), row.name) << label;
        EXPECT_EQ(Texts(outcome.program.files), row.files) << label;
        EXPECT_EQ(outcome.err, row.err) << label;
        // Error messages belong on standard error, so standard output has to stay empty in the
        // failing rows too.
        EXPECT_EQ(outcome.out, "") << label;
    }
}

TEST(VCommandLineParser, APositionalArgumentWithoutAPositionalOptionIsAnError)
{
    // With no positional list declared, the first plain argument stops the parse and is reported
    // like an unknown option. In "-c", "3", "4" the 3 is the value of c, so the message names the
    // 4. After "--" the argument "-v" is plain text and is quoted with its dash.
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } rows[] = {
        {{"stray"}, "error: unknown option `stray`\n"},
        {{"-v", ""}, "error: unknown option ``\n"},
        {{"--", "-v"}, "error: unknown option `-v`\n"},
        {{"-c", "3", "4"}, "error: unknown option `4`\n"},
    };
    for (const auto& row : rows) {
        const Outcome outcome = ParseProgram(row.arguments, false);
        EXPECT_EQ(outcome.result, 1) << Joined(row.arguments);
        EXPECT_EQ(outcome.err, row.err) << Joined(row.arguments);
    }
}

TEST(VCommandLineParser, HelpIsPrintedForUndeclaredHelpOptions)
{
    // Help is recognised by its long name, by either letter and inside a cluster. It ends the
    // parse where it stands, which is why the unknown "--bogus" and "-x" after it cause no error.
    const std::vector<std::string> rows[] = {
        {"--help"}, {"-h"}, {"-?"}, {"-vh"}, {"-h", "--bogus"}, {"-c", "1", "--help", "-x"},
    };
    for (const auto& arguments : rows) {
        const Outcome outcome = ParseProgram(arguments);
        EXPECT_EQ(outcome.result, 2) << Joined(arguments);
        // Searching backwards from position 0 can match at the very beginning only, so this asks
        // whether the output starts with the usage line. "[FILE]..." is part of it because
        // ParseProgram declares the positional list by default.
        EXPECT_EQ(outcome.out.rfind("Usage: prog [OPTION]... [FILE]...\n", 0), 0u) << Joined(arguments) << outcome.out;
        // The name part takes 12 characters, and 17 blanks bring the description to column 29.
        EXPECT_NE(outcome.out.find("  -h, --help" + Blanks(17) + "Display the help and exit\n"), std::string::npos)
            << outcome.out;
        EXPECT_EQ(outcome.err, "") << Joined(arguments);
    }
}

TEST(VCommandLineParser, DeclaredHelpOptionsAreOrdinaryOptions)
{
    // Both spellings are passed and each belongs to a declared switch of its own. Parse must then
    // set the two variables and return 0 instead of printing the help and returning 2.
    const std::vector<VString> list = ArgumentList({"-h", "--help"});
    bool shortHelp = false;
    bool longHelp = false;
    VCommandLineParser parser(list);
    parser.DeclareOption(u'h', "", "Hosts", shortHelp);
    parser.DeclareOption(0, "help", "Helps", longHelp);
    testing::internal::CaptureStdout();
    EXPECT_EQ(parser.Parse(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(shortHelp);
    EXPECT_TRUE(longHelp);
}

TEST(VCommandLineParser, OnlyTheProgramPathDeclaresNothingButKeepsParagraphs)
{
    const std::vector<VString> list = ArgumentList({});
    Program program;
    VCommandLineParser parser(list);
    parser.AddParagraph("Intro");
    // With nothing but the program path in the list, these declarations leave no trace: neither
    // the options nor the positional list is registered. Tests that look at declared options
    // therefore need at least one more argument.
    program.Declare(parser, true);
    EXPECT_EQ(parser.Parse(), 0);
    const auto& entries = CommandLineParserTestAccess::Infos(parser).GetEntries();
    // ASSERT, because entries[0] is read next and must exist.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0]->IsParagraph());
    EXPECT_EQ(CommandLineParserTestAccess::Infos(parser).GetPositionalOption(), nullptr);

    // Once paragraphs are off nothing is added.
    parser.SetParagraphsEnabled(false);
    parser.AddParagraph("More");
    EXPECT_EQ(entries.size(), 1u);
}

TEST(VCommandLineParser, ANameDeclaredAgainFindsTheNewOption)
{
    // One argument for each way of finding an option, so that the lookup by letter and the lookup
    // by long name are both seen to reach the second declaration.
    const std::vector<VString> list = ArgumentList({"-x", "--ex"});
    bool first = false;
    bool second = false;
    VCommandLineParser parser(list);
    parser.DeclareOption(u'x', "ex", "First", first);
    parser.DeclareOption(u'x', "ex", "Second", second);
    EXPECT_EQ(parser.Parse(), 0);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    // The earlier option stays in the list of entries; what the second declaration takes over is
    // the names.
    EXPECT_EQ(CommandLineParserTestAccess::Infos(parser).GetEntries().size(), 2u);

    // A new positional list replaces the one before.
    std::vector<VString> before;
    std::vector<VString> after;
    parser.DeclarePositionalOption(before);
    parser.DeclarePositionalOption(after);
    EXPECT_NE(CommandLineParserTestAccess::Infos(parser).GetPositionalOption(), nullptr);

    // Clear has to empty the list, the positional option and both name lookups together. A name
    // that could still be found would lead to an entry that is no longer in the list.
    parser.Clear();
    EXPECT_TRUE(CommandLineParserTestAccess::Infos(parser).GetEntries().empty());
    EXPECT_EQ(CommandLineParserTestAccess::Infos(parser).GetPositionalOption(), nullptr);
    EXPECT_EQ(CommandLineParserTestAccess::Infos(parser).FindShortName(u'x'), nullptr);
    EXPECT_EQ(CommandLineParserTestAccess::Infos(parser).FindLongName(VString("ex")), nullptr);
}

TEST(VCommandLineParser, OptionsStoreTheirValuesAndFlags)
{
    // Parse is not called here. The parser is needed as an argument for AppendArgument.
    const std::vector<VString> list = ArgumentList({"x"});
    VCommandLineParser parser(list);
    bool flag = false;
    int number = 0;
    VString text("before");
    std::vector<VString> items{VString("a"), VString("b")};
    // The options are temporaries that write through to the variables they were given, so the
    // results outlive them. A flag is stored in the form of each type: true, 1, the text "1", and
    // for a list one empty string in place of the items it had.
    VArgOption<bool>(u'b', "bool", "", flag).SetFlag();
    VArgOption<int>(u'i', "int", "", number).SetFlag();
    VArgOption<VString>(u's', "string", "", text).SetFlag();
    VArgOption<std::vector<VString>>(0, "", "", items).SetFlag();
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(to_string(text), "1");
    EXPECT_EQ(Texts(items), std::vector<std::string>{""});

    // A lone "-" is stored as text, since reading from standard input was not turned on for this
    // parser.
    EXPECT_EQ(VArgOption<VString>(u's', "string", "", text).AppendArgument(parser, VString("-")), 0);
    EXPECT_EQ(to_string(text), "-");
    // A list grows with each value, while a string is replaced by it.
    EXPECT_EQ(VArgOption<std::vector<VString>>(0, "", "", items).AppendArgument(parser, VString("c")), 0);
    // The inner parentheses are needed: the preprocessor would otherwise take the comma between
    // the braces for the end of a macro argument.
    EXPECT_EQ(Texts(items), (std::vector<std::string>{"", "c"}));

    // The base refuses every value, without a word.
    VOptionBase base(u'z', "zed", "", true, false);
    testing::internal::CaptureStderr();
    EXPECT_EQ(base.AppendArgument(parser, VString("1")), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(VCommandLineParser, RefusedValuesNameTheOption)
{
    // The options are called directly, so this list only serves to build the parser they are
    // handed.
    const std::vector<VString> list = ArgumentList({"x"});
    VCommandLineParser parser(list);
    bool flag = false;
    int number = 5;
    const struct {
        // Created with new so that options of different types fit in one table through their base;
        // the loop deletes each after its last use.
        VOptionBase* option;
        const char* value;
        int result;
        // The message names the option by what it has: both forms, the long name alone, or
        // "<anonymous>" when there is neither. Accepted values write nothing.
        std::string err;
    } rows[] = {
        {new VArgOption<bool>(u'b', "bool", "", flag), "yes", 1,
         "invalid value for argument '-b, --bool' got \"yes\" expected 0, 1, true or false\n"},
        {new VArgOption<bool>(u'b', "", "", flag), "TRUE", 0, ""},
        {new VArgOption<bool>(0, "bool", "", flag), "", 1,
         "invalid value for argument '--bool' got empty value expected 0, 1, true or false\n"},
        {new VArgOption<int>(0, "", "", number), "x", 1,
         "invalid value for argument '<anonymous>' got \"x\" expected a signed integral\n"},
        {new VArgOption<int>(u' ', "", "", number), "12", 0, ""},
    };
    for (const auto& row : rows) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(row.option->AppendArgument(parser, VString(row.value)), row.result) << row.value;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.err) << row.value;
        delete row.option;
    }
    // Set by the "TRUE" row, which shows that case does not matter. The empty value refused after
    // it left the flag as it was.
    EXPECT_TRUE(flag);
    // The 12 comes from the last row; the start value of 5 makes the change visible.
    EXPECT_EQ(number, 12);
}

TEST(VCommandLineParser, FullNames)
{
    // The return value tells whether anything was written. A blank as the letter counts as no
    // letter, just like 0, so neither it nor the comma shows up in front of "--ex".
    const struct {
        UniChar shortName;
        const char* longName;
        bool written;
        const char* full;
    } rows[] = {
        {u'x', "", true, "-x"}, {u'x', "ex", true, "-x, --ex"}, {0, "ex", true, "--ex"}, {u' ', "ex", true, "--ex"},
        {0, "", false, ""},     {u' ', "", false, ""},
    };
    for (const auto& row : rows) {
        VOptionBase option(row.shortName, row.longName, "", false, false);
        // New for each row, because the name is appended to whatever the string holds.
        VString full;
        EXPECT_EQ(option.AppendFullName(full), row.written) << row.full;
        EXPECT_EQ(to_string(full), row.full);
    }
}

// Standard input stands in for fd 0 while the object lives: a file holding
// the text, or nothing at all.
class StandardInputFrom {
public:
    // The descriptor is duplicated in the initialiser, before the body replaces or closes fd 0, so
    // that the destructor can put it back. An empty text and no text differ: the first gives an
    // empty file, the second a closed descriptor from which reading fails.
    explicit StandardInputFrom(std::optional<std::string> text) : fSaved(::dup(STDIN_FILENO))
    {
        if (!text) {
            ::close(STDIN_FILENO);
            // fFile stays null, which tells the destructor that there is no file to close.
            return;
        }
        // The system removes a tmpfile by itself once it is closed, so no name has to be kept.
        fFile = std::tmpfile();
        std::fwrite(text->data(), 1, text->size(), fFile);
        // The parser reads through the descriptor and not through this FILE, so text still in the
        // buffer would be missed.
        std::fflush(fFile);
        // The duplicated descriptor shares the file position. Left at the end after writing, it
        // would give the reader nothing.
        std::rewind(fFile);
        ::dup2(::fileno(fFile), STDIN_FILENO);
    }
    // Puts the saved descriptor back on fd 0, which also works when fd 0 was closed, and then
    // releases the copy and the file.
    ~StandardInputFrom()
    {
        ::dup2(fSaved, STDIN_FILENO);
        ::close(fSaved);
        if (fFile != nullptr)
            std::fclose(fFile);
    }
    // A copy would close the same descriptor and the same file a second time.
    StandardInputFrom(const StandardInputFrom&) = delete;
    StandardInputFrom& operator=(const StandardInputFrom&) = delete;

private:
    int fSaved;
    std::FILE* fFile = nullptr;
};

TEST(VCommandLineParser, ADashValueReadsStandardInputOnceWhenAsked)
{
    // More than one block of 1024 bytes, not ASCII only.
    std::string text;
    // "déjà " is 7 bytes in UTF-8, so the text has 2100 bytes and needs three blocks. The first
    // block ends after 146 repetitions and 2 more bytes, in the middle of an "é", so converting
    // each block by itself would damage that character.
    for (int i = 0; i < 300; ++i)
        text += "déjà ";
    StandardInputFrom input(text);
    // Two dashes ask for the same input. A second read would already be at the end of the file, so
    // the text from the first has to be kept and used again. The positional dash must follow "--",
    // since a bare "-" among the options is an error.
    const std::vector<VString> list = ArgumentList({"--name=-", "-c", "1", "--", "-"});
    Program program;
    VCommandLineParser parser(list);
    program.Declare(parser, true);
    parser.SetStandardInputValues(true);
    EXPECT_EQ(parser.Parse(), 0);
    EXPECT_EQ(to_string(program.name), text);
    EXPECT_EQ(Texts(program.files), std::vector<std::string>{text});
}

TEST(VCommandLineParser, ADashValueIsPlainTextByDefault)
{
    // The input has text to offer, so reading it by mistake would show up in the values.
    StandardInputFrom input(std::string("ignored"));
    const Outcome outcome = ParseProgram({"--name=-", "--", "-"});
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(to_string(outcome.program.name), "-");
    EXPECT_EQ(Texts(outcome.program.files), std::vector<std::string>{"-"});
}

TEST(VCommandLineParser, AMissingStandardInputIsReported)
{
    const struct {
        std::vector<std::string> arguments;
        // The message quotes the argument without its dashes but with the value, "name=-". A
        // positional argument has no name, which leaves the quotes empty.
        std::string err;
    } rows[] = {
        {{"--name=-"}, "error: failed to read from stdin for option `name=-`\n"},
        {{"--", "-"}, "error: failed to read from stdin for option ``\n"},
    };
    for (const auto& row : rows) {
        // Made anew inside the loop, so fd 0 is restored at the end of each row and closed again
        // for the next.
        StandardInputFrom input(std::nullopt);
        const std::vector<VString> list = ArgumentList(row.arguments);
        Program program;
        VCommandLineParser parser(list);
        program.Declare(parser, true);
        parser.SetStandardInputValues(true);
        testing::internal::CaptureStderr();
        EXPECT_EQ(parser.Parse(), 1) << Joined(row.arguments);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.err) << Joined(row.arguments);
    }
}

TEST(VCommandLineParser, PrintWritesUTF8AndALineFeed)
{
    testing::internal::CaptureStdout();
    VCommandLineParser::Print(VString("héllo"));
    VCommandLineParser::Print(VString());
    // The "é" becomes the two bytes C3 A9. The first line feed ends "héllo" and the second is all
    // that the empty string prints.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "h\xC3\xA9llo\n\n");

    testing::internal::CaptureStderr();
    // The returned 1 is the status Parse gives for an error, so a caller can report and return in
    // one statement.
    EXPECT_EQ(VCommandLineParser::PrintArgumentError(VString("bad")), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad\n");
}

TEST(VCommandLineParser, ValidatesOptionNames)
{
    // An empty name is valid and means that there is no long form. Otherwise one character is too
    // short, capitals, underscores, blanks and accented letters are refused, and a dash may stand
    // inside the name, even doubled, but not at either end.
    const struct {
        const char* name;
        bool valid;
    } longNames[] = {
        {"", true},     {"a", false},         {"ab", true},   {"log-dir", true}, {"v2", true},
        {"-ab", false}, {"ab-", false},       {"Ab", false},  {"a_b", false},    {"a b", false},
        {"a--b", true}, {"caller-log", true}, {"été", false},
    };
    for (const auto& row : longNames)
        EXPECT_EQ(VCommandLineParser::ValidateLongOptionName(VString(row.name)), row.valid) << row.name;

    // 0 and a blank are valid because they stand for no letter. Capitals are allowed here, unlike
    // in long names. The "?" is refused, and "-?" is one of the ways to ask for the help.
    const struct {
        UniChar name;
        bool valid;
    } shortNames[] = {
        {0, true},     {u' ', true},  {u'a', true},  {u'Z', true},   {u'7', true},
        {u'-', false}, {u'?', false}, {u'_', false}, {u'\t', false}, {u'\u00E9', false},
    };
    // The label shows the code as a number, since a tab would be invisible as a character.
    for (const auto& row : shortNames)
        EXPECT_EQ(VCommandLineParser::ValidateShortOptionName(row.name), row.valid) << int(row.name);
}

}  // namespace
}  // namespace vemo
