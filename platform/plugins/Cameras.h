#pragma once
// Cameras, through libgphoto2: the cameras it detects (on USB, and memory
// cards of cameras mounted as folders), a photo taken with one that can
// take photos, and the newest picture one holds, each answered as a TIFF
// file. Every call is bounded in time (DeviceCalls.h).

#include <optional>
#include <string>
#include <vector>

namespace vemo::platform {

// The files looked at for the newest picture: at most this many, in
// folders at most this deep.
inline constexpr int kMaxCameraFiles = 20000;
inline constexpr int kMaxCameraFolderDepth = 8;
// A picture file larger than this is not fetched.
inline constexpr unsigned long kMaxCameraFileBytes = 256ul << 20;

struct CameraDevice {
    std::string model;  // libgphoto2's model name, e.g. "Directory Browse"
    std::string port;   // its port, e.g. "usb:001,004" or "disk:/media/card"
    bool canCapture = false;
};

// The cameras libgphoto2 detects, then the folders the tests add.
std::vector<CameraDevice> ListCameras();

// Takes a photo and answers it as TIFF; nullopt when that fails or takes
// too long, failure then saying why.
std::optional<std::string> TakePhotoAsTiff(const CameraDevice& camera, std::string* failure);
// The camera's newest JPEG or TIFF picture (by its time, the last one
// listed among equals) as TIFF; nullopt when it has none, or it cannot be
// fetched or converted in time, failure then saying why.
std::optional<std::string> NewestPictureAsTiff(const CameraDevice& camera, std::string* failure);

// Test seam: each folder is offered as a camera of its own, libgphoto2's
// directory-browsing camera over it, after those it detects. An empty list
// goes back to the detected cameras alone.
void SetCameraFoldersForTests(std::vector<std::string> folders);

}  // namespace vemo::platform
