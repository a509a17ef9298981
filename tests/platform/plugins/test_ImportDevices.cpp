// The import menu's devices on real drivers that need no hardware: SANE's
// test backend for the scanners, libgphoto2's directory-browsing camera
// over a folder of JPEG files for the cameras; and a PDF's pages drawn as
// pictures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <thread>

#include "pagelens/samples/Echantillons.h"
#include "platform/plugins/Cameras.h"
#include "platform/plugins/DeviceCalls.h"
#include "platform/plugins/ImportMenu.h"
#include "platform/plugins/PdfPages.h"
#include "platform/plugins/Scanners.h"
#include "platform/plugins/TiffPictures.h"
#include "tests/support/ImportDevices.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

namespace vemo::platform {
namespace {

using vemo::test::CameraFolder;
using vemo::test::JpegPicture;
using vemo::test::SaneConfig;

// The tags of one TIFF page that the tests compare as a whole. The zeros stay where libtiff finds
// no tag, and Pages sets width to 0 for a page that does not decode. The resolution is taken from
// the horizontal tag alone, without its unit.
struct PageForm {
    uint32_t width = 0, height = 0;
    uint16_t samples = 0, bits = 0, photometric = 0;
    float dpi = 0;
    bool operator==(const PageForm&) const = default;
};

// GoogleTest finds this operator by the argument's type and prints the page with it when a
// comparison fails; otherwise it would show raw bytes.
std::ostream& operator<<(std::ostream& out, const PageForm& p)
{
    return out << p.width << "x" << p.height << " samples " << p.samples << " bits " << p.bits << " photometric "
               << p.photometric << " dpi " << p.dpi;
}

// The form of every page of a TIFF file, as libtiff reads it back (every
// page decoded, so that a page that does not decode fails the test).
std::vector<PageForm> Pages(const std::string& tiff)
{
    // libtiff is given a path here, so the bytes go through a file. The folder is declared first
    // and so outlives the open TIFF handle.
    vemo::test::TempFolder folder;
    const std::string path = folder.Write("pages.tif", tiff).string();
    std::vector<PageForm> pages;
    TIFF* in = TIFFOpen(path.c_str(), "r");
    // An unreadable file gives an empty list, which the callers' checks on the number of pages
    // then catch.
    if (!in)
        return pages;
    do {
        PageForm page;
        TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &page.width);
        TIFFGetField(in, TIFFTAG_IMAGELENGTH, &page.height);
        // These two tags may be left out of a valid file, in which case TIFF's default of 1 holds.
        // The Defaulted call fills that in, where a plain TIFFGetField would leave the zero.
        TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &page.samples);
        TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &page.bits);
        TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &page.photometric);
        TIFFGetField(in, TIFFTAG_XRESOLUTION, &page.dpi);
        // One decoded row, with bits packed into bytes: 157 pixels take 157 bytes in 8-bit grey,
        // 471 in RGB and 20 in line art.
        std::vector<unsigned char> line(size_t(TIFFScanlineSize(in)));
        for (uint32_t row = 0; row < page.height; ++row)
            if (TIFFReadScanline(in, line.data(), row, 0) != 1) {
                // A width of 0 matches no expected form. The page is still added to the list, so
                // the page count stays right and the failure shows up at the page concerned.
                page.width = 0;
                break;
            }
        pages.push_back(page);
    } while (TIFFReadDirectory(in));
    TIFFClose(in);
    return pages;
}

// The samples of the first page of a TIFF file, row after row.
std::string FirstPageSamples(const std::string& tiff)
{
    // Returns what was decoded up to the first bad row, so a damaged page shows up as a string
    // that is too short. An unreadable file gives an empty string.
    vemo::test::TempFolder folder;
    const std::string path = folder.Write("page.tif", tiff).string();
    std::string samples;
    TIFF* in = TIFFOpen(path.c_str(), "r");
    if (!in)
        return samples;
    uint32_t height = 0;
    TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
    std::string line(size_t(TIFFScanlineSize(in)), '\0');
    for (uint32_t row = 0; row < height && TIFFReadScanline(in, line.data(), row, 0) == 1; ++row)
        samples += line;
    TIFFClose(in);
    return samples;
}

