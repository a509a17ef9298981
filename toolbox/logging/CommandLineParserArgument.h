#pragma once
// The value converters of the command-line parser: each reads an option's
// value text into a variable of its type and answers whether the text was
// accepted.
//
// Number text: blanks and tabs around it are dropped; what is left must be 1
// to 30 of the characters '+', '-' and '0' to '9', is read in the C library's
// automatic base (a leading 0 reads octal) and must be used whole. A number
// outside the variable's type is refused and leaves the variable as it was;
// a number followed by other characters (as "08" reads 0, then '8') is
// stored, then refused.

#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VCommandLineParser;
class VFile;
class VFilePath;
class VFolder;
class VJSONValue;
class VString;

namespace Extension::CommandLineParser {

template <typename T>
struct Argument;

template <>
struct Argument<bool> {
    // "1" or "true" gives true, "0" or "false" false; the words in any case
    // and with any accents. Anything else is refused, the variable unchanged.
    static bool Append(VCommandLineParser& parser, bool& variable, const VString& text);
};

template <>
struct Argument<int> {
    static bool Append(VCommandLineParser& parser, int& variable, const VString& text);
};

template <>
struct Argument<unsigned int> {
    // A negative number other than -0 is refused.
    static bool Append(VCommandLineParser& parser, unsigned int& variable, const VString& text);
};

template <>
struct Argument<long long> {
    static bool Append(VCommandLineParser& parser, long long& variable, const VString& text);
};

template <>
struct Argument<unsigned long long> {
    // A negative number other than -0 is refused.
    static bool Append(VCommandLineParser& parser, unsigned long long& variable, const VString& text);
};

template <>
struct Argument<VFilePath> {
    // Always accepted; the path is the resolved text (ResolvePathText).
    static bool Append(VFilePath& variable, const VString& text);
};

template <>
struct Argument<VRefPtr<VFile>> {
    // Accepted when the text resolves (every link followed) to an existing
    // file; the variable receives that file, or null when refused.
    static bool Append(VRefPtr<VFile>& variable, const VString& text);
};

template <>
struct Argument<VRefPtr<VFolder>> {
    // Accepted when the text resolves (every link followed) to a folder; the
    // variable receives a new folder for it, or null when refused.
    static bool Append(VCommandLineParser& parser, VRefPtr<VFolder>& variable, const VString& text);
};

template <>
struct Argument<VJSONValue> {
    // By the kind the variable holds: a boolean takes "1", "true", "on" or
    // "0", "false", "off" (any case and accents); a string takes the text;
    // an object or an undefined value becomes the JSON the text holds (the
    // text must parse). Null, numbers, arrays and dates refuse every text.
    static bool Append(VCommandLineParser& parser, VJSONValue& variable, const VString& text);
};

// The path an option text names: the real path of the text (every link,
// "." and ".." resolved, a folder's path ending with '/') as a full POSIX
// path, and true. When the text resolves to nothing the path is the text as
// given, taken as a full POSIX path, and the answer is false; an empty text
// clears the path and answers false.
bool ResolvePathText(const VString& text, VFilePath& path);

}  // namespace Extension::CommandLineParser
}  // namespace vemo
