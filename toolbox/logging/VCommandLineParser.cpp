/*
 * Turns the argument list into calls on the declared options: SetFlag for a switch, AppendArgument
 * for an option or list that stores text. Parse walks the list once with its own index, while a
 * ParseRun keeps a second position that can run ahead when an option takes its value from further
 * along; the loop later skips what was taken. Names are looked up in fInfos during the walk, so
 * the options must be declared before Parse. The first error ends the walk, and its message and
 * its result of 1 both come from PrintArgumentError.
 */
#include "toolbox/logging/VCommandLineParser.h"

#include <cstdio>

#include "toolbox/foundation/StStringConverter.h"

namespace vemo {

using Private::CommandLineParser::StOptionsInfos;
using Private::CommandLineParser::VArgOption;
using Private::CommandLineParser::VOptionBase;

namespace {

bool BeginsWithDash(const VString& argument)
{
    // The length is tested first, so that an empty argument counts as an ordinary value and its
    // first unit is not read.
    return argument.GetLength() > 0 && argument.GetCPointer()[0] == u'-';
}

bool IsEndOfOptions(const VString& argument)
{
    return argument.EqualToUSASCIICString("--");
}

// The message followed by the name between grave accents.
VString WithName(const char* message, const VString& name)
{
    VString text(message);
    text.AppendUniChar(u'`');
    text.AppendString(name);
    text.AppendUniChar(u'`');
    return text;
}

void WriteLine(std::FILE* stream, const VString& text)
{
    StStringConverter<char> utf8(text, VTC_UTF_8);
    if (utf8.IsOK())
        std::fwrite(utf8.GetCPointer(), 1, utf8.GetSize(), stream);
    std::fputc('\n', stream);
    // Flushed at once, so that the line is out even if the process ends abnormally right after.
    std::fflush(stream);
}

// One run of Parse over the argument list.
class ParseRun {
public:
    explicit ParseRun(const std::vector<VString>& arguments) : fArguments(arguments) {}

    // The value of an option, from the first argument not taken yet: that
    // argument when the options have ended or when it is no option, else the
    // next argument that is no option, or the one after a "--". The options
    // passed over stay for the loop (a "--" passed over ends the options
    // when the loop reaches it). Null when there is none.
    const VString* TakeValue()
    {
        const size_t count = fArguments.size();
        if (fConsumed >= count)
            return nullptr;
        if (fEnded || !BeginsWithDash(fArguments[fConsumed]))
            return &fArguments[fConsumed++];
        // With "-a -b x y", where both letters take a value, -a passes over "-b" and gets "x"; the
        // position then stands on "y", which -b gets when the loop reaches it. The test on j - 1
        // lets "-a -- -x" give "-x" to -a, although it begins with a dash.
        for (size_t j = fConsumed + 1; j < count; ++j) {
            if (IsEndOfOptions(fArguments[j - 1]) || !BeginsWithDash(fArguments[j])) {
                fConsumed = j + 1;
                return &fArguments[j];
            }
        }
        // The rest has been searched without success, so a later option that needs a value fails
        // at once.
        fConsumed = count;
        return nullptr;
    }