// The samples scanimage (SANE's own command-line front end) gets from the
// device, from its PNM output.
std::string ScanimageSamples(const std::string& device, const std::string& mode)
{
    // The shell splits this line and nothing is quoted, so device and mode must each be a single
    // plain word, as "test:0" and "Gray" are. The resolution and depth are not given here and so
    // come from the backend's settings.
    const std::string command = "scanimage -d " + device + " --source Flatbed --mode " + mode + " --format=pnm";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    ::pclose(pipe);
    // The header: magic, width, height and maximum, each followed by white
    // space, with comment lines between them.
    size_t at = 0;
    // Each turn skips white space and comments, then one field, leaving at on the white space
    // behind it. With "P5", a comment line, "157 196" and "255", the fourth turn ends right behind
    // "255". A one-bit PBM header has no maximum, so this count of four fits grey and colour
    // output only.
    for (int field = 0; field < 4 && at < output.size(); ++field) {
        // A comment moves at to its line end, which the next turn skips as white space. Where
        // there is no line end, find gives npos and min brings it back to the end of the output.
        while (at < output.size() && (std::isspace(static_cast<unsigned char>(output[at])) || output[at] == '#'))
            if (output[at] == '#')
                at = std::min(output.find('\n', at), output.size());
            else
                ++at;
        while (at < output.size() && !std::isspace(static_cast<unsigned char>(output[at])))
            ++at;
    }
    // Exactly one white space byte separates the header from the samples. Skipping more would eat
    // first samples that happen to have the value of a space or line end. Output that ends within
    // the header gives an empty string.
    return at < output.size() ? output.substr(at + 1) : std::string();
}

// The test backend's page: 80 x 100 mm at 50 dpi.
constexpr uint32_t kScanWidth = 157, kScanHeight = 196;

TEST(Scanners, TheTestBackendsDevicesAreListedWithTheirSources)
{
    SaneConfig config;
    const std::vector<Scanner> scanners = ListScanners();
    // The lines below index the vector, so a wrong count has to end the test here.
    ASSERT_EQ(scanners.size(), 2u);
    EXPECT_EQ(scanners[0].device, "test:0");
    EXPECT_EQ(scanners[1].device, "test:1");
    EXPECT_EQ(scanners[0].name, "Noname frontend-tester");
    ASSERT_EQ(scanners[0].sources.size(), 2u);
    EXPECT_EQ(scanners[0].sources[0].name, "Flatbed");
    EXPECT_FALSE(scanners[0].sources[0].feeder);
    EXPECT_EQ(scanners[0].sources[1].name, "Automatic Document Feeder");
    EXPECT_TRUE(scanners[0].sources[1].feeder);
}

TEST(Scanners, WithoutBackendsThereIsNoScanner)
{
    // Having no backend is an ordinary state: the answer is an empty list.
    SaneConfig config(false);
    EXPECT_TRUE(ListScanners().empty());
}

TEST(Scanners, AScanGivesOnePageInTheFormTheScannerSends)
{
    // The settings change the backend's own defaults, while ScanToTiff gets the same arguments in
    // each case, so the page shows that it follows the device's mode, depth and resolution. Sizes
    // are rounded down: 80 mm at 100 dpi is 314.96 pixels, giving 314, and 100 mm is 393.7, giving
    // 393. Three passes must still end as one page of three samples. In line art a set bit is
    // black, hence MINISWHITE.
    struct Case {
        const char* name;
        std::vector<std::string> settings;
        PageForm page;
    } cases[] = {
        {"grey", {}, {kScanWidth, kScanHeight, 1, 8, PHOTOMETRIC_MINISBLACK, 50}},
        {"colour", {"mode Color"}, {kScanWidth, kScanHeight, 3, 8, PHOTOMETRIC_RGB, 50}},
        {"colour in three passes",
         {"mode Color", "three-pass true"},
         {kScanWidth, kScanHeight, 3, 8, PHOTOMETRIC_RGB, 50}},
        {"16-bit grey", {"depth 16"}, {kScanWidth, kScanHeight, 1, 16, PHOTOMETRIC_MINISBLACK, 50}},
        {"line art", {"depth 1"}, {kScanWidth, kScanHeight, 1, 1, PHOTOMETRIC_MINISWHITE, 50}},
        {"lines that lose pixels", {"ppl-loss 7"}, {kScanWidth - 7, kScanHeight, 1, 8, PHOTOMETRIC_MINISBLACK, 50}},
        {"100 dpi", {"resolution 100.0"}, {314, 393, 1, 8, PHOTOMETRIC_MINISBLACK, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaneConfig config(true, c.settings);
        std::string failure;
        const std::optional<std::string> tiff = ScanToTiff("test:0", "Flatbed", false, &failure);
        ASSERT_TRUE(tiff) << failure;
        const std::vector<PageForm> pages = Pages(*tiff);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0], c.page);
    }
}

