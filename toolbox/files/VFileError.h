#pragma once
// The error of every file and folder operation: a toolbox error that also
// holds the path concerned, given to its texts as the parameters "name" and
// "path" ("n/a" for both when there is no path).

#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/VErrorBase.h"

namespace vemo {

class VFile;
class VFolder;

class VFileError : public VErrorBase {
public:
    // On the file's or the folder's path; a null one gives no path.
    VFileError(const VFile* file, VError code);
    VFileError(const VFolder* folder, VError code);
    VFileError(const VFilePath& path, VError code);

    const VFilePath& GetPath() const { return fPath; }
    // The same text as VErrorBase's.
    void GetErrorDescription(VString& out) const override;

private:
    void _Init();

    VFilePath fPath;
};

// Holds a new file error while the caller adds its parameters, and pushes it
// when it ends, with the native code in front of it (_PushRetainedError).
template <>
class StThrowError<VFileError> {
public:
    // The error's code is the native-error table's mapping of `native`, or
    // `code` when the table has none (or there is no native code).
    StThrowError(const VFile* file, VError code, VError native);
    StThrowError(const VFolder* folder, VError code);
    ~StThrowError() { _PushRetainedError(fError, fNative); }
    StThrowError(const StThrowError&) = delete;
    StThrowError& operator=(const StThrowError&) = delete;

    VFileError* GetError() const { return fError; }
    VFileError* operator->() const { return fError; }

private:
    VFileError* fError;
    VError fNative;
};

// A file error for a platform result, by the rule of every file and folder
// operation: 0 in the low 32 bits is success and is answered as it is; a
// platform code ("POSX", "MACH", "CARB", "COCO") pushes itself and then a file
// error on the path whose code is the native-error table's mapping of it, or
// `defaultCode`, and answers that code; any other code is answered unchanged
// and nothing is pushed.
VError MakeFileError(const VFilePath& path, VError result, VError defaultCode);
// Whether the rule above sees a platform code in the result.
bool IsPlatformError(VError result);

}  // namespace vemo
