#pragma once
// Scanners, through SANE: the devices its backends find (the backends and
// their settings as SANE_CONFIG_DIR or SANE's own configuration names
// them), and a scan of one page, or of every page a document feeder holds,
// as one TIFF file with a page per sheet. Every call is bounded in time
// (DeviceCalls.h).

#include <optional>
#include <string>
#include <vector>

namespace vemo::platform {

// A feeder gives at most this many pages to one scan.
inline constexpr int kMaxFeederPages = 200;

struct ScannerSource {
    std::string name;     // the value of the device's "source" option
    bool feeder = false;  // a document feeder: every page it holds is scanned
};

struct Scanner {
    std::string device;  // SANE's device name, e.g. "test:0"
    std::string name;    // vendor and model as the backend gives them
    // The sources the device offers; empty when it has no choice of source.
    std::vector<ScannerSource> sources;
};

// The scanners SANE finds, in its order; empty when it finds none, fails
// or takes too long.
std::vector<Scanner> ListScanners();

// Scans from the device: from the source (the device's own when empty), one
// page, or every page the feeder holds when feeder is true. The pages as one
// TIFF file (grey, line art or RGB, at the scan's resolution); nullopt when
// the scan fails, is cancelled or takes too long, failure then saying why.
std::optional<std::string> ScanToTiff(const std::string& device, const std::string& source, bool feeder,
                                      std::string* failure);

}  // namespace vemo::platform