TEST(Scanners, AScanHasThePixelsSanesOwnFrontEndGets)
{
    // Grey and one-pass colour arrive in a single frame; in three passes each colour comes as a
    // frame of its own and has to be interleaved to match.
    const std::pair<const char*, const char*> cases[] = {
        {"Gray", "three-pass false"}, {"Color", "three-pass false"}, {"Color", "three-pass true"}};
    for (const auto& [mode, passes] : cases) {
        SCOPED_TRACE(std::string(mode) + ", " + passes);
        // ScanToTiff learns the mode from this configuration, while scanimage is also told it on
        // its command line. The number of passes reaches both through the configuration.
        SaneConfig config(true, {std::string("mode ") + mode, passes});
        std::string failure;
        const std::optional<std::string> tiff = ScanToTiff("test:0", "Flatbed", false, &failure);
        ASSERT_TRUE(tiff) << failure;
        // Run only after ScanToTiff has returned, so that the two do not use the device at the
        // same time. The comparison relies on the test backend producing the same picture for each
        // scan.
        const std::string expected = ScanimageSamples("test:0", mode);
        ASSERT_FALSE(expected.empty());
        const std::string samples = FirstPageSamples(*tiff);
        EXPECT_EQ(samples.size(), expected.size());
        // Compared inside EXPECT_TRUE so that a failure does not print the samples: a colour page
        // has 157 x 196 x 3 = 92316 bytes of them.
        EXPECT_TRUE(samples == expected) << "the pixels differ";
    }
}

TEST(Scanners, TheFeederGivesEveryPageItHoldsInOneFile)
{
    SaneConfig config;
    std::string failure;
    // With true for a feeder, the scan goes on until the sheets run out, and running out is then
    // the normal end. On the flatbed the status for missing documents is a failure, as
    // AFailingScanGivesNothingAndSaysWhy checks.
    const std::optional<std::string> tiff = ScanToTiff("test:1", "Automatic Document Feeder", true, &failure);
    ASSERT_TRUE(tiff) << failure;
    const std::vector<PageForm> pages = Pages(*tiff);
    // The test backend's feeder holds ten sheets.
    ASSERT_EQ(pages.size(), 10u);
    for (const PageForm& page : pages)
        EXPECT_EQ(page, (PageForm{kScanWidth, kScanHeight, 1, 8, PHOTOMETRIC_MINISBLACK, 50}));
}

TEST(Scanners, AFailingScanGivesNothingAndSaysWhy)
{
    // The backend is told to answer reads with the given status, so the scan starts and then fails
    // on the way. Each why is a part of the message, which has to tell one cause from another.
    struct Case {
        const char* name;
        std::string setting;
        std::string why;
    } cases[] = {
        {"jammed", "read-status-code \"SANE_STATUS_JAMMED\"", "jammed"},
        {"cover open", "read-status-code \"SANE_STATUS_COVER_OPEN\"", "cover"},
        {"no documents", "read-status-code \"SANE_STATUS_NO_DOCS\"", "Document feeder out of documents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaneConfig config(true, {c.setting});
        std::string failure;
        EXPECT_FALSE(ScanToTiff("test:0", "Flatbed", false, &failure));
        EXPECT_NE(failure.find(c.why), std::string::npos) << failure;
    }
    SaneConfig config;
    std::string failure;
    EXPECT_FALSE(ScanToTiff("test:9", "", false, &failure)) << "no such device";
    // An unknown source is refused and named in the message; the scan does not fall back to
    // another source of the device.
    EXPECT_FALSE(ScanToTiff("test:0", "Roll of film", false, &failure));
    EXPECT_NE(failure.find("Roll of film"), std::string::npos) << failure;
}

TEST(Scanners, AScanThatTakesTooLongIsStoppedAndTheNextOneRuns)
{
    {
        // One byte every 200 ms: the page would take hours.
        SaneConfig slow(true,
                        {"read-limit true", "read-limit-size 1", "read-delay true", "read-delay-duration 200000"});
        // At one byte per 200 ms, the 157 x 196 = 30772 bytes of a grey page need about 6150
        // seconds, so a limit of 300 ms is certain to strike in the middle of the scan.
        SetDeviceTimeLimitForTests(std::chrono::milliseconds(300));
        std::string failure;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ScanToTiff("test:0", "Flatbed", false, &failure));
        // A wide margin for loaded machines. It only has to tell a stopped scan from one that runs
        // to its end.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_NE(failure.find("in time"), std::string::npos) << failure;
        // The limit outlives this block, so it must be lifted before the scan below, which would
        // otherwise have to finish within 300 ms.
        SetDeviceTimeLimitForTests(std::nullopt);
    }
    SaneConfig config;
    std::string failure;
    // Success here shows that the stopped scan has let go of the device.
    EXPECT_TRUE(ScanToTiff("test:0", "Flatbed", false, &failure)) << failure;
}

