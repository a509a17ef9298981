/*
 * Lists libgphoto2 cameras and fetches one picture from a camera as TIFF. The public functions
 * copy their input into a job for RunDeviceCall, which runs it on a device thread under a time
 * limit. There ListNow builds the camera list, or AcquireNow opens the camera, picks a picture by
 * capturing or searching, and passes its folder and name to FetchAsTiff. A Context carries the
 * cancel request into the library's calls. The jobs own their data because one that overruns can
 * outlive its caller; the state shared between calls is the test folder list, kept behind
 * SeamMutex.
 */
#include "platform/plugins/Cameras.h"

#include <gphoto2/gphoto2.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/plugins/DeviceCalls.h"
#include "platform/plugins/TiffPictures.h"

namespace vemo::platform {

namespace {

// Must match the library's model name exactly, since both ListNow and OpenCamera::Open look up the
// driver by this text.
constexpr const char* kDirectoryCamera = "Directory Browse";

std::mutex& SeamMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hold SeamMutex while using the returned reference; ListCameras copies the list out instead of
// keeping the reference.
std::vector<std::string>& FolderSeam()
{
    static std::vector<std::string> folders;
    return folders;
}

// The library calls this back while it works; data is the DeviceCancel given to Context. Only an
// atomic flag is read, so the waiting thread can set it at the same time.
GPContextFeedback CancelWhenAsked(GPContext*, void* data)
{
    return static_cast<const DeviceCancel*>(data)->Requested() ? GP_CONTEXT_FEEDBACK_CANCEL : GP_CONTEXT_FEEDBACK_OK;
}

// A context that stops the library's work once the call's time is up.
class Context {
public:
    // Keeps a pointer to cancel, not a copy, so cancel must outlive this object. When no context
    // can be made, get() answers null, which the callers check before using it.
    explicit Context(const DeviceCancel& cancel) : fContext(gp_context_new())
    {
        if (fContext)
            gp_context_set_cancel_func(fContext, &CancelWhenAsked, const_cast<DeviceCancel*>(&cancel));
    }
    ~Context()
    {
        if (fContext)
            gp_context_unref(fContext);
    }
    // A copy would release the same context twice.
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    GPContext* get() const { return fContext; }

private:
    GPContext* fContext;
};

struct ListDeleter {
    void operator()(CameraList* list) const { gp_list_free(list); }
};
using List = std::unique_ptr<CameraList, ListDeleter>;

List NewList()
{
    CameraList* list = nullptr;
    if (gp_list_new(&list) < GP_OK)
        return nullptr;
    return List(list);
}

struct AbilitiesDeleter {
    void operator()(CameraAbilitiesList* list) const { gp_abilities_list_free(list); }
};
struct PortsDeleter {
    void operator()(GPPortInfoList* list) const { gp_port_info_list_free(list); }
};

// The model's abilities and the port's information, loaded from the
// library's lists.
struct Drivers {
    std::unique_ptr<CameraAbilitiesList, AbilitiesDeleter> abilities;
    std::unique_ptr<GPPortInfoList, PortsDeleter> ports;

