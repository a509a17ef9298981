/*
 * Finds an application's icon file and re-encodes it as TIFF. One lookup starts from a bundle's
 * property list, the other from a desktop icon name; both give a path, or an empty string when
 * nothing readable is found. The encoder turns an empty path into nullopt, so a lookup's result
 * can be passed straight on. It decodes a PNG, or the largest PNG inside an ICNS, to RGBA and
 * hands that to the TIFF writer as one page.
 */
#include "platform/plugins/ApplicationIcon.h"

#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/PropertyList.h"
#include "platform/plugins/TiffPictures.h"

namespace vemo::platform {

namespace {

constexpr size_t kLargestIconFile = 64u << 20;

bool IsFile(const std::string& path)
{
    return ::access(path.c_str(), R_OK) == 0;
}

// The icon's bytes: a regular file of at most kLargestIconFile bytes, read
// without blocking on a FIFO and without reading past the limit.
bool ReadIconFile(const std::string& path, std::string& bytes)
{
    return ReadRegularFile(path, kLargestIconFile, bytes) && !bytes.empty();
}

bool IsPng(const std::string& bytes, size_t at = 0)
{
    return bytes.size() >= at + 8 && std::memcmp(bytes.data() + at, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// Goes through unsigned char so that bytes of 0x80 and above are not sign-extended; the caller
// must have checked that four bytes exist at this offset.
uint32_t BigEndian32(const std::string& bytes, size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> rgba;
};

bool DecodePng(const std::string& bytes, size_t at, size_t length, Picture& picture)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data() + at, length))
        return false;
    image.format = PNG_FORMAT_RGBA;
    // Checked from the header before the buffer is allocated, which caps it at 4096 x 4096 x 4
    // bytes, or 64 MiB.
    if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
        png_image_free(&image);
        return false;
    }
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    picture.width = image.width;
    picture.height = image.height;
    picture.rgba = std::move(rgba);
    return true;
}

// The largest PNG picture among the elements of an ICNS file.
bool DecodeIcns(const std::string& bytes, Picture& picture)
{
    if (bytes.size() < 8 || bytes.compare(0, 4, "icns") != 0)
        return false;
    // The declared size may exceed the bytes read, so the smaller one bounds the walk.
    const size_t total = std::min<size_t>(BigEndian32(bytes, 4), bytes.size());
    bool found = false;
    for (size_t at = 8; at + 8 <= total;) {
        // The length covers the element's own 8-byte header: with 108 at offset 8, the data is 100
        // bytes at 16 and the next element starts at 116. A length of 0 would keep the walk on the
        // same element forever, so anything under 8 ends it.
        const size_t length = BigEndian32(bytes, at + 4);
        if (length < 8 || at + length > total)
            break;
        Picture candidate;
        // Elements in other encodings, or that fail to decode, are passed over; of equal areas the
        // first wins.
        if (IsPng(bytes, at + 8) && DecodePng(bytes, at + 8, length - 8, candidate) &&
            uint64_t(candidate.width) * candidate.height > uint64_t(picture.width) * picture.height) {
            picture = std::move(candidate);
            found = true;
        }
        at += length;
    }
    return found;
}

std::optional<std::string> EncodeTiff(Picture picture)
{
    PicturePage page;
    page.width = picture.width;
    page.height = picture.height;
    page.channels = 4;
    page.samples = std::move(picture.rgba);
    TiffPictureWriter writer;
    if (!writer.AddPage(page))
        return std::nullopt;
    return writer.Finish();
}

}  // namespace

std::string BundleIconPath(const std::string& bundlePath)
{
    const auto info = PropertyList::ReadFile(bundlePath + "/Contents/Info.plist");
    if (!info)
        return {};
    std::string name = info->GetString("CFBundleIconFile").value_or("");
    // The name must be one path component, so the result stays directly under Resources.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return {};
    if (name.find('.') == std::string::npos)
        name += ".icns";
    const std::string path = bundlePath + "/Contents/Resources/" + name;
    return IsFile(path) ? path : std::string();
}

std::string DesktopIconPath(const std::string& icon)
{
    if (icon.empty())
        return {};
    if (icon[0] == '/')
        return IsFile(icon) ? icon : std::string();
    if (icon.find('/') != std::string::npos)
        return {};
    std::vector<std::string> roots;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome == '/')
        roots.push_back(dataHome);
    else if (home && *home == '/')
        roots.push_back(std::string(home) + "/.local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    const std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    for (size_t start = 0; start <= dirs.size();) {
        // A last entry without a colon ends at the string's length, and empty or relative entries
        // are dropped: "/a::b:/c" gives /a and /c.
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (end > start && dirs[start] == '/')
            roots.push_back(dirs.substr(start, end - start));
        start = end + 1;
    }
    // Size is the outer loop, so a 512x512 icon in the last root beats a 256x256 one in the first.
    for (const char* size : {"1024x1024", "512x512", "256x256", "128x128", "96x96", "64x64", "48x48", "32x32"})
        for (const std::string& root : roots) {
            const std::string path = root + "/icons/hicolor/" + size + "/apps/" + icon + ".png";
            if (IsFile(path))
                return path;
        }
    for (const std::string& root : roots) {
        const std::string path = root + "/pixmaps/" + icon + ".png";
        if (IsFile(path))
            return path;
    }
    return {};
}

std::optional<std::string> EncodeIconAsTiff(const std::string& iconPath)
{
    std::string bytes;
    if (iconPath.empty() || !ReadIconFile(iconPath, bytes))
        return std::nullopt;
    Picture picture;
    // The format is chosen by signature, not by file extension.
    const bool decoded = IsPng(bytes) ? DecodePng(bytes, 0, bytes.size(), picture) : DecodeIcns(bytes, picture);
    if (!decoded)
        return std::nullopt;
    return EncodeTiff(std::move(picture));
}

}  // namespace vemo::platform
