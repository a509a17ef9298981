#include "toolbox/logging/StOptionsInfos.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/Console.h"
#include "toolbox/foundation/StStringConverter.h"
#include "toolbox/logging/VOptionBase.h"

namespace vemo::Private::CommandLineParser {

namespace {

// Help layout: descriptions start in this column (after 24 for an option
// with a one-letter name only); a longer description is wrapped at 50
// characters, a paragraph longer than 79 at 80.
constexpr int32 kDescriptionColumn = 29;
constexpr int32 kDescriptionWidth = 50;
constexpr int32 kParagraphWidth = 80;

constexpr const char* kOptionColour = "\033[0;32m";
constexpr const char* kParagraphColour = "\033[0;33m";
constexpr const char* kNoColour = "\033[0m";

bool IsBreak(UniChar c)
{
    return c == u' ' || c == u'.' || c == u'\r' || c == u'\n' || c == u'\t';
}

void AppendBlanks(VString& text, int32 count)
{
    for (int32 i = 0; i < count; ++i)
        text.AppendUniChar(u' ');
}

// Appends the text cut into lines of at most `width` characters at its break
// characters (blank, '.', CR, LF, tab), each new line after `indent` blanks.
// A line ends at its last break character before the width, or at a line
// feed; the break character is left out, except a '.', which stays at the
// end of its line. A run without a break character that is longer than the
// width stays whole and ends its line at the next break character; the last
// line is the rest of the text, whatever its length.
void AppendWrapped(VString& out, const VString& text, int32 width, int32 indent)
{
    const UniChar* units = text.GetCPointer();
    const int32 length = text.GetLength();
    int32 lineStart = 0;
    int32 remembered = -1;
    auto endLine = [&](int32 at) {
        const int32 end = units[at] == u'.' ? at + 1 : at;
        out.AppendUniChars(units + lineStart, end - lineStart);
        out.AppendUniChar(u'\n');
        AppendBlanks(out, indent);
        lineStart = at + 1;
        remembered = -1;
    };
    for (int32 at = 0; at < length; ++at) {
        if (!IsBreak(units[at]))
            continue;
        // A line ended at the remembered break leaves this one to be looked
        // at again from the new line's start.
        while (at - lineStart >= width && remembered >= 0)
            endLine(remembered);
        if (at - lineStart >= width || units[at] == u'\n')
            endLine(at);
        else
            remembered = at;
    }
    out.AppendUniChars(units + lineStart, length - lineStart);
}

VString WithoutTabs(const VString& text)
{
    VString result;
    const UniChar* units = text.GetCPointer();
    for (int32 i = 0; i < text.GetLength(); ++i) {
        if (units[i] != u'\t')
            result.AppendUniChar(units[i]);
    }
    return result;
}

void AppendOptionLine(VString& text, UniChar shortName, const VString& longName, bool takesValue,
                      const VString& description, bool colours)
{
    if (colours)
        text.AppendCString(kOptionColour);
    const bool hasShort = shortName != 0 && shortName != u' ';
    bool longPart = true;
    if (hasShort) {
        text.AppendCString("  -");
        text.AppendUniChar(shortName);
        if (longName.IsEmpty()) {
            if (takesValue) {
                text.AppendCString(" VALUE");
                AppendBlanks(text, 14);
            } else {
                AppendBlanks(text, 20);
            }
            longPart = false;
        } else {
            text.AppendCString(", ");
        }
    } else {
        AppendBlanks(text, 6);
    }
    if (longPart) {
        text.AppendCString("--");
        text.AppendString(longName);
        if (takesValue)
            text.AppendCString("=VALUE");
        const int32 blanks = 30 - ((takesValue ? 15 : 9) + longName.GetLength());
        if (blanks <= 0) {
            text.AppendUniChar(u'\n');
            AppendBlanks(text, kDescriptionColumn);
        } else {
            AppendBlanks(text, blanks);
        }
    }
    if (colours)
        text.AppendCString(kNoColour);
    if (description.GetLength() > kDescriptionWidth)
        AppendWrapped(text, description, kDescriptionWidth, kDescriptionColumn);
    else
        text.AppendString(description);
    text.AppendUniChar(u'\n');
}

}  // namespace

size_t StOptionsInfos::NameHash::operator()(const VString& name) const
{
    return std::hash<std::u16string_view>()(
        std::u16string_view(name.GetCPointer(), static_cast<size_t>(name.GetLength())));
}

StOptionsInfos::StOptionsInfos(const std::vector<VString>& arguments)
    : fArguments(arguments), fEnoughArguments(arguments.size() >= 2)
{
}

StOptionsInfos::~StOptionsInfos()
{
    Clear();
}

void StOptionsInfos::RegisterOption(bool takesValue, VOptionBase* option)
{
    const Registered registered{option, takesValue};
    if (option->HasShortName())
        fShortNames[option->GetShortName()] = registered;
    if (!option->GetLongName().IsEmpty())
        fLongNames[option->GetLongName()] = registered;
    fEntries.push_back(option);
}

void StOptionsInfos::SetPositionalOption(VOptionBase* option)
{
    delete fPositional;
    fPositional = option;
}

void StOptionsInfos::AppendEntry(VOptionBase* entry)
{
    fEntries.push_back(entry);
}

void StOptionsInfos::Clear()
{
    for (VOptionBase* entry : fEntries)
        delete entry;
    fEntries.clear();
    delete fPositional;
    fPositional = nullptr;
    fShortNames.clear();
    fLongNames.clear();
}

const StOptionsInfos::Registered* StOptionsInfos::FindShortName(UniChar name) const
{
    const auto found = fShortNames.find(name);
    return found == fShortNames.end() ? nullptr : &found->second;
}

const StOptionsInfos::Registered* StOptionsInfos::FindLongName(const VString& name) const
{
    const auto found = fLongNames.find(name);
    return found == fLongNames.end() ? nullptr : &found->second;
}

bool StOptionsInfos::GetStandardInputText(VString& text)
{
    if (!fStandardInputRead) {
        std::string bytes;
        if (!platform::ReadStandardInput(bytes))
            return false;
        fStandardInputText.FromBlock(bytes.data(), bytes.size(), VTC_UTF_8);
        fStandardInputRead = true;
    }
    text = fStandardInputText;
    return true;
}

void StOptionsInfos::GetHelpText(const VString& program, bool colours, VString& text) const
{
    text.FromCString("Usage: ");
    text.AppendString(program);
    text.AppendCString(" [OPTION]...");
    if (fPositional != nullptr)
        text.AppendCString(" [FILE]...");
    text.AppendUniChar(u'\n');

    // A blank line between the usage and a first option (a first paragraph
    // brings its own line breaks).
    if (!fEntries.empty() && !fEntries.front()->IsParagraph()) {
        const auto visible =
            std::find_if(fEntries.begin(), fEntries.end(), [](const VOptionBase* entry) { return !entry->IsHidden(); });
        if (visible != fEntries.end() && !(*visible)->IsParagraph())
            text.AppendUniChar(u'\n');
    }

    for (const VOptionBase* entry : fEntries) {
        if (entry->IsHidden())
            continue;
        const VString description = WithoutTabs(entry->GetDescription());
        if (!entry->IsParagraph()) {
            AppendOptionLine(text, entry->GetShortName(), entry->GetLongName(), entry->TakesValue(), description,
                             colours);
            continue;
        }
        if (description.IsEmpty())
            continue;
        if (colours)
            text.AppendCString(kParagraphColour);
        if (description.GetLength() > kParagraphWidth - 1)
            AppendWrapped(text, description, kParagraphWidth, 0);
        else
            text.AppendString(description);
        if (colours)
            text.AppendCString(kNoColour);
        text.AppendUniChar(u'\n');
    }

    const VString help("help");
    if (FindLongName(help) == nullptr) {
        const UniChar shortName = FindShortName(u'h') == nullptr ? u'h' : 0;
        AppendOptionLine(text, shortName, help, false, VString("Display the help and exit"), colours);
    }
}

void StOptionsInfos::HelpUsage(const VString& program) const
{
    VString text;
    GetHelpText(program, platform::StandardOutputIsTerminal(), text);
    StStringConverter<char> utf8(text, VTC_UTF_8);
    if (utf8.IsOK())
        std::fwrite(utf8.GetCPointer(), 1, utf8.GetSize(), stdout);
    std::fflush(stdout);
}

}  // namespace vemo::Private::CommandLineParser