    // Each new list goes to its owner before the next step, so an early return frees what was
    // already made. AbilitiesOf and the port lookup may be used only after this has answered true.
    bool Load(GPContext* context)
    {
        CameraAbilitiesList* a = nullptr;
        GPPortInfoList* p = nullptr;
        if (gp_abilities_list_new(&a) < GP_OK)
            return false;
        abilities.reset(a);
        if (gp_port_info_list_new(&p) < GP_OK)
            return false;
        ports.reset(p);
        return gp_abilities_list_load(a, context) >= GP_OK && gp_port_info_list_load(p) >= GP_OK;
    }
    std::optional<CameraAbilities> AbilitiesOf(const std::string& model) const
    {
        // A negative index is the library's error code for a model it does not know, so it is
        // tested before being used as a position.
        const int index = gp_abilities_list_lookup_model(abilities.get(), model.c_str());
        CameraAbilities found;
        if (index < GP_OK || gp_abilities_list_get_abilities(abilities.get(), index, &found) < GP_OK)
            return std::nullopt;
        return found;
    }
};

class OpenCamera {
public:
    // gp_camera_exit is called only after a successful gp_camera_init, but the reference is
    // dropped in either case, as Open can fail after creating the camera. The context is used
    // here, so it must still be alive.
    ~OpenCamera()
    {
        if (fCamera) {
            if (fInitialised)
                gp_camera_exit(fCamera, fContext);
            gp_camera_unref(fCamera);
        }
    }
    // Finds the driver by model and the connection by port, sets both on a new camera, then
    // initialises it. Call it once per object: fCamera holds a single camera. On false, why holds
    // the reason and the destructor cleans up whatever was made.
    bool Open(const CameraDevice& device, GPContext* context, std::string& why)
    {
        fContext = context;
        Drivers drivers;
        if (!drivers.Load(context)) {
            why = "the camera drivers cannot be loaded";
            return false;
        }
        const std::optional<CameraAbilities> abilities = drivers.AbilitiesOf(device.model);
        const int port = gp_port_info_list_lookup_path(drivers.ports.get(), device.port.c_str());
        GPPortInfo info;
        if (!abilities || port < GP_OK || gp_port_info_list_get_info(drivers.ports.get(), port, &info) < GP_OK) {
            why = "the camera is not there";
            return false;
        }
        if (gp_camera_new(&fCamera) < GP_OK || gp_camera_set_abilities(fCamera, *abilities) < GP_OK ||
            gp_camera_set_port_info(fCamera, info) < GP_OK) {
            why = "the camera cannot be set up";
            return false;
        }
        const int opened = gp_camera_init(fCamera, context);
        if (opened < GP_OK) {
            why = gp_result_as_string(opened);
            return false;
        }
        fInitialised = true;
        return true;
    }
    Camera* get() const { return fCamera; }

private:
    Camera* fCamera = nullptr;
    GPContext* fContext = nullptr;
    bool fInitialised = false;
};

// Detected cameras come first, then one directory camera per folder. A failed detection still
// leaves the folders listed, while a failure to load the drivers gives an empty list.
std::vector<CameraDevice> ListNow(const DeviceCancel& cancel, const std::vector<std::string>& folders)
{
    std::vector<CameraDevice> cameras;
    Context context(cancel);
    Drivers drivers;
    List found = NewList();
    if (!context.get() || !found || !drivers.Load(context.get()))
        return cameras;
    if (gp_camera_autodetect(found.get(), context.get()) >= GP_OK) {
        for (int i = 0; i < gp_list_count(found.get()); ++i) {
            const char* model = nullptr;
            const char* port = nullptr;
            if (gp_list_get_name(found.get(), i, &model) < GP_OK || gp_list_get_value(found.get(), i, &port) < GP_OK ||
                !model || !port)
                continue;
            cameras.push_back({model, port, false});
        }
    }
    // The folder "/media/card" becomes the port "disk:/media/card".
    for (const std::string& folder : folders)
        cameras.push_back({kDirectoryCamera, "disk:" + folder, false});
    // Done in one pass at the end so that detected and folder cameras are treated alike; a model
    // without abilities keeps canCapture false.
    for (CameraDevice& camera : cameras)
        if (const std::optional<CameraAbilities> abilities = drivers.AbilitiesOf(camera.model))
            camera.canCapture = (abilities->operations & GP_OPERATION_CAPTURE_IMAGE) != 0;
    return cameras;
}

// Compares the end of a lower-case copy: "IMG_1.JPG" has 9 characters, so the 4 from position 5
// are compared with ".jpg". A name that is nothing but an extension is refused by the strict size
// test.
bool IsPictureName(std::string name)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be as plain char.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* extension : {".jpg", ".jpeg", ".tif", ".tiff"}) {
        const size_t length = std::strlen(extension);
        if (name.size() > length && name.compare(name.size() - length, length, extension) == 0)
            return true;
    }
    return false;
}

