#pragma once
// The process-wide table of mounted volumes: each mount path with its volume
// name, looked up both ways. The mount table is listed again at most every
// two seconds, however many lookups come.
//
// Linux names a volume thus: "/" is kRootVolumeName (the one volume of the
// native path form); any other mount is named by its device's label, else by
// the last name of its mount path; a ':' in a name is written '/', as in any
// native name. When two volumes bear one name, the first listed wins the
// name; each is still found by its own mount path.
//
// Linux has no App Translocation: the translocation texts stay empty, except
// when a test sets them.

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class XMacVolumes : public VObject {
public:
    // One volume as the listing gives it.
    struct Volume {
        std::string mountPath;  // UTF-8 bytes
        std::string name;       // UTF-8
    };
    // Lists the volumes in their order; false when they cannot be listed.
    using Lister = std::function<bool(std::vector<Volume>&)>;
    // The millisecond tick.
    using Clock = std::function<uint32()>;

    // Orders names by length in code units, then by the first code unit in
    // which they differ; case and diacritics count.
    struct VolumeNameComparator {
        bool operator()(const VString& a, const VString& b) const;
    };

    // The process's table, on the mount table and the system tick.
    static XMacVolumes& Get();

    // A table on a listing and a clock of the caller's (tests), with the
    // translocated volume's name and mount path (empty: not translocated).
    XMacVolumes(Lister lister, Clock clock, const VString& translocatedName = VString(),
                const VString& translocationMountPath = VString());
    XMacVolumes(const XMacVolumes&) = delete;
    XMacVolumes& operator=(const XMacVolumes&) = delete;
    ~XMacVolumes() override;

    // The name of the volume mounted exactly at mountPath, copied as
    // strlcpy does (truncated to size - 1 bytes, always terminated); false,
    // and outName untouched, when no volume is mounted there.
    bool GetVolumeNameFromMountPath(const char* mountPath, char* outName, size_t size);
    // The same into a string.
    bool GetVolumeNameFromMountPath(const std::string& mountPath, std::string& outName);
    // The mount path of the volume of that exact name (or of the translocated
    // volume, whose name compares ignoring case and diacritics); false and
    // outMountPath untouched otherwise.
    bool GetMountPathFromVolumeName(const VString& name, VString& outMountPath);

    // The Linux name of the volume mounted at mountPath with a device label.
    static std::string NameOfVolume(const std::string& mountPath, const std::string& label);
    // The volumes of the mount table, "/" first, named by NameOfVolume.
    static bool ListSystemVolumes(std::vector<Volume>& volumes);

    bool _GetTranslocationMountPathForVolume(const VString& name, VString& outMountPath) const;

private:
    // The caller holds fLock.
    void _ReloadCacheIfNecessary();
    void _CheckTranslocation();

    std::unordered_map<std::string, std::string> fNamesByMountPath;
    std::map<VString, VString, VolumeNameComparator> fMountPathsByName;
    VCriticalSection fLock;
    uint32 fLastReload = 0;
    bool fLoaded = false;  // a first listing is due whatever the tick
    VString fTranslocatedVolumeName;
    VString fTranslocationMountPath;
    Lister fLister;
    Clock fClock;
};

}  // namespace vemo