TEST(DeviceCalls, ACallThatDoesNotStopIsLeftAndTheDevicesAreBusyUntilItEnds)
{
    SetDeviceTimeLimitForTests(std::chrono::milliseconds(10));
    // Both flags are shared and captured by value because the function goes on running after
    // RunDeviceCall has given up on it. References to locals would dangle if the test ended first.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // A driver that looks at nothing: it ends when the test lets it.
    EXPECT_FALSE(RunDeviceCall(std::chrono::milliseconds(10), [release, ended](const DeviceCancel&) {
        while (!release->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ended->store(true);
    }));
    bool ran = false;
    // While the first function runs, a second one is turned away and not queued for later, so ran
    // must still be false.
    EXPECT_FALSE(RunDeviceCall(std::chrono::milliseconds(10), [&ran](const DeviceCancel&) { ran = true; }));
    EXPECT_FALSE(ran) << "busy: not entered twice";
    release->store(true);
    SetDeviceTimeLimitForTests(std::nullopt);
    ASSERT_TRUE(vemo::test::WaitUntil([&] { return ended->load(); }));
    // The function sets ended just before it returns, so the devices may still count as busy for a
    // moment afterwards. The call is therefore repeated until one is accepted.
    EXPECT_TRUE(vemo::test::WaitUntil(
        [&] { return RunDeviceCall(std::chrono::seconds(5), [&ran](const DeviceCancel&) { ran = true; }); }));
    EXPECT_TRUE(ran);
}

TEST(Cameras, AFolderIsOfferedAsADirectoryCamera)
{
    CameraFolder folder;
    bool found = false;
    // Searched by port and not by position, so that other cameras in the list do not disturb the
    // test.
    for (const CameraDevice& camera : ListCameras())
        if (camera.port == folder.Port()) {
            found = true;
            EXPECT_EQ(camera.model, "Directory Browse");
            EXPECT_FALSE(camera.canCapture);
        }
    EXPECT_TRUE(found);
}

TEST(Cameras, TheNewestPictureIsFetchedAsTiff)
{
    // The last argument of Add orders the files by age. The newest picture, at 3000, lies in a
    // subfolder and has an upper-case extension, so the search must go into folders and ignore
    // case. The text file is newer still, at 9000, and must be passed over.
    CameraFolder folder;
    folder.Add("a.jpg", JpegPicture(30, 20), 1000);
    folder.Add("DCIM/100CAMERA/b.JPG", JpegPicture(41, 17), 3000);
    folder.Add("c.jpeg", JpegPicture(12, 12), 2000);
    folder.Add("notes.txt", "not a picture", 9000);
    std::string failure;
    // The device is written out by hand, so fetching is tested without relying on ListCameras.
    const std::optional<std::string> tiff = NewestPictureAsTiff({"Directory Browse", folder.Port(), false}, &failure);
    ASSERT_TRUE(tiff) << failure;
    const std::vector<PageForm> pages = Pages(*tiff);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width, 41u);
    EXPECT_EQ(pages[0].height, 17u);
    EXPECT_EQ(pages[0].samples, 1u);
    EXPECT_EQ(pages[0].bits, 8u);
}

