#pragma once
// Parses a process's argument list against options the program declares
// first. Each option is bound to a variable of the program (a switch, an
// integer, a text, or the list of positional arguments) and stores what the
// command line gives it. Paragraphs of text can be put between the options
// for the help.
//
// Syntax: "--name=value" or "--name value" for a long name; "-x value" for a
// one-letter name, and "-abc" for several at once (a letter that takes a
// value takes the next argument that is not an option); "--" ends the
// options. A value is the next argument that does not begin with '-' (the
// options passed over are still handled). "--help", "-h" and "-?", when the
// program declares no such option, print the help.
//
// Errors are written to standard error, one line each; the help goes to
// standard output.

#include <vector>

#include "toolbox/foundation/VNonCopyable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/logging/StOptionsInfos.h"
#include "toolbox/logging/VArgOption.h"

namespace vemo {

struct CommandLineParserTestAccess;

class VCommandLineParser : public VObject, public VNonCopyable<VCommandLineParser> {
public:
    // The caller keeps `arguments` (program path first) alive while the
    // parser lives. With no argument after the program path nothing is
    // declared and nothing is parsed.
    explicit VCommandLineParser(const std::vector<VString>& arguments);
    ~VCommandLineParser() override;

    // Forgets every option and paragraph.
    void Clear();

    // Declares an option bound to `variable` (bool: a switch; int and
    // VString: they take a value). A short name of 0 or ' ' and an empty
    // long name mean none.
    template <typename T>
    void DeclareOption(UniChar shortName, const VString& longName, const VString& description, T& variable)
    {
        if (!fInfos.HasEnoughArguments())
            return;
        using Option = Private::CommandLineParser::VArgOption<T>;
        fInfos.RegisterOption(Option::kTakesValue, new Option(shortName, longName, description, variable));
    }
    // Collects the arguments that are not options into `arguments`, in their
    // order; replaces the list given before.
    void DeclarePositionalOption(std::vector<VString>& arguments);
    // A paragraph of the help text, after the entries declared so far.
    void AddParagraph(const VString& text);

    // 0 parsed, 1 error (reported on standard error), 2 help printed. The
    // options handled before an error keep what they received.
    int Parse();

    // The text in UTF-8 and a line feed on standard output; only the line
    // feed when the text cannot be converted.
    static void Print(const VString& text);
    // The same on standard error; answers 1.
    static int PrintArgumentError(const VString& text);

    // The arguments and the entries as JSON text (replacing `out`).
    void ExportAsJSON(VString* out) const;
    // The options as the OPTIONS section of a manual page (appended).
    void ExportAsManPage(VString* out) const;
    // The JSON export and a line feed on standard error, or standard output.
    void PrintAllArguments(bool toStandardError) const;

    // A long name is empty (none) or 2 or more of '-', '0' to '9' and 'a' to
    // 'z', neither beginning nor ending with '-'.
    static bool ValidateLongOptionName(const VString& name);
    // 0 or ' ' (none), a letter A to Z or a to z, or a digit.
    static bool ValidateShortOptionName(UniChar name);

    // Whether a value "-" stands for the text read from standard input
    // (off at first).
    void SetStandardInputValues(bool enabled) { fInfos.SetStandardInputValues(enabled); }
    // Whether AddParagraph adds anything (on at first).
    void SetParagraphsEnabled(bool enabled) { fInfos.SetParagraphsEnabled(enabled); }

private:
    friend struct CommandLineParserTestAccess;

    // The value "-" replaced by the text of standard input when that is on;
    // 1 (reported) when standard input cannot be read.
    int _ApplyStandardInput(const VString& optionText, VString& value);

    Private::CommandLineParser::StOptionsInfos fInfos;
};

}  // namespace vemo
