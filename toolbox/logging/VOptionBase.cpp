/*
 * Holds what the command-line parser knows of one option and words its name and its refusal
 * message. The base class refuses a value and ignores a flag, so an option that wants either
 * overrides the matching method. AppendFullName also serves PrintErrorWhenAppendingInvalidValue,
 * which puts the message together and passes it to the parser for printing.
 */
#include "toolbox/logging/VOptionBase.h"

#include "toolbox/logging/VCommandLineParser.h"

namespace vemo::Private::CommandLineParser {

namespace {

// A value longer than this is cut in error messages.
constexpr int32 kMaxQuotedValue = 80;

}  // namespace

VOptionBase::VOptionBase(UniChar shortName, const VString& longName, const VString& description, bool takesValue,
                         bool hidden)
    : fShortName(shortName), fLongName(longName), fDescription(description), fTakesValue(takesValue), fHidden(hidden)
{
}

VOptionBase::~VOptionBase() = default;

int VOptionBase::AppendArgument(VCommandLineParser&, const VString&)
{
    return 1;
}

void VOptionBase::SetFlag() {}

bool VOptionBase::AppendFullName(VString& text) const
{
    const bool hasShort = HasShortName();
    if (hasShort) {
        text.AppendUniChar(u'-');
        text.AppendUniChar(fShortName);
    }
    if (!fLongName.IsEmpty()) {
        if (hasShort)
            text.AppendCString(", ");
        text.AppendCString("--");
        text.AppendString(fLongName);
    }
    return hasShort || !fLongName.IsEmpty();
}

void VOptionBase::PrintErrorWhenAppendingInvalidValue(const VString& reason, const VString& value) const
{
    VString message("invalid value for argument '");
    // Nothing has been appended when this is false, so the placeholder stands alone between the
    // quotes.
    if (!AppendFullName(message))
        message.AppendCString("<anonymous>");
    message.AppendCString("' got ");
    if (value.IsEmpty()) {
        message.AppendCString("empty value ");
    } else if (value.GetLength() > kMaxQuotedValue) {
        message.AppendUniChar(u'"');
        // A value of 81 units shows its first 80 and an ellipsis; one of 80 is shown whole.
        message.AppendUniChars(value.GetCPointer(), kMaxQuotedValue);
        message.AppendCString("...\" ");
    } else {
        message.AppendUniChar(u'"');
        message.AppendString(value);
        message.AppendCString("\" ");
    }
    message.AppendString(reason);
    VCommandLineParser::PrintArgumentError(message);
}

}  // namespace vemo::Private::CommandLineParser
