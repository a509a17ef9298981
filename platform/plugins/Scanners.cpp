#include "platform/plugins/Scanners.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/plugins/DeviceCalls.h"
#include "platform/plugins/TiffPictures.h"

namespace vemo::platform {

namespace {

// One SANE session: sane_init to sane_exit.
class SaneSession {
public:
    SaneSession() { fStatus = sane_init(nullptr, nullptr); }
    ~SaneSession()
    {
        if (fStatus == SANE_STATUS_GOOD)
            sane_exit();
    }
    SaneSession(const SaneSession&) = delete;
    SaneSession& operator=(const SaneSession&) = delete;
    bool Ok() const { return fStatus == SANE_STATUS_GOOD; }

private:
    SANE_Status fStatus;
};

class SaneDevice {
public:
    explicit SaneDevice(const std::string& device) { fStatus = sane_open(device.c_str(), &fHandle); }
    ~SaneDevice()
    {
        if (fStatus == SANE_STATUS_GOOD) {
            sane_cancel(fHandle);
            sane_close(fHandle);
        }
    }
    SaneDevice(const SaneDevice&) = delete;
    SaneDevice& operator=(const SaneDevice&) = delete;
    SANE_Status Status() const { return fStatus; }
    SANE_Handle Handle() const { return fHandle; }

private:
    SANE_Handle fHandle = nullptr;
    SANE_Status fStatus;
};

// The index of the option with the name; 0 (SANE's option count, never a
// named option) when the device has none.
SANE_Int FindOption(SANE_Handle handle, const char* name, const SANE_Option_Descriptor** found)
{
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, i);
        if (!option)
            return 0;
        if (option->name && std::strcmp(option->name, name) == 0) {
            *found = option;
            return i;
        }
    }
}

bool IsFeeder(const std::string& source)
{
    std::string lower = source;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find("feeder") != std::string::npos || lower.find("adf") != std::string::npos ||
           lower.find("duplex") != std::string::npos;
}

std::vector<ScannerSource> SourcesOf(SANE_Handle handle)
{
    std::vector<ScannerSource> sources;
    const SANE_Option_Descriptor* option = nullptr;
    if (FindOption(handle, SANE_NAME_SCAN_SOURCE, &option) == 0 || option->type != SANE_TYPE_STRING ||
        option->constraint_type != SANE_CONSTRAINT_STRING_LIST || !SANE_OPTION_IS_ACTIVE(option->cap))
        return sources;
    for (const SANE_String_Const* value = option->constraint.string_list; value && *value; ++value)
        sources.push_back({*value, IsFeeder(*value)});
    return sources;
}

std::vector<Scanner> ListNow()
{
    std::vector<Scanner> scanners;
    SaneSession session;
    if (!session.Ok())
        return scanners;
    const SANE_Device** devices = nullptr;
    if (sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD || !devices)
        return scanners;
    for (const SANE_Device** d = devices; *d; ++d) {
        Scanner scanner;
        scanner.device = (*d)->name ? (*d)->name : "";
        const std::string vendor = (*d)->vendor ? (*d)->vendor : "";
        const std::string model = (*d)->model ? (*d)->model : "";
        scanner.name = vendor.empty() ? model : model.empty() ? vendor : vendor + " " + model;
        if (scanner.name.empty())
            scanner.name = scanner.device;
        scanners.push_back(std::move(scanner));
    }
    // The list belongs to the session; the devices are opened once it has
    // been copied.
    for (Scanner& scanner : scanners) {
        SaneDevice device(scanner.device);
        if (device.Status() == SANE_STATUS_GOOD)
            scanner.sources = SourcesOf(device.Handle());
    }
    return scanners;
}

bool SetSource(SANE_Handle handle, const std::string& source)
{
    const SANE_Option_Descriptor* option = nullptr;
    const SANE_Int index = FindOption(handle, SANE_NAME_SCAN_SOURCE, &option);
    if (index == 0 || option->type != SANE_TYPE_STRING || option->size <= 0 || source.size() >= size_t(option->size))
        return false;
    std::string value(size_t(option->size), '\0');
    std::memcpy(value.data(), source.data(), source.size());
    return sane_control_option(handle, index, SANE_ACTION_SET_VALUE, value.data(), nullptr) == SANE_STATUS_GOOD;
}

double ResolutionOf(SANE_Handle handle)
{
    const SANE_Option_Descriptor* option = nullptr;
    const SANE_Int index = FindOption(handle, SANE_NAME_SCAN_RESOLUTION, &option);
    if (index == 0 || option->size != sizeof(SANE_Word))
        return 0;
    SANE_Word value = 0;
    if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD)
        return 0;
    if (option->type == SANE_TYPE_FIXED)
        return SANE_UNFIX(value);
    return option->type == SANE_TYPE_INT ? double(value) : 0;
}

