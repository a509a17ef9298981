#pragma once
// The tables of a command-line parser: its options by one-letter and by long
// name, the option that collects the positional arguments, and every entry
// (options and help paragraphs) in declaration order, which is the order of
// the help text. The tables own their entries.

#include <unordered_map>
#include <vector>

#include "toolbox/foundation/VString.h"

namespace vemo::Private::CommandLineParser {

class VOptionBase;

class StOptionsInfos {
public:
    // An option as a name finds it.
    struct Registered {
        VOptionBase* option = nullptr;
        bool takesValue = false;
    };

    // The caller keeps `arguments` (program path first) alive while the
    // tables live.
    explicit StOptionsInfos(const std::vector<VString>& arguments);
    ~StOptionsInfos();
    StOptionsInfos(const StOptionsInfos&) = delete;
    StOptionsInfos& operator=(const StOptionsInfos&) = delete;

    // Takes the option: its names are mapped to it (a name registered before
    // now finds the new option) and it is appended to the entries.
    void RegisterOption(bool takesValue, VOptionBase* option);
    // Takes the option that collects the positional arguments, deleting the
    // one held before.
    void SetPositionalOption(VOptionBase* option);
    // Takes a paragraph entry (not looked up by name).
    void AppendEntry(VOptionBase* entry);
    // Deletes every entry and the positional option.
    void Clear();

    // Writes the help text to standard output, colours on a terminal.
    void HelpUsage(const VString& program) const;
    // The help text as HelpUsage writes it.
    void GetHelpText(const VString& program, bool colours, VString& text) const;

    // Null when no option has the name.
    const Registered* FindShortName(UniChar name) const;
    const Registered* FindLongName(const VString& name) const;
    VOptionBase* GetPositionalOption() const { return fPositional; }
    const std::vector<VOptionBase*>& GetEntries() const { return fEntries; }
    const std::vector<VString>& GetArguments() const { return fArguments; }

    // Whether the list holds at least one argument after the program path;
    // options are declared only then.
    bool HasEnoughArguments() const { return fEnoughArguments; }
    // Whether paragraphs are added (true at first).
    bool ParagraphsEnabled() const { return fParagraphsEnabled; }
    void SetParagraphsEnabled(bool enabled) { fParagraphsEnabled = enabled; }
    // Whether a value "-" stands for the text of standard input (false at
    // first).
    bool StandardInputValues() const { return fStandardInputValues; }
    void SetStandardInputValues(bool enabled) { fStandardInputValues = enabled; }
    // The text of standard input, decoded from UTF-8: read to its end the
    // first time, then kept. False when it cannot be read.
    bool GetStandardInputText(VString& text);

private:
    struct NameHash {
        size_t operator()(const VString& name) const;
    };
    struct NameEqual {
        bool operator()(const VString& a, const VString& b) const { return a.EqualToStringRaw(b); }
    };

    std::unordered_map<UniChar, Registered> fShortNames;
    std::unordered_map<VString, Registered, NameHash, NameEqual> fLongNames;
    VOptionBase* fPositional = nullptr;
    std::vector<VOptionBase*> fEntries;
    const std::vector<VString>& fArguments;
    bool fEnoughArguments;
    bool fParagraphsEnabled = true;
    bool fStandardInputValues = false;
    bool fStandardInputRead = false;
    VString fStandardInputText;
};

}  // namespace vemo::Private::CommandLineParser