// Running result shared by the whole recursion of FindNewest. seen counts listed files of every
// kind, not just pictures, so kMaxCameraFiles bounds the search over all folders together.
struct Newest {
    std::string folder;
    std::string name;
    long long time = 0;
    bool found = false;
    int seen = 0;
};

// Avoids a double slash under the root: "/" and "DCIM" give "/DCIM", then "100" gives "/DCIM/100".
std::string Child(const std::string& folder, const char* name)
{
    return folder == "/" ? folder + name : folder + "/" + name;
}

// Looks at the folder's own files first, then descends. A folder whose files cannot be listed is
// skipped with everything below it, without ending the rest of the search. The root has depth 0,
// so files at depth 8 are still looked at but their subfolders are not.
void FindNewest(Camera* camera, GPContext* context, const std::string& folder, int depth, Newest& newest)
{
    List files = NewList();
    if (!files || gp_camera_folder_list_files(camera, folder.c_str(), files.get(), context) < GP_OK)
        return;
    for (int i = 0; i < gp_list_count(files.get()) && newest.seen < kMaxCameraFiles; ++i, ++newest.seen) {
        const char* name = nullptr;
        if (gp_list_get_name(files.get(), i, &name) < GP_OK || !name || !IsPictureName(name))
            continue;
        CameraFileInfo info;
        std::memset(&info, 0, sizeof info);
        long long time = 0;
        if (gp_camera_file_get_info(camera, folder.c_str(), name, &info, context) >= GP_OK &&
            (info.file.fields & GP_FILE_INFO_MTIME) != 0)
            time = info.file.mtime;
        // A picture without a known time counts as 0, so it is chosen only until one with a later
        // time turns up. The >= lets the last of equals win: times 0, 5, 5 leave the third
        // picture.
        if (!newest.found || time >= newest.time) {
            newest.found = true;
            newest.time = time;
            newest.folder = folder;
            newest.name = name;
        }
    }
    if (depth >= kMaxCameraFolderDepth)
        return;
    List folders = NewList();
    if (!folders || gp_camera_folder_list_folders(camera, folder.c_str(), folders.get(), context) < GP_OK)
        return;
    for (int i = 0; i < gp_list_count(folders.get()) && newest.seen < kMaxCameraFiles; ++i) {
        const char* name = nullptr;
        if (gp_list_get_name(folders.get(), i, &name) >= GP_OK && name)
            FindNewest(camera, context, Child(folder, name), depth + 1, newest);
    }
}

// The file's data converted to TIFF.
std::optional<std::string> FetchAsTiff(Camera* camera, GPContext* context, const std::string& folder,
                                       const std::string& name, std::string& why)
{
    // Asking for the size first avoids transferring a huge file. A camera that does not report it
    // is caught by the second check, after the transfer; exactly kMaxCameraFileBytes passes both.
    CameraFileInfo info;
    std::memset(&info, 0, sizeof info);
    if (gp_camera_file_get_info(camera, folder.c_str(), name.c_str(), &info, context) >= GP_OK &&
        (info.file.fields & GP_FILE_INFO_SIZE) != 0 && info.file.size > kMaxCameraFileBytes) {
        why = "the picture is too large";
        return std::nullopt;
    }
    CameraFile* file = nullptr;
    if (gp_file_new(&file) < GP_OK) {
        why = "no memory";
        return std::nullopt;
    }
    std::unique_ptr<CameraFile, int (*)(CameraFile*)> owned(file, &gp_file_unref);
    const int got = gp_camera_file_get(camera, folder.c_str(), name.c_str(), GP_FILE_TYPE_NORMAL, file, context);
    const char* data = nullptr;
    unsigned long size = 0;
    if (got < GP_OK || gp_file_get_data_and_size(file, &data, &size) < GP_OK || !data) {
        why = got < GP_OK ? gp_result_as_string(got) : "the picture cannot be read";
        return std::nullopt;
    }
    if (size > kMaxCameraFileBytes) {
        why = "the picture is too large";
        return std::nullopt;
    }
    // data points into the CameraFile's own buffer, so the bytes are copied before owned releases
    // it.
    std::string bytes(data, size);
    // The content decides, not the extension: TIFF data is passed through unchanged and anything
    // else is tried as JPEG.
    if (LooksLikeTiff(bytes))
        return bytes;
    std::optional<std::string> tiff = JpegAsTiff(bytes);
    if (!tiff)
        why = "the picture \"" + name + "\" is not a JPEG or TIFF picture that can be read";
    return tiff;
}

