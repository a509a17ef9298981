#pragma once
// The error of every file and folder operation: a toolbox error that also
// holds the path concerned, given to its texts as the parameters "name" and
// "path" ("n/a" for both when there is no path).

#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/VErrorBase.h"

namespace vemo {

class VFolder;

class VFileError : public VErrorBase {
public:
    VFileError(const VFolder* folder, VError code);
    VFileError(const VFilePath& path, VError code);

    const VFilePath& GetPath() const { return fPath; }
    // The same text as VErrorBase's.
    void GetErrorDescription(VString& out) const override;

private:
    void _Init();

    VFilePath fPath;
};

// A file error for a platform result, by the rule of every file and folder
// operation: 0 in the low 32 bits is success and is answered as it is; a
// platform code ("POSX", "MACH", "CARB", "COCO") pushes itself and then a file
// error on the path whose code is the native-error table's mapping of it, or
// `defaultCode`, and answers that code; any other code is answered unchanged
// and nothing is pushed.
VError MakeFileError(const VFilePath& path, VError result, VError defaultCode);

}  // namespace vemo
