// Client customization: a client build gets the server connection settings
// of its client-information file as a server link file in its bundle, and
// its executable is made executable by everyone.

#include <optional>
#include <string>

#include "platform/Bundle.h"
#include "toolbox/files/FileSystemObjectPaths.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/StBagKey.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/ValueBagXML.h"
#include "updater/VUpdateEngine.h"

namespace vemo {

// Turns a client-information JSON file into changes inside the up-to-date bundle, before that
// bundle is copied over the installed one, so the copy carries them along.
// _FinishClientCustomization loads and checks the JSON, then has one helper write the server link
// file and the other adjust the executable's permissions. Errors gather in the error contexts that
// the methods install, and the last error, not the helpers' return values, decides the outcome.
const char* const BABuildServerPlatform = "ServerPlatform";
const char* const BABuildInfoIPAdress = "BuildIPAdress";
const char* const BABuildInfoIPPort = "BuildIPPort";
const char* const BABuildInfoPublishName = "PublishName";
const char* const BABuildCacheFolderNameClient = "BuildCacheFolderNameClient";

// The keys of the server link file's bag.
namespace StartupParametersBagKeys {
// Names the root element of the link file; the other keys here are entries inside the bag.
const StPackedDictionaryKey database_shortcut("database_shortcut");
const StBagKeyNoDefault<bool, VBoolean> is_remote("is_remote");
const StBagKeyNoDefault<VString, VString> server_database_name("server_database_name");
const StBagKeyNoDefault<VString, VString> cache_folder_name("cache_folder_name");
const StBagKeyNoDefault<bool, VBoolean> remote_shared_resources("remote_shared_resources");
const StBagKeyNoDefault<VString, VString> server_path("server_path");
}  // namespace StartupParametersBagKeys

namespace {

const char* const kLinkFileName = "ZorivazAdodud.Oreriduzi";
// Execute permission for owner, group and others, in octal.
constexpr uint16 kExecuteBits = 0111;

// The property's text when it is a string.
bool GetStringProperty(const VJSONObject& info, const char* name, VString& out)
{
    // A property of another JSON type counts as absent: a port written as the number 8044 is
    // refused, the text "8044" is taken.
    const VJSONValue value = info.GetProperty(VString(name));
    if (!value.IsString())
        return false;
    return value.GetString(out) == VE_OK;
}

VString FromUTF8(const std::string& text)
{
    VString out;
    out.FromBlock(text.data(), text.size(), VTC_UTF_8);
    return out;
}

}  // namespace

// _ApplyUpdate calls this before it waits for the caller to quit, so a bad client-information file
// ends the run while the installed bundle is still untouched.
bool VUpdateEngine::_FinishClientCustomization()
{
    StErrorContextInstaller scope(true, true);
    VJSONValue root;
    // Declared outside the block below because info points into root, while the file object is
    // released as soon as loading ends.
    VError loaded = VE_OK;
    {
        VRefPtr<VFile> file(new VFile(fClientInfoFilePath));
        loaded = root.LoadFromFile(file.Get(), false);
    }
    // A file that is not whole JSON is refused as it stands: what a cut file
    // parsed before its end never reaches the bundle.
    const VJSONObject* info = loaded == VE_OK && root.IsObject() ? root.GetObject() : nullptr;
    VString platform;
    // The platform property only has to be present as a string; its value is not compared with
    // anything.
    if (info == nullptr || !GetStringProperty(*info, BABuildServerPlatform, platform)) {
        _ThrowError(VE_UPOT_BAD_CLIENT_INFO);
    } else {
        _SetIPAdressOnClientPref(*info, fUpToDateAppPath);
        _FinishMacClientCustomization(*info);
    }
    return scope.GetLastError() == VE_OK;
}

bool VUpdateEngine::_SetIPAdressOnClientPref(const VJSONObject& info, const VFilePath& bundle)
{
    VString serverPath;
    // Without a server address there is nothing to link to: no file is written, and this counts as
    // success.
    if (!GetStringProperty(info, BABuildInfoIPAdress, serverPath))
        return true;
    VString port;
    // The port is optional: "host" with port "8044" gives "host:8044", and without a port the
    // address stays "host".
    if (GetStringProperty(info, BABuildInfoIPPort, port))
        serverPath.AppendPrintf(":%S", &port);
    VString databaseName;
    // A missing publish name or cache folder name is no error; its key is still set in the bag,
    // with an empty text.
    if (!GetStringProperty(info, BABuildInfoPublishName, databaseName))
        databaseName.Clear();
    VString cacheFolderName;
    if (!GetStringProperty(info, BABuildCacheFolderNameClient, cacheFolderName))
        cacheFolderName.Clear();

    // The link file goes to Contents/Database inside the bundle, a folder that is created when the
    // bundle lacks it.
    VFilePath folderPath(bundle);
    folderPath.ToSubFolder(VString("Contents")).ToSubFolder(VString("Database"));
    VRefPtr<VFolder> folder(new VFolder(folderPath.GetPath(), FPS_NATIVE));
    if (!folder->Exists())
        folder->CreateRecursive(false);

    VFilePath filePath(folder->GetPath());
    filePath.ToSubFile(VString(kLinkFileName));
    VRefPtr<VValueBag> bag(new VValueBag());
    StartupParametersBagKeys::is_remote.Set(*bag, true);
    StartupParametersBagKeys::server_database_name.Set(*bag, databaseName);
    StartupParametersBagKeys::server_path.Set(*bag, serverPath);
    StartupParametersBagKeys::cache_folder_name.Set(*bag, cacheFolderName);
    StartupParametersBagKeys::remote_shared_resources.Set(*bag, false);
    VString rootName;
    rootName.FromBlock(StartupParametersBagKeys::database_shortcut.GetKey(),
                       StartupParametersBagKeys::database_shortcut.GetKeyLength(), VTC_UTF_8);
    WriteBagToFileInXML(*bag, rootName, filePath, false);
    return true;
}

bool VUpdateEngine::_FinishMacClientCustomization(const VJSONObject& /*info*/)
{
    StErrorContextInstaller scope(true, true);
    // The bundle's Info.plist names its executable.
    if (const std::optional<std::string> executable =
            platform::BundleExecutablePath(file_system_object::PosixItemPath(fUpToDateAppPath))) {
        VRefPtr<VFile> file(new VFile(VFilePath(FromUTF8(*executable), FPS_POSIX)));
        uint16 mode = 0;
        // Permissions are written only when one of the three execute bits is missing, and the
        // other bits are kept: 0644 and 0744 both become 0755, while 0755 is left alone.
        if (file->MAC_GetPermissions(&mode) == VE_OK && (mode & kExecuteBits) != kExecuteBits)
            file->MAC_SetPermissions(static_cast<uint16>(mode | kExecuteBits));
    }
    return scope.GetLastError() == VE_OK;
}

}  // namespace vemo
