#pragma once
// One entry of the command-line parser's tables: an option (its one-letter
// and long names, its help text, whether it takes a value, whether the help
// leaves it out) or a paragraph of help text between the options. An entry is
// a paragraph when its short name is ' ' and its long name is empty.

#include "toolbox/foundation/VString.h"

namespace vemo {

class VCommandLineParser;

namespace Private::CommandLineParser {

class VOptionBase {
public:
    // A short name of 0 or ' ' means none; an empty long name means none.
    VOptionBase(UniChar shortName, const VString& longName, const VString& description, bool takesValue, bool hidden);
    virtual ~VOptionBase();
    VOptionBase(const VOptionBase&) = delete;
    VOptionBase& operator=(const VOptionBase&) = delete;

    // Takes a value given on the command line: 0 accepted, any other value
    // refused (a refusing option has reported why). The base refuses every
    // value, silently.
    virtual int AppendArgument(VCommandLineParser& parser, const VString& value);
    // The option was given without a value. The base ignores it.
    virtual void SetFlag();

    UniChar GetShortName() const { return fShortName; }
    bool HasShortName() const { return fShortName != 0 && fShortName != u' '; }
    const VString& GetLongName() const { return fLongName; }
    const VString& GetDescription() const { return fDescription; }
    bool TakesValue() const { return fTakesValue; }
    bool IsHidden() const { return fHidden; }
    bool IsParagraph() const { return fShortName == u' ' && fLongName.IsEmpty(); }

    // Appends "-x", "--name" or "-x, --name"; false when the option has
    // neither name (nothing appended).
    bool AppendFullName(VString& text) const;
    // Reports on standard error that `value` was refused, with the reason:
    // "invalid value for argument '-x, --name' got "value" <reason>".
    void PrintErrorWhenAppendingInvalidValue(const VString& reason, const VString& value) const;

private:
    UniChar fShortName;
    VString fLongName;
    VString fDescription;
    bool fTakesValue;
    bool fHidden;
};

}  // namespace Private::CommandLineParser
}  // namespace vemo
