#include "toolbox/files/VFilePath.h"

#include <string>
#include <vector>

namespace vemo {

namespace {

constexpr UniChar kColon = u':';
constexpr UniChar kSlash = u'/';

bool HoldsNul(const VString& text)
{
    for (int32 i = 0; i < text.GetLength(); ++i) {
        if (text.GetCPointer()[i] == 0)
            return true;
    }
    return false;
}

// The names of a text split at a separator, empty names kept.
std::vector<std::u16string> Split(const UniChar* text, int32 length, UniChar separator)
{
    std::vector<std::u16string> names(1);
    for (int32 i = 0; i < length; ++i) {
        if (text[i] == separator)
            names.emplace_back();
        else
            names.back() += text[i];
    }
    return names;
}

void Exchange(std::u16string& name, UniChar a, UniChar b)
{
    for (char16_t& unit : name) {
        if (unit == a)
            unit = b;
        else if (unit == b)
            unit = a;
    }
}

}  // namespace

VFilePath::VFilePath(const VString& fullPath, FilePathStyle style, bool unused)
{
    FromFullPath(fullPath, style, unused);
}

void VFilePath::FromFullPath(const VString& fullPath, FilePathStyle style, bool /*unused*/)
{
    fValid = false;
    fPath.Clear();
    const int32 length = fullPath.GetLength();
    const UniChar* text = fullPath.GetCPointer();
    if (length == 0 || HoldsNul(fullPath))
        return;
    std::u16string volume;
    std::vector<std::u16string> names;
    bool folder = false;
    if (style == FPS_POSIX) {
        if (text[0] != kSlash)
            return;
        volume = std::u16string(kRootVolumeName, kRootVolumeName + std::char_traits<char>::length(kRootVolumeName));
        folder = text[length - 1] == kSlash;
        std::vector<std::u16string> parts = Split(text + 1, length - 1, kSlash);
        // A path that ends with a "." or ".." step names a folder.
        if (parts.back() == u"." || parts.back() == u"..")
            folder = true;
        for (std::u16string& name : parts) {
            if (name.empty() || name == u".")
                continue;
            if (name == u"..") {
                if (names.empty())
                    return;  // above the volume
                names.pop_back();
                continue;
            }
            Exchange(name, kColon, kSlash);
            names.push_back(std::move(name));
        }
    } else {
        if (text[0] == kColon)
            return;
        std::vector<std::u16string> parts = Split(text, length, kColon);
        volume = parts.front();
        folder = parts.size() > 1 && parts.back().empty();
        if (folder)
            parts.pop_back();
        for (size_t i = 1; i < parts.size(); ++i) {
            if (!parts[i].empty()) {
                names.push_back(parts[i]);
                continue;
            }
            // An empty name is a parent step.
            if (names.empty())
                return;
            names.pop_back();
        }
        if (parts.size() == 1) {
            fPath = fullPath;  // a bare name
            fValid = true;
            return;
        }
    }
    std::u16string native = volume + u":";
    for (size_t i = 0; i < names.size(); ++i) {
        native += names[i];
        if (i + 1 < names.size() || folder)
            native += u":";
    }
    fPath.FromUniString(native.data(), static_cast<int32>(native.size()));
    fValid = true;
}

void VFilePath::Clear()
{
    fPath.Clear();
    fValid = false;
}

bool VFilePath::IsFolder() const
{
    return fValid && fPath.GetLength() > 0 && fPath.GetCPointer()[fPath.GetLength() - 1] == kColon;
}

void VFilePath::GetPosixPath(VString& out) const
{
    out.Clear();
    if (!fValid)
        return;
    const UniChar* text = fPath.GetCPointer();
    const int32 length = fPath.GetLength();
    int32 colon = 0;
    while (colon < length && text[colon] != kColon)
        ++colon;
    std::u16string posix = u"/";
    if (colon < length) {
        std::u16string rest(text + colon + 1, text + length);
        Exchange(rest, kColon, kSlash);
        posix += rest;
    }
    out.FromUniString(posix.data(), static_cast<int32>(posix.size()));
}

}  // namespace vemo
