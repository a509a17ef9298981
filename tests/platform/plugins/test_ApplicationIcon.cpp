// Application icons: finding the file, and PNG or ICNS pictures as TIFF.
#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>

#include "platform/plugins/ApplicationIcon.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempFolder.h"

namespace vemo::platform {
namespace {

// A PNG picture whose pixel (x, y) is (x, y, 7, 255).
std::string MakePng(uint32_t width, uint32_t height)
{
    // Four bytes per pixel, rows from top to bottom without padding. The cast widens the product
    // before it can overflow 32 bits.
    std::vector<unsigned char> rgba(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Pixel (3, 2) of a picture 16 wide starts at (2 * 16 + 3) * 4 = 140.
            unsigned char* p = &rgba[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 7;
            p[3] = 255;
        }
    png_image image;
    // libpng's simplified API expects a cleared structure with the version set before any other
    // use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Without a buffer this call only reports the size needed; the second call writes the picture,
    // and the string is then cut to the size that one reports.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::string bytes(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

std::string BigEndian(uint32_t value)
{
    // Most significant byte first, as ICNS lengths are stored: 24 becomes 00 00 00 18.
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// Builds a file header and one element per picture. Both lengths include their own 8 bytes of tag
// and length, so a file without pictures has the length 8.
std::string MakeIcns(const std::vector<std::string>& pngs)
{
    std::string elements;
    // The types go by position and not by picture size. In the test below the 32 x 32 picture sits
    // under ic08 and a smaller one under ic09, so the type alone does not lead to the largest.
    const char* types[] = {"ic07", "ic08", "ic09"};
    for (size_t i = 0; i < pngs.size(); ++i)
        elements += std::string(types[i % 3]) + BigEndian(uint32_t(pngs[i].size() + 8)) + pngs[i];
    return "icns" + BigEndian(uint32_t(elements.size() + 8)) + elements;
}

// All zeros mean that libtiff could not open the file.
struct Decoded {
    uint32_t width = 0, height = 0;
    uint32_t pixel = 0;  // ABGR of pixel (3, 2) as libtiff gives it
};

Decoded ReadTiff(const vemo::test::TempFolder& temp, const std::string& bytes)
{
    const auto path = temp.Write("out.tif", bytes);
    Decoded decoded;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return decoded;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &decoded.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &decoded.height);
    std::vector<uint32_t> raster(size_t(decoded.width) * decoded.height);
    // Top-left orientation puts the first row first, where libtiff's plain RGBA read starts at the
    // bottom. The index below needs a picture at least 4 wide and 3 high.
    if (TIFFReadRGBAImageOriented(tiff, decoded.width, decoded.height, raster.data(), ORIENTATION_TOPLEFT, 0))
        decoded.pixel = raster[2 * decoded.width + 3];
    TIFFClose(tiff);
    return decoded;
}

TEST(ApplicationIcon, PngAndLargestIcnsPictureBecomeTiff)
{
    vemo::test::TempFolder temp;
    const auto png = temp.Write("icon.png", MakePng(16, 8));
    auto tiff = EncodeIconAsTiff(png.string());
    ASSERT_TRUE(tiff);
    Decoded decoded = ReadTiff(temp, *tiff);
    EXPECT_EQ(decoded.width, 16u);
    EXPECT_EQ(decoded.height, 8u);
    // Alpha 255, blue 7, green y = 2 and red x = 3 make 0xFF070203; swapped channels or a flipped
    // picture would give another value.
    EXPECT_EQ(decoded.pixel, 255u << 24 | 7u << 16 | 2u << 8 | 3u);

    // The largest picture stands in the middle, so taking simply the first or the last one fails.
    const auto icns = temp.Write("icon.icns", MakeIcns({MakePng(8, 8), MakePng(32, 32), MakePng(16, 16)}));
    tiff = EncodeIconAsTiff(icns.string());
    ASSERT_TRUE(tiff);
    decoded = ReadTiff(temp, *tiff);
    EXPECT_EQ(decoded.width, 32u) << "the largest picture";
}

TEST(ApplicationIcon, BadIconsGiveNothing)
{
    vemo::test::TempFolder temp;
    std::string cut = MakePng(8, 8);
    // Half a PNG still has a valid signature, so it is the decoding that has to fail and not the
    // recognition of the format.
    cut.resize(cut.size() / 2);
    std::string lying = MakeIcns({MakePng(8, 8)});
    // The file header takes 8 bytes and the element's type 4, so byte 12 is the top byte of the
    // element's length, which grows to about 2 GiB.
    lying[12] = char(0x7F);  // an element longer than the file
    const struct {
        const char* name;
        std::string content;
    } rows[] = {
        {"cut.png", cut}, {"text.png", "not a picture"}, {"empty.icns", MakeIcns({})}, {"lying.icns", lying},
        {"zero.png", ""},
    };
    for (const auto& row : rows)
        EXPECT_FALSE(EncodeIconAsTiff(temp.Write(row.name, row.content).string())) << row.name;
    EXPECT_FALSE(EncodeIconAsTiff((temp.Path() / "missing.png").string()));
    EXPECT_FALSE(EncodeIconAsTiff(""));
}

// An icon that is a FIFO, a device or larger than any icon gives nothing at
// once, without reading it.
TEST(ApplicationIcon, IconsThatAreNoSmallFilesGiveNothing)
{
    vemo::test::TempFolder temp;
    // Opening a FIFO for reading normally waits for a writer, and there is none here.
    const auto fifo = temp.Path() / "fifo.png";
    ASSERT_TRUE(vemo::test::MakeFifo(fifo));
    ASSERT_TRUE(vemo::test::MakeLink(temp.Path() / "zero.icns", "/dev/zero"));
    // One byte more than 64 MiB. The file is sparse, so it has that size without taking up the
    // disk space.
    ASSERT_TRUE(vemo::test::MakeSparseFile(temp.Path() / "huge.icns", (std::uint64_t{64} << 20) + 1));
    for (const char* name : {"fifo.png", "zero.icns", "huge.icns"}) {
        // Set from inside the timed call and checked after it: the answer has to come in time and
        // also be empty.
        std::optional<std::string> tiff;
        EXPECT_TRUE(vemo::test::AnswersInTime([&] { tiff = EncodeIconAsTiff((temp.Path() / name).string()); }, {fifo}))
            << name;
        EXPECT_FALSE(tiff) << name;
    }
}

TEST(ApplicationIcon, AnIconLinkedToDevZeroUnderAMemoryLimit)
{
#ifdef VEMO_TEST_NO_MEMORY_LIMIT
    GTEST_SKIP() << "the sanitizers do not run under an address-space limit";
#else
    vemo::test::TempFolder temp;
    // The device never reports an end, so code that reads a file whole would grow until the memory
    // limit stops it.
    ASSERT_TRUE(vemo::test::MakeLink(temp.Path() / "zero.icns", "/dev/zero"));
    EXPECT_TRUE(vemo::test::SucceedsUnderMemoryLimit(
        [&] { return !EncodeIconAsTiff((temp.Path() / "zero.icns").string()).has_value(); }));
#endif
}

TEST(ApplicationIcon, IconFilesOfBundlesAndDesktopEntries)
{
    vemo::test::TempFolder temp;
    const std::string bundle = (temp.Path() / "A.app").string();
    temp.Write("A.app/Contents/Info.plist",
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIconFile</key><string>Tool</string>"
               "</dict></plist>");
    // The property list alone is not enough; the icon it names must exist before a path is given.
    EXPECT_EQ(BundleIconPath(bundle), "") << "no such file yet";
    // Four letters are no usable icon. Finding the path does not look into the file; that is left
    // to EncodeIconAsTiff.
    temp.Write("A.app/Contents/Resources/Tool.icns", "icns");
    EXPECT_EQ(BundleIconPath(bundle), bundle + "/Contents/Resources/Tool.icns");
    temp.Write("B.app/Contents/Info.plist",
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIconFile</key>"
               "<string>../../../x.icns</string></dict></plist>");
    EXPECT_EQ(BundleIconPath((temp.Path() / "B.app").string()), "") << "the icon stays inside the bundle";

    // The same icon in two sizes: the lookup below has to prefer 256x256 over 48x48. The other
    // icon exists in pixmaps alone, so finding it shows that this folder is searched too.
    temp.Write("data/icons/hicolor/48x48/apps/tool.png", "x");
    temp.Write("data/icons/hicolor/256x256/apps/tool.png", "x");
    temp.Write("data/pixmaps/other.png", "x");
    ::setenv("XDG_DATA_HOME", (temp.Path() / "data").c_str(), 1);
    EXPECT_EQ(DesktopIconPath("tool"), (temp.Path() / "data/icons/hicolor/256x256/apps/tool.png").string());
    EXPECT_EQ(DesktopIconPath("other"), (temp.Path() / "data/pixmaps/other.png").string());
    EXPECT_EQ(DesktopIconPath("../tool"), "");
    ::unsetenv("XDG_DATA_HOME");
    // An absolute path comes back as it is. XDG_DATA_HOME is no longer set at this point, so the
    // answer does not come from the data folder above.
    const std::string absolute = temp.Write("abs.png", "x").string();
    EXPECT_EQ(DesktopIconPath(absolute), absolute);
}

}  // namespace
}  // namespace vemo::platform