TEST(Cameras, WithoutAPictureThatCanBeReadNothingIsFetched)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string why;
    } cases[] = {
        {"an empty camera", {}, "no picture"},
        {"no picture among the files", {{"notes.txt", "text"}}, "no picture"},
        {"the newest is not a JPEG", {{"a.jpg", JpegPicture(8, 8)}, {"z.jpg", "\xFF\xD8 broken"}}, "z.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraFolder folder;
        // Raised before each file is added, so the first gets 2000 and the second 3000: the last
        // file listed is the newest. In the third case the good a.jpg is therefore the older one,
        // and it must not be fetched in place of the broken z.jpg, which the message has to name.
        long time = 1000;
        for (const auto& [name, bytes] : c.files)
            folder.Add(name, bytes, time += 1000);
        std::string failure;
        EXPECT_FALSE(NewestPictureAsTiff({"Directory Browse", folder.Port(), false}, &failure));
        EXPECT_NE(failure.find(c.why), std::string::npos) << failure;
    }
    std::string failure;
    // The folder does not exist, so the camera cannot be used. Only the presence of a reason is
    // checked, not its wording.
    EXPECT_FALSE(TakePhotoAsTiff({"Directory Browse", "disk:/nonexistent-folder", false}, &failure));
    EXPECT_FALSE(failure.empty());
}

TEST(Cameras, APictureThatNeverArrivesIsGivenUpInTimeAndTheDevicesAreBusyUntilItEnds)
{
    CameraFolder folder;
    folder.Add("a.jpg", JpegPicture(8, 8), 1000);
    // A FIFO where the newest picture should be: reading it blocks until a
    // writer comes, and the driver does not look at the time.
    const std::string fifo = (folder.Path() / "z.jpg").string();
    // The FIFO has the time of its making, far later than the 1000 given to a.jpg, so it is the
    // file that gets fetched.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Long enough for the driver to reach the FIFO, which it always does
    // well within it; had it not, it would merely have been stopped in time.
    SetDeviceTimeLimitForTests(std::chrono::seconds(2));
    std::string failure;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(NewestPictureAsTiff({"Directory Browse", folder.Port(), false}, &failure));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_NE(failure.find("in time"), std::string::npos) << failure;
    SetDeviceTimeLimitForTests(std::nullopt);
    // An empty list here means that the abandoned call still holds the devices. It has to be read
    // before the writer below is opened, because that ends the driver's wait.
    const bool busy = ListCameras().empty();
    // A writer that closes at once lets the driver's read end; opening
    // without waiting succeeds only while the driver is the FIFO's reader.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    const bool driverWaited = writer >= 0;
    if (writer >= 0)
        ::close(writer);
    EXPECT_TRUE(driverWaited);
    EXPECT_EQ(busy, driverWaited) << "busy exactly while the driver still waits";
    // The devices become free only when the driver's read has returned. Waiting for it also keeps
    // the folder in place until then and leaves the devices usable for the tests that follow.
    EXPECT_TRUE(vemo::test::WaitUntil([] { return !ListCameras().empty(); }));
}

TEST(ImportMenuEntries, EachDeviceGivesItsEntriesNamingIt)
{
    SaneConfig config;
    CameraFolder folder;
    std::vector<std::string> titles;
    for (const ImportMenuEntry& entry : ListImportMenuEntries())
        titles.push_back(entry.title);
    // Both test devices have the same name, so the title needs the device in brackets to tell them
    // apart.
    const std::string scanner = "Scan Documents from Noname frontend-tester (test:";
    const std::vector<std::string> expected = {
        scanner + "0): Flatbed",
        scanner + "0): Automatic Document Feeder",
        scanner + "1): Flatbed",
        scanner + "1): Automatic Document Feeder",
        "Import Newest Picture from Directory Browse (" + folder.Port() + ")",
    };
    // Comparing whole lists checks the order as well: scanners first, source by source, then
    // cameras. The folder camera cannot capture, so it has only the entry for its newest picture.
    EXPECT_EQ(titles, expected);
}

TEST(PdfPages, EachPageBecomesAPictureAtItsOwnSize)
{
    // The sizes are in points, 72 to the inch, and the pages are drawn at 72 dpi, so one point
    // becomes one pixel and 200 x 100 points give 200 x 100 pixels.
    const PdfPagesAsTiff result = RenderPdfPagesAsTiff(vemo::test::PdfOfPages({{200, 100}, {120, 300}, {595, 842}}));
    EXPECT_EQ(result.pageCount, 3);
    EXPECT_EQ(result.drawn, 3);
    EXPECT_TRUE(result.leftOut.empty());
    const std::vector<PageForm> pages = Pages(result.tiff);
    const std::vector<PageForm> expected = {{200, 100, 3, 8, PHOTOMETRIC_RGB, 72},
                                            {120, 300, 3, 8, PHOTOMETRIC_RGB, 72},
                                            {595, 842, 3, 8, PHOTOMETRIC_RGB, 72}};
    EXPECT_EQ(pages, expected);
}

