/*
 * Answers lookups between mount paths and volume names from two maps filled by one listing. Each
 * lookup takes fLock, lets _ReloadCacheIfNecessary refresh the maps if they are too old, then
 * copies its answer out while still holding the lock, since a later reload clears the maps. The
 * lister and the clock are passed in; Get supplies the system's own.
 */
#include "toolbox/files/mac/XMacVolumes.h"

#include <algorithm>
#include <cstring>

#include "platform/Disks.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/VSystem.h"

namespace vemo {

namespace {

// Unlocks on each way out of a scope, early returns included. Copying is barred because a second
// object would unlock the section twice.
class StLock {
public:
    explicit StLock(VCriticalSection& section) : fSection(section) { fSection.Lock(); }
    ~StLock() { fSection.Unlock(); }
    StLock(const StLock&) = delete;
    StLock& operator=(const StLock&) = delete;

private:
    VCriticalSection& fSection;
};

VString FromUTF8(const std::string& text)
{
    VString result;
    result.FromBlock(text.data(), text.size(), VTC_UTF_8);
    return result;
}

}  // namespace

// A strict order, as std::map needs: equal names answer false both ways. "Z" comes before "AA" by
// length, and "aB" before "ab" because 0x42 is less than 0x62.
bool XMacVolumes::VolumeNameComparator::operator()(const VString& a, const VString& b) const
{
    if (a.GetLength() != b.GetLength())
        return a.GetLength() < b.GetLength();
    const UniChar* x = a.GetCPointer();
    const UniChar* y = b.GetCPointer();
    for (int32 i = 0; i < a.GetLength(); ++i) {
        if (x[i] != y[i])
            return x[i] < y[i];
    }
    return false;
}

// The table is built once, even when threads race to the first call; its volumes are listed only
// at the first lookup.
XMacVolumes& XMacVolumes::Get()
{
    // Never destroyed: paths may be converted by exit handlers.
    static auto* volumes = new XMacVolumes(&XMacVolumes::ListSystemVolumes, [] { return VSystem::GetCurrentTime(); });
    return *volumes;
}

XMacVolumes::XMacVolumes(Lister lister, Clock clock, const VString& translocatedName,
                         const VString& translocationMountPath)
    : fTranslocatedVolumeName(translocatedName), fTranslocationMountPath(translocationMountPath),
      fLister(std::move(lister)), fClock(std::move(clock))
{
    _CheckTranslocation();
}

XMacVolumes::~XMacVolumes() = default;

std::string XMacVolumes::NameOfVolume(const std::string& mountPath, const std::string& label)
{
    if (mountPath == "/")
        return VFilePath::kRootVolumeName;
    std::string name = label;
    if (name.empty()) {
        std::string path = mountPath;
        // With its final '/' left on, "/media/usb/" would give an empty name, and the reload drops
        // unnamed volumes. Stripped, it gives "usb".
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        const size_t slash = path.rfind('/');
        name = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    std::replace(name.begin(), name.end(), ':', '/');
    return name;
}

bool XMacVolumes::ListSystemVolumes(std::vector<Volume>& volumes)
{
    // "/" is always there, whether the mount table can be read or not.
    volumes.push_back({"/", VFilePath::kRootVolumeName});
    std::vector<platform::MountedVolume> mounted;
    if (!platform::ListMountedVolumes(mounted))
        return true;
    for (const platform::MountedVolume& mount : mounted) {
        if (mount.mountPoint != "/")
            volumes.push_back({mount.mountPoint, NameOfVolume(mount.mountPoint, mount.label)});
    }
    return true;
}

void XMacVolumes::_CheckTranslocation()
{
    // Translocation is a macOS launch rule; a Linux bundle always runs where
    // it lies, so there is nothing to look for.
}

void XMacVolumes::_ReloadCacheIfNecessary()
{
    const uint32 now = fClock();
    // The unsigned difference stays right when the tick wraps: from 0xFFFFFF00 to 0x100 is 512 ms.
    // An age of 2000 keeps the cache, 2001 reloads it.
    if (fLoaded && static_cast<uint32>(now - fLastReload) < 2001)
        return;
    fNamesByMountPath.clear();
    fMountPathsByName.clear();
    std::vector<Volume> volumes;
    if (fLister)
        fLister(volumes);
    for (const Volume& volume : volumes) {
        if (volume.name.empty())
            continue;
        // emplace keeps an entry that is already there, so listing order decides which volume owns
        // a shared name.
        fNamesByMountPath.emplace(volume.mountPath, volume.name);
        fMountPathsByName.emplace(FromUTF8(volume.name), FromUTF8(volume.mountPath));
    }
    // Set even when the listing came back empty, so a failed listing is not tried again at each
    // lookup.
    fLastReload = now;
    fLoaded = true;
}

bool XMacVolumes::GetVolumeNameFromMountPath(const char* mountPath, char* outName, size_t size)
{
    if (mountPath == nullptr)
        return false;
    std::string name;
    if (!GetVolumeNameFromMountPath(std::string(mountPath), name))
        return false;
    // A null buffer or a size of 0 only asks whether a volume is mounted there. With size 4,
    // "Backup" is copied as "Bac" and its terminator.
    if (outName != nullptr && size > 0) {
        const size_t count = std::min(name.size(), size - 1);
        std::memcpy(outName, name.data(), count);
        outName[count] = '\0';
    }
    return true;
}

bool XMacVolumes::GetVolumeNameFromMountPath(const std::string& mountPath, std::string& outName)
{
    StLock lock(fLock);
    _ReloadCacheIfNecessary();
    const auto found = fNamesByMountPath.find(mountPath);
    if (found == fNamesByMountPath.end())
        return false;
    outName = found->second;
    return true;
}

bool XMacVolumes::GetMountPathFromVolumeName(const VString& name, VString& outMountPath)
{
    StLock lock(fLock);
    _ReloadCacheIfNecessary();
    const auto found = fMountPathsByName.find(name);
    if (found != fMountPathsByName.end()) {
        outMountPath = found->second;
        return true;
    }
    return _GetTranslocationMountPathForVolume(name, outMountPath);
}

bool XMacVolumes::_GetTranslocationMountPathForVolume(const VString& name, VString& outMountPath) const
{
    // The empty test keeps an empty name from matching when no translocated volume is set.
    if (fTranslocatedVolumeName.IsEmpty() || !fTranslocatedVolumeName.EqualToString(name, false))
        return false;
    outMountPath = fTranslocationMountPath;
    return true;
}

}  // namespace vemo
