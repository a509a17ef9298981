/*
 * Compares the texts generated from declared options with complete expected output: the help with
 * its columns, wrapping and colours, the JSON export and the man page. Most help and man page
 * tests fill the parser inside a Declared and then ask for the text without calling Parse. One
 * test does run Parse on "--help", to see that its colours depend on whether standard output is a
 * terminal. Entries appear in the order of their declaration, so the calls in each test mirror the
 * expected text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Console.h"
#include "tests/logging/CommandLineParserTestAccess.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/logging/VCommandLineParser.h"

namespace vemo {
namespace {

using Private::CommandLineParser::VArgOption;

std::string Blanks(size_t count)
{
    return std::string(count, ' ');
}

// Descriptions start at column 29 on lines that show a long name, and their continuation lines are
// indented to the same place.
const std::string kIndent = Blanks(29);

// Asks the option registry for the help directly, so colours are chosen by the argument and not by
// the terminal. The program name is passed in and does not come from the parser's list.
std::string HelpText(VCommandLineParser& parser, bool colours = false)
{
    VString text;
    CommandLineParserTestAccess::Infos(parser).GetHelpText(VString("prog"), colours, text);
    return to_string(text);
}

// A parser over "prog x" (so that options are declared) and the variables
// its options are bound to.
struct Declared {
    // Has to come before parser, because members are initialised in the order of their declaration
    // and the parser is built from this list.
    std::vector<VString> arguments{VString("prog"), VString("x")};
    VCommandLineParser parser{arguments};
    // Variables for the options to be bound to. They live in the same object as the parser, so a
    // test does not have to name each one.
    bool flags[8] = {};
    int numbers[4] = {};
    VString texts[4];
    std::vector<VString> files;
};

TEST(VCommandLineParserHelp, ColumnsOfEveryKindOfOptionLine)
{
    // The name part may take up to 28 characters, which leaves one blank before column 29. A
    // switch has 8 characters before its name, so 20 letters fit and 21 push the description to
    // the next line. "=VALUE" costs 6 more, so 14 letters fit and 15 do not. Lines with a letter
    // alone have their description at column 24: 4 + 20 for "-q", 10 + 14 for "-n VALUE".
    Declared d;
    d.parser.DeclareOption(u'v', "verbose", "Say more", d.flags[0]);
    d.parser.DeclareOption(u'c', "count", "How many", d.numbers[0]);
    // The tab is removed and not turned into a blank, hence "Whois it".
    d.parser.DeclareOption(0, "name", "Who\tis it", d.texts[0]);
    d.parser.DeclareOption(u'q', "", "Say less", d.flags[1]);
    d.parser.DeclareOption(u'n', "", "A number", d.numbers[1]);
    // The leading line feed is kept and makes the empty line above "More:" in the output.
    d.parser.AddParagraph("\nMore:");
    d.parser.DeclareOption(0, "abcdefghijklmnopqrstu", "Next line", d.flags[2]);
    d.parser.DeclareOption(0, "abcdefghijklmnopqrst", "One blank", d.flags[3]);
    d.parser.DeclareOption(0, "abcdefghijklmn", "Fits", d.texts[1]);
    d.parser.DeclareOption(0, "abcdefghijklmno", "Too long", d.texts[2]);
    // Adds "[FILE]..." to the usage line but gets no line of its own.
    d.parser.DeclarePositionalOption(d.files);

    const std::string expected =
        "Usage: prog [OPTION]... [FILE]...\n"
        "\n"
        "  -v, --verbose" +
        Blanks(14) +
        "Say more\n"
        "  -c, --count=VALUE" +
        Blanks(10) +
        "How many\n"
        "      --name=VALUE" +
        Blanks(11) +
        "Whois it\n"
        "  -q" +
        Blanks(20) +
        "Say less\n"
        "  -n VALUE" +
        Blanks(14) +
        "A number\n"
        "\nMore:\n"
        "      --abcdefghijklmnopqrstu\n" +
        kIndent +
        "Next line\n"
        "      --abcdefghijklmnopqrst" +
        Blanks(1) +
        "One blank\n"
        "      --abcdefghijklmn=VALUE" +
        Blanks(1) +
        "Fits\n"
        "      --abcdefghijklmno=VALUE\n" +
        kIndent +
        "Too long\n"
        "  -h, --help" +
        Blanks(17) + "Display the help and exit\n";
    EXPECT_EQ(HelpText(d.parser), expected);
}

TEST(VCommandLineParserHelp, DescriptionsLongerThanFiftyCharactersAreWrapped)
{
    // Wrapping starts at 51 characters. The first two rows sit on either side of the limit: "Line
    // one" and its line feed are 9 characters, so 41 more make 50 and 42 more make 51. In the
    // third, the line up to "by the" has 48 characters and "updater." would bring it to 57. The
    // row with tabs has 51 characters with them and 47 without, so it stays on one line.
    const struct {
        std::string description;
        // A blank at which a line is broken disappears, while a point stays at the end of its
        // line. No break is made inside the run of 60 letters.
        std::string shown;
    } rows[] = {
        // Exactly 50 characters: as is, so its line feed gets no indent.
        {"Line one\n" + std::string(41, 'x'), "Line one\n" + std::string(41, 'x')},
        // 51: wrapped, every line break followed by the indent.
        {"Line one\n" + std::string(42, 'x'), "Line one\n" + kIndent + std::string(42, 'x')},
        {"Names the folder where the log files go\nwhen the default one cannot be written to by the updater.",
         "Names the folder where the log files go\n" + kIndent + "when the default one cannot be written to by the\n" +
             kIndent + "updater."},
        // A line that ends at a point keeps it.
        {"The settings are read from the file settings.configuration_of_the_user then kept.",
         "The settings are read from the file settings.\n" + kIndent + "configuration_of_the_user then kept."},
        // A run longer than the width stays whole on a line of its own.
        {"Short " + std::string(60, 'x') + " end", "Short\n" + kIndent + std::string(60, 'x') + "\n" + kIndent + "end"},
        // Tabs go before the length is measured.
        {"\t\tAbout fifty characters of text, with tabs in it\t\t", "About fifty characters of text, with tabs in it"},
    };
    for (const auto& row : rows) {
        // A new parser for each row, since options declared earlier would stay in the help text.
        Declared d;
        d.parser.DeclareOption(0, "opt", VString(row.description.c_str()), d.flags[0]);
        // "      --opt" is 11 characters, and 18 blanks lead to column 29.
        const std::string expected =
            "Usage: prog [OPTION]...\n\n"
            "      --opt" +
            Blanks(18) + row.shown +
            "\n"
            "  -h, --help" +
            Blanks(17) + "Display the help and exit\n";
        EXPECT_EQ(HelpText(d.parser), expected) << row.description;
    }
}

TEST(VCommandLineParserHelp, ParagraphsLongerThanSeventyNineCharactersAreWrappedAtEighty)
{
    // Paragraphs start at the left edge, so their continuation lines get no indent. In the second
    // row the first line has 74 characters, and "keeping" would bring it to 82. Line feeds in the
    // text are kept and one is added at the end, so a paragraph that ends in two comes out with
    // three.
    const struct {
        std::string paragraph;
        std::string shown;
    } rows[] = {
        {std::string(79, 'p'), std::string(79, 'p') + "\n"},
        {"This program updates an installed application from a newer copy beside it, keeping a backup until the "
         "copy is complete.",
         "This program updates an installed application from a newer copy beside it,\nkeeping a backup until the "
         "copy is complete.\n"},
        {"\nOstra Updater\n\t\tUpdates an existing Ostra application residing at <path of app to update> using "
         "\t\tnewer versions tored <path of update>\n\n",
         "\nOstra Updater\nUpdates an existing Ostra application residing at <path of app to update> using\nnewer "
         "versions tored <path of update>\n\n\n"},
        // Empty paragraphs, also once their tabs are gone, show nothing.
        {"", ""},
        {"\t\t", ""},
    };
    for (const auto& row : rows) {
        Declared d;
        d.parser.AddParagraph(VString(row.paragraph.c_str()));
        // No blank line after the usage here: it appears when the first visible entry is an
        // option, and these rows declare none.
        const std::string expected =
            "Usage: prog [OPTION]...\n" + row.shown + "  -h, --help" + Blanks(17) + "Display the help and exit\n";
        EXPECT_EQ(HelpText(d.parser), expected) << row.paragraph;
    }
}

TEST(VCommandLineParserHelp, HiddenEntriesAndTheBlankLineAfterTheUsage)
{
    // The same two lines serve all cases, so what differs between them is the blank line after the
    // usage. That line is there only when the first visible entry is an option; hidden entries do
    // not count.
    const std::string help = "  -h, --help" + Blanks(17) + "Display the help and exit\n";
    const std::string option = "      --shown" + Blanks(16) + "Shown\n";
    // Hidden options are registered through the test access, with true as the last constructor
    // argument. The flag at index 7 is one that the visible options of this test do not use.
    auto hidden = [](Declared& d) {
        CommandLineParserTestAccess::Infos(d.parser).RegisterOption(
            false, new VArgOption<bool>(u'z', "hidden", "Hidden", d.flags[7], true));
    };
    {
        Declared d;  // no entry at all
        EXPECT_EQ(HelpText(d.parser), "Usage: prog [OPTION]...\n" + help);
    }
    {
        Declared d;  // a hidden option, then a paragraph: no blank line
        hidden(d);
        d.parser.AddParagraph("Intro");
        d.parser.DeclareOption(0, "shown", "Shown", d.flags[0]);
        EXPECT_EQ(HelpText(d.parser), "Usage: prog [OPTION]...\nIntro\n" + option + help);
    }
    {
        Declared d;  // a hidden option, then an option: a blank line
        hidden(d);
        d.parser.DeclareOption(0, "shown", "Shown", d.flags[0]);
        EXPECT_EQ(HelpText(d.parser), "Usage: prog [OPTION]...\n\n" + option + help);
    }
    {
        Declared d;  // only hidden options: the help line stays, "-h" too
        hidden(d);
        EXPECT_EQ(HelpText(d.parser), "Usage: prog [OPTION]...\n" + help);
    }
    {
        Declared d;  // a paragraph first
        d.parser.AddParagraph("Intro");
        d.parser.DeclareOption(0, "shown", "Shown", d.flags[0]);
        EXPECT_EQ(HelpText(d.parser), "Usage: prog [OPTION]...\nIntro\n" + option + help);
    }
}

TEST(VCommandLineParserHelp, TheHelpLineGivesWayToDeclaredNames)
{
    {
        Declared d;  // "-h" taken: the help line has no one-letter name
        // Taking the letter leaves the long form of the help available, so its line stays and
        // starts with six blanks where the letter would be.
        d.parser.DeclareOption(u'h', "host", "Host", d.texts[0]);
        EXPECT_EQ(HelpText(d.parser),
                  "Usage: prog [OPTION]...\n\n"
                  "  -h, --host=VALUE" +
                      Blanks(11) +
                      "Host\n"
                      "      --help" +
                      Blanks(17) + "Display the help and exit\n");
    }
    {
        Declared d;  // "--help" declared: no line of its own
        // Here "-h" was not declared, yet the built-in line goes away as a whole, letter included.
        d.parser.DeclareOption(0, "help", "Mine", d.flags[0]);
        EXPECT_EQ(HelpText(d.parser),
                  "Usage: prog [OPTION]...\n\n"
                  "      --help" +
                      Blanks(17) + "Mine\n");
    }
}

TEST(VCommandLineParserHelp, ColoursOnATerminal)
{
    Declared d;
    d.parser.DeclareOption(u'v', "verbose", "Say more", d.flags[0]);
    d.parser.AddParagraph("More");
    // Green covers the name and the blanks after it and is reset right before the description; a
    // paragraph is yellow up to its line feed. The usage line has no colour. The escape sequences
    // take no columns on screen, so the blanks are counted as in the plain text.
    const std::string expected =
        "Usage: prog [OPTION]...\n\n"
        "\033[0;32m  -v, --verbose" +
        Blanks(14) +
        "\033[0mSay more\n"
        "\033[0;33mMore\033[0m\n"
        "\033[0;32m  -h, --help" +
        Blanks(17) + "\033[0mDisplay the help and exit\n";
    EXPECT_EQ(HelpText(d.parser, true), expected);

    // What Parse writes follows standard output.
    const std::vector<VString> list{VString("prog"), VString("--help")};
    for (const bool terminal : {false, true}) {
        // Standard output is captured into a file during the test, so whether it counts as a
        // terminal has to be set by hand, and before Parse writes the help.
        platform::SetStandardOutputIsTerminalForTests(terminal);
        VCommandLineParser parser(list);
        bool verbose = false;
        parser.DeclareOption(u'v', "verbose", "Say more", verbose);
        parser.AddParagraph("More");
        testing::internal::CaptureStdout();
        EXPECT_EQ(parser.Parse(), 2);
        const std::string written = testing::internal::GetCapturedStdout();
        // The setting is global and would otherwise reach the tests that run later, so it is taken
        // back before the comparison.
        platform::SetStandardOutputIsTerminalForTests(std::nullopt);
        const std::string plain =
            "Usage: prog [OPTION]...\n\n"
            "  -v, --verbose" +
            Blanks(14) +
            "Say more\n"
            "More\n"
            "  -h, --help" +
            Blanks(17) + "Display the help and exit\n";
        // On a terminal Parse must write exactly the text that was requested with colours above.
        EXPECT_EQ(written, terminal ? expected : plain) << terminal;
    }
}

TEST(VCommandLineParserExport, JSON)
{
    // The program path is exported as well, which makes the count 3. Quotes and the backslash are
    // there to be escaped. Parse is not called, so "-v" appears as an argument without having any
    // effect.
    const std::vector<VString> arguments{VString("/bin/prog"), VString("say \"hi\"\\"), VString("-v")};
    VCommandLineParser parser(arguments);
    bool verbose = false;
    int count = 0;
    VString name;
    parser.AddParagraph("Tab\there");
    parser.DeclareOption(u'v', "verbose", "Say \"more\"", verbose);
    parser.DeclareOption(0, "count", "How many", count);
    parser.DeclareOption(u'n', "", "Name", name);
    // A hidden option is exported like the others, unlike in the help. With it the count of
    // options is 5, since the paragraph is counted too.
    CommandLineParserTestAccess::Infos(parser).RegisterOption(false,
                                                              new VArgOption<bool>(u'z', "", "Hidden", verbose, true));

    // The export replaces the old content of the string.
    VString json("replaced");
    parser.ExportAsJSON(&json);
    // Members that do not apply are left out: no "shortName" for count, no "longName" for n, and
    // "requiresValue" just for options that take a value. The tab in the paragraph is kept and
    // escaped, whereas the help drops tabs.
    const std::string expected =
        "{\n"
        "\t\"arguments\": {\n"
        "\t\t\"count\": 3,\n"
        "\t\t\"values\": [\n"
        "\t\t\t\"/bin/prog\",\n"
        "\t\t\t\"say \\\"hi\\\"\\\\\",\n"
        "\t\t\t\"-v\"\n"
        "\t\t]\n"
        "\t},\n"
        "\t\"options\": {\n"
        "\t\t\"count\": 5,\n"
        "\t\t\"values\": [\n"
        "\t\t\t{\n"
        "\t\t\t\t\"paragraph\": \"Tab\\there\"\n"
        "\t\t\t},\n"
        "\t\t\t{\n"
        "\t\t\t\t\"shortName\": \"v\",\n"
        "\t\t\t\t\"longName\": \"verbose\",\n"
        "\t\t\t\t\"description\": \"Say \\\"more\\\"\"\n"
        "\t\t\t},\n"
        "\t\t\t{\n"
        "\t\t\t\t\"longName\": \"count\",\n"
        "\t\t\t\t\"requiresValue\": true,\n"
        "\t\t\t\t\"description\": \"How many\"\n"
        "\t\t\t},\n"
        "\t\t\t{\n"
        "\t\t\t\t\"shortName\": \"n\",\n"
        "\t\t\t\t\"requiresValue\": true,\n"
        "\t\t\t\t\"description\": \"Name\"\n"
        "\t\t\t},\n"
        "\t\t\t{\n"
        "\t\t\t\t\"shortName\": \"z\",\n"
        "\t\t\t\t\"description\": \"Hidden\"\n"
        "\t\t\t}\n"
        "\t\t]\n"
        "\t}\n"
        "}\n";
    EXPECT_EQ(to_string(json), expected);
    // Reading the text back shows that it is well-formed JSON and not merely equal to what the
    // test expects.
    VJSONValue parsed;
    EXPECT_EQ(parsed.ParseFromString(json, false, false), VE_OK);

    // Both streams are captured to show that true sends the text to standard error and leaves
    // standard output empty.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    parser.PrintAllArguments(true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The export ends with a line feed already, and printing adds another.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected + "\n");
    // Fetching the text ended the earlier capture, so standard output needs a new one.
    testing::internal::CaptureStdout();
    parser.PrintAllArguments(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected + "\n");
}

TEST(VCommandLineParserExport, JSONWithoutEntries)
{
    // With the program path alone both lists are still written, the empty one with its brackets on
    // separate lines and a count of 0.
    const std::vector<VString> arguments{VString("prog")};
    VCommandLineParser parser(arguments);
    VString json;
    parser.ExportAsJSON(&json);
    EXPECT_EQ(to_string(json),
              "{\n\t\"arguments\": {\n\t\t\"count\": 1,\n\t\t\"values\": [\n\t\t\t\"prog\"\n\t\t]\n"
              "\t},\n\t\"options\": {\n\t\t\"count\": 0,\n\t\t\"values\": [\n\t\t]\n\t}\n}\n");
}

TEST(VCommandLineParserExport, ManPage)
{
    Declared d;
    // Nothing of this paragraph reaches the page, while the one added later becomes a section
    // heading.
    d.parser.AddParagraph("Left out");
    // The tab and the line feed are both dropped without a blank in their place, which gives
    // "Saymorethings".
    d.parser.DeclareOption(u'v', "verbose", "Say\tmore\nthings", d.flags[0]);
    d.parser.DeclareOption(0, "count", "How many", d.numbers[0]);
    // Turned into an ".SS" heading: the line feeds around the text go, and the quotes inside are
    // escaped because the heading itself is quoted.
    d.parser.AddParagraph("\nMore \"options\":\n");
    d.parser.DeclareOption(u'n', "", "Name", d.texts[0]);
    d.parser.DeclareOption(u'q', "", "Quiet", d.flags[1]);
    d.parser.DeclareOption(u'f', "file", "File", d.texts[1]);
    // Hidden options are left out of the page, though the JSON export lists them.
    CommandLineParserTestAccess::Infos(d.parser).RegisterOption(
        false, new VArgOption<bool>(u'z', "hidden", "Hidden", d.flags[2], true));

    // The page is added after what the string already holds, unlike the JSON export, so the caller
    // can write the start of the page first.
    VString page("before\n");
    d.parser.ExportAsManPage(&page);
    // Dashes are written as "\-" so that the formatter shows a minus sign that can be typed, not a
    // hyphen. A value follows a long name after "=" and a lone letter after a blank.
    EXPECT_EQ(to_string(page),
              "before\n"
              ".SH OPTIONS\n"
              ".TP\n"
              ".BR \\-v \", \" \\-\\-verbose\n"
              "Saymorethings\n"
              ".TP\n"
              ".BR \\-\\-count=\\fIVALUE\\fR\n"
              "How many\n"
              ".SS \"More \\\"options\\\":\"\n"
              ".TP\n"
              ".BR \\-n \\fIVALUE\\fR\n"
              "Name\n"
              ".TP\n"
              ".BR \\-q\n"
              "Quiet\n"
              ".TP\n"
              ".BR \\-f \", \" \\-\\-file=\\fIVALUE\\fR\n"
              "File\n");
}

}  // namespace
}  // namespace vemo
