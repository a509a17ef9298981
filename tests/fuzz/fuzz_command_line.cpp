// Feeds arbitrary argument lists to the command-line parser. The first byte
// chooses the declarations (a positional list, a declared "-h", a declared
// "--help"); the rest is the arguments, separated by NUL bytes, each read as
// UTF-8. Whatever the list, the parser answers 0, 1 or 2, collects only
// arguments as positional items, stores only an argument or the text after
// "--name=" in the text option, and exports JSON that reads back. Every
// argument also goes through the value converters: an unsigned number
// never comes from a negative text.
//
// The parser writes errors and help to the standard streams; the target
// asks libFuzzer to send them to /dev/null.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzCheck.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/logging/CommandLineParserArgument.h"
#include "toolbox/logging/VCommandLineParser.h"

namespace {

using vemo::VCommandLineParser;
using vemo::VJSONValue;
using vemo::VString;
namespace Arg = vemo::Extension::CommandLineParser;

constexpr size_t kMaxArguments = 32;

std::vector<VString> Arguments(const uint8_t* data, size_t size)
{
    std::vector<VString> list{VString("prog")};
    size_t start = 0;
    for (size_t i = 0; i <= size && list.size() < kMaxArguments; ++i) {
        if (i == size || data[i] == 0) {
            list.emplace_back(data + start, i - start, vemo::VTC_UTF_8);
            start = i + 1;
        }
    }
    return list;
}

bool IsOneOf(const VString& text, const std::vector<VString>& list)
{
    for (const VString& item : list) {
        if (item.EqualToStringRaw(text))
            return true;
    }
    return false;
}

// Whether the text is what follows "--name=" in one of the arguments.
bool IsNameValue(const VString& text, const std::vector<VString>& list)
{
    const VString prefix("--name=");
    for (const VString& item : list) {
        if (item.BeginsWithRawString(prefix) &&
            item.GetSubString(prefix.GetLength() + 1, item.GetLength()).EqualToStringRaw(text))
            return true;
    }
    return false;
}

void CheckConverters(VCommandLineParser& parser, const VString& text)
{
    int number = -1;
    Arg::Argument<int>::Append(parser, number, text);
    long long wide = -1;
    Arg::Argument<long long>::Append(parser, wide, text);
    bool flag = false;
    Arg::Argument<bool>::Append(parser, flag, text);

    VString trimmed(text);
    trimmed.RemoveWhiteSpaces(true, true);
    const bool negative = trimmed.GetLength() > 0 && trimmed.GetCPointer()[0] == u'-';
    unsigned int unsignedNumber = 7;
    if (Arg::Argument<unsigned int>::Append(parser, unsignedNumber, text) && negative)
        FUZZ_CHECK(unsignedNumber == 0);
    unsigned long long unsignedWide = 7;
    if (Arg::Argument<unsigned long long>::Append(parser, unsignedWide, text) && negative)
        FUZZ_CHECK(unsignedWide == 0);

    VJSONValue object(vemo::JSON_object);
    Arg::Argument<VJSONValue>::Append(parser, object, text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Errors and help text of every run would flood the log: close_fd_mask=3
    // sends the target's standard output and error to /dev/null.
    static std::vector<char*> arguments;
    static char mask[] = "-close_fd_mask=3";
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(mask);
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choice = data[0];
    const std::vector<VString> list = Arguments(data + 1, size - 1);

    bool verbose = false;
    bool quiet = false;
    bool host = false;
    bool help = false;
    int count = -99;
    const VString unset("unset");
    VString name(unset);
    std::vector<VString> files;

    int result = -1;
    {
        VCommandLineParser parser(list);
        parser.AddParagraph("Options:");
        parser.DeclareOption(u'v', "verbose", "Say more", verbose);
        parser.DeclareOption(u'q', "", "Say less", quiet);
        parser.DeclareOption(u'c', "count", "How many", count);
        parser.DeclareOption(0, "name", "Who", name);
        if ((choice & 1) != 0)
            parser.DeclarePositionalOption(files);
        if ((choice & 2) != 0)
            parser.DeclareOption(u'h', "", "Host", host);
        if ((choice & 4) != 0)
            parser.DeclareOption(0, "help", "Help", help);
        result = parser.Parse();

        VString json;
        parser.ExportAsJSON(&json);
        const std::string text = vemo::to_string(json);
        if (!text.empty()) {
            VJSONValue parsed;
            FUZZ_CHECK(parsed.ParseFromString(json, false, false) == vemo::VE_OK);
            FUZZ_CHECK(parsed.GetProperty("arguments").GetProperty("count").GetNumber() ==
                       static_cast<double>(list.size()));
        }
        VString page;
        parser.ExportAsManPage(&page);
        FUZZ_CHECK(page.GetLength() > 0);

        for (size_t i = 1; i < list.size(); ++i)
            CheckConverters(parser, list[i]);
    }

    FUZZ_CHECK(result == 0 || result == 1 || result == 2);
    FUZZ_CHECK(files.size() < list.size());
    for (const VString& file : files)
        FUZZ_CHECK(IsOneOf(file, list));
    FUZZ_CHECK(name.EqualToStringRaw(unset) || IsOneOf(name, list) || IsNameValue(name, list));
    return 0;
}