struct Failure {
    std::string why;
};

struct ScanOutcome {
    std::optional<std::string> tiff;
    std::string failure;
};

std::string StatusText(SANE_Status status)
{
    return sane_strstatus(status);
}

// The ids of this process's threads.
std::vector<long> ThreadIds()
{
    std::vector<long> ids;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return ids;
    while (const dirent* entry = ::readdir(tasks))
        if (entry->d_name[0] != '.')
            ids.push_back(std::strtol(entry->d_name, nullptr, 10));
    ::closedir(tasks);
    return ids;
}

// Backends that read the device on a thread of their own cancel that thread
// asynchronously, once the frame's end is read or when the scan is
// cancelled: a thread cancelled while it takes or frees memory leaves the
// allocator locked for good. So the threads a scan starts are watched: once
// the whole frame has arrived, its end is read only after they have ended;
// before a scan is cancelled (after a failure, or when it takes too long)
// they must have ended or wait on their pipe. Each wait lasts a short while
// at most: a backend whose reader is a process, or another thread of the
// host, must not hold the scan up.
class ScanThreads {
public:
    ScanThreads() : fBefore(ThreadIds()) {}
    ScanThreads(const ScanThreads&) = delete;
    ScanThreads& operator=(const ScanThreads&) = delete;
    // Before a scan is cancelled, whatever happens.
    ~ScanThreads() { AwaitSafeToCancel(); }

    void AwaitEnd() const
    {
        Await([](long) { return false; });
    }
    void AwaitSafeToCancel() const { Await(IsThreadEndedOrWaitingSafely); }

private:
    template <class Accept>
    void Await(Accept accept) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            bool settled = true;
            for (const long thread : ThreadIds()) {
                if (std::find(fBefore.begin(), fBefore.end(), thread) == fBefore.end() && !accept(thread)) {
                    settled = false;
                    break;
                }
            }
            if (settled)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<long> fBefore;
};

