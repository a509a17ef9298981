#pragma once
// Devices for the import menu's tests that need no hardware: SANE's test
// backend (enabled through a SANE configuration folder of the tests' own),
// and libgphoto2's directory-browsing camera over a folder of JPEG files;
// and the JPEG pictures and PDF documents they are given.

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "pagelens/samples/Echantillons.h"
#include "platform/plugins/Cameras.h"
#include "tests/support/TempFolder.h"

namespace vemo::test {

// SANE's configuration for the test: with the test backend when
// testBackend is true (its settings made of the defaults and the extra
// lines, which win), else with no backend at all, so that nothing of the
// machine's own is probed. SANE reads SANE_CONFIG_DIR once a process, so the
// process has one configuration folder whose files each object rewrites;
// without an object there, the folder names no backend.
class SaneConfig {
public:
    explicit SaneConfig(bool testBackend = true, const std::vector<std::string>& extraLines = {})
    {
        // Every setting a test changes is written, since a backend that
        // stays loaded keeps the values it read last.
        std::string conf =
            "number_of_devices 2\nmode Gray\ndepth 8\nresolution 50.0\n"
            "test-picture \"Color pattern\"\nbr_x 80.0\nbr_y 100.0\n"
            "three-pass false\nhand-scanner false\nppl-loss 0\nread-limit false\n"
            "read-limit-size 1\nread-delay false\nread-delay-duration 1000\n"
            "read-status-code \"Default\"\n";
        for (const std::string& line : extraLines)
            conf += line + "\n";
        Folder().Write("test.conf", conf);
        Folder().Write("dll.conf", testBackend ? "test\n" : "");
    }
    ~SaneConfig() { Folder().Write("dll.conf", ""); }
    SaneConfig(const SaneConfig&) = delete;
    SaneConfig& operator=(const SaneConfig&) = delete;

    // The process's configuration folder, named by SANE_CONFIG_DIR from the
    // first use on.
    static const TempFolder& Folder()
    {
        static const TempFolder folder;
        static const bool named = [] {
            folder.Write("dll.conf", "");
            return ::setenv("SANE_CONFIG_DIR", folder.Path().c_str(), 1) == 0;
        }();
        (void)named;
        return folder;
    }
};

// A JPEG picture of width x height grey pixels.
inline std::string JpegPicture(int width, int height)
{
    vemo::platform::Image image = vemo::platform::Image::filled(width, height, 1, 200);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.row(y)[x] = std::uint8_t((x * 7 + y * 3) & 0xFF);
    return pagelens::echantillons::ecrireJpeg(image, 1);
}

// A PDF document of pages of the given sizes in points, each with a line
// of text.
inline std::string PdfOfPages(const std::vector<std::pair<double, double>>& sizes)
{
    std::vector<pagelens::echantillons::PageEchantillon> pages;
    for (const auto& [width, height] : sizes) {
        pagelens::echantillons::PageEchantillon page;
        page.largeur = width;
        page.hauteur = height;
        page.textes.push_back({20, 40, 12, "Page", "DejaVu Serif"});
        pages.push_back(page);
    }
    return pagelens::echantillons::ecrirePdf(pages);
}

// A folder offered as a camera (libgphoto2's directory-browsing camera)
// while the object lives.
class CameraFolder {
public:
    CameraFolder() { vemo::platform::SetCameraFoldersForTests({fFolder.Path().string()}); }
    ~CameraFolder() { vemo::platform::SetCameraFoldersForTests({}); }
    CameraFolder(const CameraFolder&) = delete;
    CameraFolder& operator=(const CameraFolder&) = delete;

    // Writes a file with the modification time (seconds since 1970).
    void Add(const std::string& relative, const std::string& bytes, long modified)
    {
        const std::string path = fFolder.Write(relative, bytes).string();
        utimbuf times{modified, modified};
        ::utime(path.c_str(), &times);
    }
    std::string Port() const { return "disk:" + fFolder.Path().string(); }
    const std::filesystem::path& Path() const { return fFolder.Path(); }

private:
    TempFolder fFolder;
};

}  // namespace vemo::test