TEST(PdfPages, PagesPastTheLimitsAreLeftOutAndSaidSo)
{
    // A page of 10000 x 10000 points has more pixels than a page may.
    PdfPagesAsTiff result = RenderPdfPagesAsTiff(vemo::test::PdfOfPages({{10000, 10000}, {50, 40}}));
    // The page that is too large costs only itself: the next one is still drawn and becomes the
    // first page of the file. Messages number pages from 1, as in the PDF.
    EXPECT_EQ(result.drawn, 1);
    EXPECT_EQ(result.leftOut, std::vector<std::string>{"page 1 is too large to be drawn"});
    EXPECT_EQ(Pages(result.tiff), (std::vector<PageForm>{{50, 40, 3, 8, PHOTOMETRIC_RGB, 72}}));

    result = RenderPdfPagesAsTiff(
        vemo::test::PdfOfPages(std::vector<std::pair<double, double>>(kMaxPdfPages + 2, {20, 20})));
    // pageCount tells what the document holds, 102 pages, while drawn stops at 100. The pages
    // beyond share a single message, which spells the numbers out, so changing kMaxPdfPages means
    // changing the text below too.
    EXPECT_EQ(result.pageCount, kMaxPdfPages + 2);
    EXPECT_EQ(result.drawn, kMaxPdfPages);
    EXPECT_EQ(Pages(result.tiff).size(), size_t(kMaxPdfPages));
    ASSERT_EQ(result.leftOut.size(), 1u);
    EXPECT_EQ(result.leftOut[0], "pages 101 to 102 are left out: at most 100 pages are drawn");
}

TEST(PdfPages, WhatIsNotAPdfGivesNoPicture)
{
    // The second input starts like a PDF, so a proper header alone must not be enough.
    for (const std::string& bytes : {std::string(), std::string("%PDF-1.4\ngarbage"), std::string(1000, '\0')}) {
        const PdfPagesAsTiff result = RenderPdfPagesAsTiff(bytes);
        EXPECT_EQ(result.pageCount, 0);
        EXPECT_TRUE(result.tiff.empty());
    }
}

TEST(TiffPictures, APageThatDoesNotAddUpIsRefused)
{
    // One channel of 8 bits needs 4 x 2 x 1 = 8 bytes of samples, and the page starts with 7.
    PicturePage page;
    page.width = 4;
    page.height = 2;
    page.samples.assign(7, 0);  // one byte short
    TiffPictureWriter writer;
    EXPECT_FALSE(writer.AddPage(page));
    page.samples.push_back(0);
    page.channels = 2;  // no such form
    EXPECT_FALSE(writer.AddPage(page));
    page.channels = 1;
    EXPECT_TRUE(writer.AddPage(page));
    // The two refused pages must leave no trace: the writer stays usable and the file holds just
    // the accepted page.
    EXPECT_EQ(Pages(writer.Finish().value()).size(), 1u);
    EXPECT_FALSE(JpegAsTiff("\xFF\xD8\xFF garbage"));
    EXPECT_FALSE(JpegAsTiff(""));
}

TEST(TiffPictures, AJpegThatClaimsTooManyPixelsIsRefusedBeforeDecoding)
{
    std::string jpeg = JpegPicture(16, 8);
    // The unchanged picture has to decode first, so that the refusal at the end can only come from
    // the altered size.
    ASSERT_TRUE(JpegAsTiff(jpeg));
    // The frame header (SOF0) gives the height and width after its length
    // and precision: make it 60000 x 60000.
    const size_t frame = jpeg.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // From the marker on come 2 bytes of marker, 2 of length and 1 of precision, so the height is
    // at 5 and the width at 7. Both are big-endian, and 0xEA60 is 60000, which claims 3.6 thousand
    // million pixels for data that holds 16 x 8.
    for (size_t at : {frame + 5, frame + 7}) {
        jpeg[at] = char(0xEA);
        jpeg[at + 1] = char(0x60);
    }
    EXPECT_FALSE(JpegAsTiff(jpeg));
}

}  // namespace
}  // namespace vemo::platform