// Reads one frame to its end. expected is the frame's size in bytes when
// the scanner knows it, else 0.
bool ReadFrame(SANE_Handle handle, const DeviceCancel& cancel, size_t expected, const ScanThreads& threads,
               std::vector<unsigned char>& bytes, Failure& failure)
{
    // A frame of unknown length (a hand scanner) may grow up to the largest
    // page at 16 bits a sample, three samples a pixel.
    const uint64_t limit = kMaxPicturePixels * 6;
    unsigned char buffer[64 * 1024];
    for (;;) {
        if (cancel.Requested()) {
            threads.AwaitSafeToCancel();
            sane_cancel(handle);
            failure.why = "the scan took too long";
            return false;
        }
        if (expected != 0 && bytes.size() == expected)
            threads.AwaitEnd();
        SANE_Int got = 0;
        const SANE_Status status = sane_read(handle, buffer, sizeof buffer, &got);
        if (status == SANE_STATUS_EOF)
            return true;
        if (status != SANE_STATUS_GOOD) {
            failure.why = StatusText(status);
            return false;
        }
        if (got < 0 || bytes.size() + size_t(got) > limit) {
            failure.why = "the page is too large";
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

// One sheet: every frame of it (one, or three for a three-pass scanner).
bool ScanPage(SANE_Handle handle, double dpi, const DeviceCancel& cancel, PicturePage& page, Failure& failure,
              bool& noMoreDocuments)
{
    noMoreDocuments = false;
    std::vector<unsigned char> planes[3];
    SANE_Parameters parameters{};
    int frame = 0;
    for (;; ++frame) {
        // Every way out of this frame waits until its reader may be
        // cancelled.
        const ScanThreads threads;
        const SANE_Status started = sane_start(handle);
        if (started == SANE_STATUS_NO_DOCS && frame == 0) {
            noMoreDocuments = true;
            return false;
        }
        if (started != SANE_STATUS_GOOD) {
            failure.why = StatusText(started);
            return false;
        }
        if (sane_get_parameters(handle, &parameters) != SANE_STATUS_GOOD || parameters.bytes_per_line <= 0 ||
            parameters.pixels_per_line <= 0 || frame >= 3) {
            failure.why = "the scanner gave no usable picture";
            return false;
        }
        const int plane = parameters.format == SANE_FRAME_GREEN ? 1 : parameters.format == SANE_FRAME_BLUE ? 2 : 0;
        const size_t expected = parameters.lines > 0 ? size_t(parameters.bytes_per_line) * size_t(parameters.lines) : 0;
        if (!ReadFrame(handle, cancel, expected, threads, planes[plane], failure))
            return false;
        if (parameters.last_frame)
            break;
    }

    const size_t bytesPerLine = size_t(parameters.bytes_per_line);
    const size_t lines = planes[0].size() / bytesPerLine;
    page = PicturePage{};
    page.width = uint32_t(parameters.pixels_per_line);
    page.height = uint32_t(lines);
    page.bitsPerSample = uint16_t(parameters.depth);
    page.zeroIsWhite = parameters.depth == 1;
    page.dotsPerInch = dpi;
    const bool separate = parameters.format == SANE_FRAME_RED || parameters.format == SANE_FRAME_GREEN ||
                          parameters.format == SANE_FRAME_BLUE;
    page.channels = parameters.format == SANE_FRAME_RGB || separate ? 3 : 1;
    if (lines == 0 || uint64_t(page.width) * page.height > kMaxPicturePixels ||
        (page.channels == 3 && page.bitsPerSample == 1)) {
        failure.why = "the scanner gave no usable picture";
        return false;
    }
    const size_t rowBytes = page.BytesPerRow();
    if (separate) {
        // Three grey frames, one per colour, interleaved into RGB.
        const size_t sampleBytes = page.bitsPerSample / 8;
        const size_t planeRow = size_t(page.width) * sampleBytes;
        if (planeRow > bytesPerLine) {
            failure.why = "the scanner gave no usable picture";
            return false;
        }
        for (const auto& plane : planes)
            if (plane.size() / bytesPerLine < lines) {
                failure.why = "the scanner gave no usable picture";
                return false;
            }
        page.samples.resize(rowBytes * lines);
        for (size_t y = 0; y < lines; ++y)
            for (size_t x = 0; x < page.width; ++x)
                for (size_t c = 0; c < 3; ++c)
                    std::memcpy(&page.samples[y * rowBytes + (x * 3 + c) * sampleBytes],
                                &planes[c][y * bytesPerLine + x * sampleBytes], sampleBytes);
    } else {
        if (rowBytes > bytesPerLine) {
            failure.why = "the scanner gave no usable picture";
            return false;
        }
        // Rows may carry bytes past the last pixel; those are left out.
        page.samples.resize(rowBytes * lines);
        for (size_t y = 0; y < lines; ++y)
            std::memcpy(&page.samples[y * rowBytes], &planes[0][y * bytesPerLine], rowBytes);
    }
    return true;
}

std::optional<std::string> ScanNow(const std::string& name, const std::string& source, bool feeder,
                                   const DeviceCancel& cancel, Failure& failure)
{
    SaneSession session;
    if (!session.Ok()) {
        failure.why = "SANE cannot be started";
        return std::nullopt;
    }
    SaneDevice device(name);
    if (device.Status() != SANE_STATUS_GOOD) {
        failure.why = StatusText(device.Status());
        return std::nullopt;
    }
    if (!source.empty() && !SetSource(device.Handle(), source)) {
        failure.why = "the source \"" + source + "\" cannot be chosen";
        return std::nullopt;
    }
    const double dpi = ResolutionOf(device.Handle());
    TiffPictureWriter writer;
    const int pages = feeder ? kMaxFeederPages : 1;
    for (int sheet = 0; sheet < pages; ++sheet) {
        PicturePage page;
        bool empty = false;
        if (!ScanPage(device.Handle(), dpi, cancel, page, failure, empty)) {
            // An empty feeder ends the scan; before the first page it is a
            // failure like any other.
            if (empty && sheet > 0)
                break;
            if (empty)
                failure.why = StatusText(SANE_STATUS_NO_DOCS);
            return std::nullopt;
        }
        if (!writer.AddPage(page)) {
            failure.why = "the page cannot be encoded";
            return std::nullopt;
        }
    }
    return writer.Finish();
}

}  // namespace

std::vector<Scanner> ListScanners()
{
    return RunDeviceCall<std::vector<Scanner>>(kDeviceListTimeLimit,
                                               [](const DeviceCancel&) { return std::optional(ListNow()); })
        .value_or(std::vector<Scanner>{});
}

std::optional<std::string> ScanToTiff(const std::string& device, const std::string& source, bool feeder,
                                      std::string* failure)
{
    std::optional<ScanOutcome> outcome =
        RunDeviceCall<ScanOutcome>(kDeviceAcquireTimeLimit, [device, source, feeder](const DeviceCancel& cancel) {
            Failure why;
            ScanOutcome done;
            done.tiff = ScanNow(device, source, feeder, cancel, why);
            done.failure = why.why;
            return std::optional(std::move(done));
        });
    if (!outcome) {
        if (failure)
            *failure = "the scanner did not answer in time";
        return std::nullopt;
    }
    if (!outcome->tiff && failure)
        *failure = outcome->failure;
    return std::move(outcome->tiff);
}

}  // namespace vemo::platform