    size_t fConsumed = 1;  // the first argument not taken as a value
    bool fEnded = false;   // after "--"

private:
    const std::vector<VString>& fArguments;
};

}  // namespace

VCommandLineParser::VCommandLineParser(const std::vector<VString>& arguments) : fInfos(arguments) {}

VCommandLineParser::~VCommandLineParser() = default;

void VCommandLineParser::Clear()
{
    fInfos.Clear();
}

void VCommandLineParser::DeclarePositionalOption(std::vector<VString>& arguments)
{
    if (!fInfos.HasEnoughArguments())
        return;
    // The new option is handed over to fInfos; nothing here deletes it.
    fInfos.SetPositionalOption(new VArgOption<std::vector<VString>>(0, VString(), VString(), arguments));
}

void VCommandLineParser::AddParagraph(const VString& text)
{
    // A paragraph is an entry without a name: ' ' stands for no short name, and the text sits in
    // the description. Sharing the list with the options keeps its place among them.
    if (fInfos.ParagraphsEnabled())
        fInfos.AppendEntry(new VOptionBase(u' ', VString(), text, false, false));
}

int VCommandLineParser::_ApplyStandardInput(const VString& optionText, VString& value)
{
    // A separate "-" begins with a dash and is read as an option, so it gets here only after "--";
    // "--name=-" also works. Any other value is left as it is.
    if (!fInfos.StandardInputValues() || !value.EqualToUSASCIICString("-"))
        return 0;
    if (!fInfos.GetStandardInputText(value))
        return PrintArgumentError(WithName("error: failed to read from stdin for option ", optionText));
    return 0;
}

int VCommandLineParser::Parse()
{
    const std::vector<VString>& arguments = fInfos.GetArguments();
    const size_t count = arguments.size();
    if (count < 2)
        return 0;
    ParseRun run(arguments);

    // Hands an option that takes a value the next free argument.
    auto giveValue = [&](const StOptionsInfos::Registered& found, const VString& optionText) -> int {
        const VString* taken = run.TakeValue();
        if (taken == nullptr) {
            VString message("error: missing value for option ");
            found.option->AppendFullName(message);
            return PrintArgumentError(message);
        }
        // Worked on as a copy, because the text of standard input may replace it while the
        // argument list stays as the caller gave it.
        VString value(*taken);
        if (_ApplyStandardInput(optionText, value) != 0)
            return 1;
        return found.option->AppendArgument(*this, value) != 0 ? 1 : 0;
    };

    for (size_t i = 1; i < count; ++i) {
        const VString& argument = arguments[i];

        if (run.fEnded || !BeginsWithDash(argument)) {
            // The position is past this argument when an earlier option took it as its value;
            // without the test it would be handled a second time, as a positional argument.
            if (i < run.fConsumed)
                continue;  // taken as a value
            run.fConsumed = i;
            VOptionBase* positional = fInfos.GetPositionalOption();
            if (positional == nullptr)
                return PrintArgumentError(WithName("error: unknown option ", argument));
            VString value(argument);
            if (_ApplyStandardInput(VString(), value) != 0 || positional->AppendArgument(*this, value) != 0)
                return 1;
            continue;
        }

        if (IsEndOfOptions(argument)) {
            run.fEnded = true;
            continue;
        }

        // Only ever moved forward: when an earlier option took a value beyond this argument,
        // moving back would hand the same value out twice.
        if (i >= run.fConsumed)
            run.fConsumed = i + 1;

        if (argument.GetLength() >= 2 && argument.GetCPointer()[1] == u'-') {
            // Positions in a VString count from 1. For "--name=value" the body is the 10 units
            // from position 3, "name=value"; '=' is at 5, so the name is units 1 to 4 and the
            // value the 5 units from position 6.
            const VString body = argument.GetSubString(3, argument.GetLength() - 2);
            const int32 equal = body.FindUniChar(u'=');
            if (equal > 0) {
                const VString name = body.GetSubString(1, equal - 1);
                VString value = body.GetSubString(equal + 1, body.GetLength() - equal);
                const StOptionsInfos::Registered* found = fInfos.FindLongName(name);
                if (found == nullptr) {
                    // Reached only when the program declares no "help" of its own; the built-in
                    // one takes no value.
                    if (name.EqualToUSASCIICString("help"))
                        return PrintArgumentError(WithName("error: invalid value for option  ", name));
                    return PrintArgumentError(WithName("error: unknown option ", name));
                }
                if (!found->takesValue) {
                    VString message = WithName("error: a value for option ", name);
                    message.AppendCString(" is not required");
                    return PrintArgumentError(message);
                }
                if (_ApplyStandardInput(body, value) != 0 || found->option->AppendArgument(*this, value) != 0)
                    return 1;
                continue;
            }
            const StOptionsInfos::Registered* found = fInfos.FindLongName(body);
            if (found == nullptr) {
                if (body.EqualToUSASCIICString("help")) {
                    fInfos.HelpUsage(arguments[0]);
                    return 2;
                }
                return PrintArgumentError(WithName("error: unknown option ", body));
            }
            if (!found->takesValue)
                found->option->SetFlag();
            else if (giveValue(*found, body) != 0)
                return 1;
            continue;
        }

        // Options the system adds when it launches an application, with a
        // value of their own.
        if (argument.EqualToUSASCIICString("-ApplePersistenceIgnoreState") ||
            argument.EqualToUSASCIICString("-NSDocumentRevisionsDebugMode")) {
            // The result is dropped on purpose: taking the value keeps it from being handled as a
            // positional argument, and having none is no error.
            run.TakeValue();
            continue;
        }
        if (argument.GetLength() == 1)
            return PrintArgumentError(WithName("error: missing short option ", argument));

        // Each letter that takes a value asks for the next free argument, so "-ab x y" gives "x"
        // to a and "y" to b when both take one. Letters before an unknown one have already been
        // applied.
        for (int32 at = 1; at < argument.GetLength(); ++at) {
            const UniChar letter = argument.GetCPointer()[at];
            const VString letterText(letter);
            const StOptionsInfos::Registered* found = fInfos.FindShortName(letter);
            if (found == nullptr) {
                if (letter == u'?' || letter == u'h') {
                    fInfos.HelpUsage(arguments[0]);
                    return 2;
                }
                return PrintArgumentError(WithName("error: unknown option ", letterText));
            }
            if (!found->takesValue)
                found->option->SetFlag();
            else if (giveValue(*found, letterText) != 0)
                return 1;
        }
    }
    return 0;
}

void VCommandLineParser::Print(const VString& text)
{
    WriteLine(stdout, text);
}

int VCommandLineParser::PrintArgumentError(const VString& text)
{
    WriteLine(stderr, text);
    return 1;
}

void VCommandLineParser::PrintAllArguments(bool toStandardError) const
{
    VString json;
    // The JSON text ends with a line feed of its own, so an empty line follows it in the output.
    ExportAsJSON(&json);
    WriteLine(toStandardError ? stderr : stdout, json);
}

bool VCommandLineParser::ValidateLongOptionName(const VString& name)
{
    const int32 length = name.GetLength();
    if (length == 0)
        return true;
    if (length == 1)
        return false;
    const UniChar* units = name.GetCPointer();
    if (units[0] == u'-' || units[length - 1] == u'-')
        return false;
    // Dashes inside the name are not counted, so "dry-run" and "a--b" pass, while "Dry" fails on
    // its capital letter.
    for (int32 i = 0; i < length; ++i) {
        const UniChar c = units[i];
        if (c != u'-' && (c < u'0' || c > u'9') && (c < u'a' || c > u'z'))
            return false;
    }
    return true;
}

bool VCommandLineParser::ValidateShortOptionName(UniChar name)
{
    return name == 0 || name == u' ' || (name >= u'A' && name <= u'Z') || (name >= u'a' && name <= u'z') ||
           (name >= u'0' && name <= u'9');
}

}  // namespace vemo