// The reason travels with the result because the job may outlive the caller and so must not write
// through the caller's failure pointer.
struct Outcome {
    std::optional<std::string> tiff;
    std::string why;
};

enum class Take { Photo, Newest };

Outcome AcquireNow(const CameraDevice& device, Take take, const DeviceCancel& cancel)
{
    Outcome outcome;
    Context context(cancel);
    // Declared after context so that it is destroyed first: its destructor still needs the context
    // to close the camera.
    OpenCamera camera;
    if (!context.get()) {
        outcome.why = "no memory";
        return outcome;
    }
    if (!camera.Open(device, context.get(), outcome.why))
        return outcome;
    if (take == Take::Photo) {
        CameraFilePath path;
        std::memset(&path, 0, sizeof path);
        // The camera stores the new picture itself and path receives its folder and name, so it is
        // then fetched like any other file.
        const int taken = gp_camera_capture(camera.get(), GP_CAPTURE_IMAGE, &path, context.get());
        if (taken < GP_OK) {
            outcome.why = gp_result_as_string(taken);
            return outcome;
        }
        outcome.tiff = FetchAsTiff(camera.get(), context.get(), path.folder, path.name, outcome.why);
        return outcome;
    }
    Newest newest;
    FindNewest(camera.get(), context.get(), "/", 0, newest);
    // A stopped search has seen only part of the camera, so its best find is not fetched as the
    // newest.
    if (cancel.Requested()) {
        outcome.why = "the camera took too long";
        return outcome;
    }
    if (!newest.found) {
        outcome.why = "the camera holds no picture";
        return outcome;
    }
    outcome.tiff = FetchAsTiff(camera.get(), context.get(), newest.folder, newest.name, outcome.why);
    return outcome;
}

// The job captures camera by value for the case that it outlives this call. failure may be null.
std::optional<std::string> Acquire(const CameraDevice& camera, Take take, std::string* failure)
{
    std::optional<Outcome> outcome = RunDeviceCall<Outcome>(
        kDeviceAcquireTimeLimit,
        [camera, take](const DeviceCancel& cancel) { return std::optional(AcquireNow(camera, take, cancel)); });
    // Reached when the limit passed, and also when an earlier abandoned call still keeps the
    // devices busy.
    if (!outcome) {
        if (failure)
            *failure = "the camera did not answer in time";
        return std::nullopt;
    }
    if (!outcome->tiff && failure)
        *failure = outcome->why;
    return std::move(outcome->tiff);
}

}  // namespace

// The folders are copied under the lock, which is released before the device call so that it is
// not held for the length of a slow listing. A call that does not end in time gives an empty list,
// test folders included.
std::vector<CameraDevice> ListCameras()
{
    std::vector<std::string> folders;
    {
        std::lock_guard lock(SeamMutex());
        folders = FolderSeam();
    }
    return RunDeviceCall<std::vector<CameraDevice>>(
               kDeviceListTimeLimit,
               [folders](const DeviceCancel& cancel) { return std::optional(ListNow(cancel, folders)); })
        .value_or(std::vector<CameraDevice>{});
}

std::optional<std::string> TakePhotoAsTiff(const CameraDevice& camera, std::string* failure)
{
    return Acquire(camera, Take::Photo, failure);
}

std::optional<std::string> NewestPictureAsTiff(const CameraDevice& camera, std::string* failure)
{
    return Acquire(camera, Take::Newest, failure);
}

void SetCameraFoldersForTests(std::vector<std::string> folders)
{
    std::lock_guard lock(SeamMutex());
    FolderSeam() = std::move(folders);
}

}  // namespace vemo::platform
