#pragma once
// An option bound to a variable of the program, which it converts and stores
// each value into. Four kinds exist: bool (a switch, no value), int and
// VString (they take a value) and std::vector<VString> (the positional
// arguments, collected in order).

#include <type_traits>
#include <vector>

#include "toolbox/logging/VOptionBase.h"

namespace vemo::Private::CommandLineParser {

template <typename T>
class VArgOption final : public VOptionBase {
public:
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, VString> ||
                      std::is_same_v<T, std::vector<VString>>,
                  "options are bool, int, VString or std::vector<VString>");

    // Whether the option is written with a value; switches and the
    // positional list are not.
    static constexpr bool kTakesValue = std::is_same_v<T, int> || std::is_same_v<T, VString>;

    // The variable is not owned; it must outlive the option.
    VArgOption(UniChar shortName, const VString& longName, const VString& description, T& variable, bool hidden = false)
        : VOptionBase(shortName, longName, description, kTakesValue, hidden), fVariable(&variable)
    {
    }

    // bool: "0", "1", "true" or "false" (any case); int: a number (see
    // Argument<int>); VString: the text as given; the list: one more item.
    // A refused value is reported on standard error and answers 1.
    int AppendArgument(VCommandLineParser& parser, const VString& value) override;
    // bool: true; int: 1; VString: "1"; the list: exactly one empty item.
    void SetFlag() override;

private:
    T* fVariable;
};

template <>
int VArgOption<bool>::AppendArgument(VCommandLineParser& parser, const VString& value);
template <>
void VArgOption<bool>::SetFlag();
template <>
int VArgOption<int>::AppendArgument(VCommandLineParser& parser, const VString& value);
template <>
void VArgOption<int>::SetFlag();
template <>
int VArgOption<VString>::AppendArgument(VCommandLineParser& parser, const VString& value);
template <>
void VArgOption<VString>::SetFlag();
template <>
int VArgOption<std::vector<VString>>::AppendArgument(VCommandLineParser& parser, const VString& value);
template <>
void VArgOption<std::vector<VString>>::SetFlag();

}  // namespace vemo::Private::CommandLineParser
