#include "toolbox/logging/CommandLineParserArgument.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/FileQueries.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo::Extension::CommandLineParser {

namespace {

constexpr int32 kMaxNumberLength = 30;

// The number text without the blanks and tabs around it, as ASCII; false when
// it is empty, too long or holds a character other than '+', '-' and digits.
bool NumberBytes(const VString& text, std::string& bytes)
{
    VString trimmed(text);
    trimmed.RemoveWhiteSpaces(true, true);
    const int32 length = trimmed.GetLength();
    if (length == 0 || length > kMaxNumberLength)
        return false;
    bytes.clear();
    const UniChar* units = trimmed.GetCPointer();
    for (int32 i = 0; i < length; ++i) {
        const UniChar c = units[i];
        if (c != u'+' && c != u'-' && (c < u'0' || c > u'9'))
            return false;
        bytes.push_back(static_cast<char>(c));
    }
    return true;
}

// Reads a signed number into a variable of type T. Out of T's range (or of
// the conversion's) refuses and leaves the variable alone; unused
// characters after the number store it and refuse.
template <typename T>
bool AppendSigned(T& variable, const VString& text)
{
    std::string bytes;
    if (!NumberBytes(text, bytes))
        return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(bytes.c_str(), &end, 0);
    if (errno == ERANGE || value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return false;
    variable = static_cast<T>(value);
    return *end == '\0';
}

// The unsigned counterpart: the C library would read "-1" as the largest
// value; a negative number other than -0 is out of range here.
template <typename T>
bool AppendUnsigned(T& variable, const VString& text)
{
    std::string bytes;
    if (!NumberBytes(text, bytes))
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(bytes.c_str(), &end, 0);
    if (errno == ERANGE || value > std::numeric_limits<T>::max() || (bytes[0] == '-' && value != 0))
        return false;
    variable = static_cast<T>(value);
    return *end == '\0';
}

// Whether the text is one of the words, ignoring case and accents.
bool IsOneOf(const VString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (text.EqualToString(VString(word), false))
            return true;
    }
    return false;
}

}  // namespace

bool Argument<bool>::Append(VCommandLineParser&, bool& variable, const VString& text)
{
    if (text.EqualToUSASCIICString("1") || IsOneOf(text, {"true"})) {
        variable = true;
        return true;
    }
    if (text.EqualToUSASCIICString("0") || IsOneOf(text, {"false"})) {
        variable = false;
        return true;
    }
    return false;
}

bool Argument<int>::Append(VCommandLineParser&, int& variable, const VString& text)
{
    return AppendSigned(variable, text);
}

bool Argument<unsigned int>::Append(VCommandLineParser&, unsigned int& variable, const VString& text)
{
    return AppendUnsigned(variable, text);
}

bool Argument<long long>::Append(VCommandLineParser&, long long& variable, const VString& text)
{
    return AppendSigned(variable, text);
}

bool Argument<unsigned long long>::Append(VCommandLineParser&, unsigned long long& variable, const VString& text)
{
    return AppendUnsigned(variable, text);
}

bool Argument<VFilePath>::Append(VFilePath& variable, const VString& text)
{
    ResolvePathText(text, variable);
    return true;
}

bool Argument<VRefPtr<VFile>>::Append(VRefPtr<VFile>& variable, const VString& text)
{
    // The real path has no link left to resolve: a link that leads nowhere
    // does not resolve, and is refused like a missing file.
    variable.Clear();
    VFilePath path;
    if (!ResolvePathText(text, path) || !path.IsFile())
        return false;
    VRefPtr<VFile> file(new VFile(path));
    if (!file->Exists())
        return false;
    variable = std::move(file);
    return true;
}

bool Argument<VRefPtr<VFolder>>::Append(VCommandLineParser&, VRefPtr<VFolder>& variable, const VString& text)
{
    variable.Clear();
    VFilePath path;
    if (!ResolvePathText(text, path) || !path.IsFolder())
        return false;
    variable.Adopt(new VFolder(path));
    return true;
}

bool Argument<VJSONValue>::Append(VCommandLineParser&, VJSONValue& variable, const VString& text)
{
    if (variable.IsBool()) {
        if (text.EqualToUSASCIICString("1") || IsOneOf(text, {"true", "on"})) {
            variable.SetBool(true);
            return true;
        }
        if (text.EqualToUSASCIICString("0") || IsOneOf(text, {"false", "off"})) {
            variable.SetBool(false);
            return true;
        }
        return false;
    }
    if (variable.IsString()) {
        variable.SetString(text);
        return true;
    }
    if (variable.IsObject() || variable.IsUndefined())
        return variable.ParseFromString(text, false, false) == VE_OK;
    return false;
}

bool ResolvePathText(const VString& text, VFilePath& path)
{
    if (text.IsEmpty()) {
        path.Clear();
        return false;
    }
    std::string resolved = platform::RealPath(to_string(text));
    if (resolved.empty()) {
        path.FromFullPath(text, FPS_POSIX);
        return false;
    }
    platform::FileMode mode;
    if (platform::ReadFileMode(resolved, mode) && mode.folder && resolved.back() != '/')
        resolved.push_back('/');
    path.FromFullPath(VString(resolved.c_str()), FPS_POSIX);
    return true;
}

}  // namespace vemo::Extension::CommandLineParser
