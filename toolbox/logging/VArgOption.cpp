/*
 * Stores option values in the variable fVariable points to, with one pair of specialisations per
 * variable type. AppendArgument answers 0 when the text was taken and 1 after printing an error,
 * which only the bool and int forms can do; SetFlag stores a fixed value without reading any text.
 */
#include "toolbox/logging/VArgOption.h"

#include "toolbox/logging/CommandLineParserArgument.h"

namespace vemo::Private::CommandLineParser {

using Extension::CommandLineParser::Argument;

template <>
int VArgOption<bool>::AppendArgument(VCommandLineParser& parser, const VString& value)
{
    if (Argument<bool>::Append(parser, *fVariable, value))
        return 0;
    PrintErrorWhenAppendingInvalidValue(VString("expected 0, 1, true or false"), value);
    return 1;
}

template <>
void VArgOption<bool>::SetFlag()
{
    *fVariable = true;
}

template <>
int VArgOption<int>::AppendArgument(VCommandLineParser& parser, const VString& value)
{
    // A refusal can still change the variable: "12-3" stores 12, then fails at the '-'.
    if (Argument<int>::Append(parser, *fVariable, value))
        return 0;
    PrintErrorWhenAppendingInvalidValue(VString("expected a signed integral"), value);
    return 1;
}

template <>
void VArgOption<int>::SetFlag()
{
    *fVariable = 1;
}

template <>
int VArgOption<VString>::AppendArgument(VCommandLineParser&, const VString& value)
{
    *fVariable = value;
    return 0;
}

template <>
void VArgOption<VString>::SetFlag()
{
    fVariable->FromCString("1");
}

template <>
int VArgOption<std::vector<VString>>::AppendArgument(VCommandLineParser&, const VString& value)
{
    fVariable->push_back(value);
    return 0;
}

template <>
void VArgOption<std::vector<VString>>::SetFlag()
{
    // Replaces whatever was collected with one empty string, whereas AppendArgument adds to the
    // end.
    fVariable->assign(1, VString());
}

}  // namespace vemo::Private::CommandLineParser
