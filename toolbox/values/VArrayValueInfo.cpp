// The value infos of the array kinds. They are built here, in one file, so
// that they register in the order of their kinds; each removes its kind
// from the registry when it is destroyed at exit.

#include "toolbox/values/VArrayBlob.h"
#include "toolbox/values/VArrayBoolean.h"
#include "toolbox/values/VArrayByte.h"
#include "toolbox/values/VArrayDuration.h"
#include "toolbox/values/VArrayImage.h"
#include "toolbox/values/VArrayLong.h"
#include "toolbox/values/VArrayLong8.h"
#include "toolbox/values/VArrayReal.h"
#include "toolbox/values/VArrayString.h"
#include "toolbox/values/VArrayTime.h"
#include "toolbox/values/VArrayWord.h"

namespace vemo {

const VValueInfo_array<VArrayBoolean, VK_ARRAY_BOOLEAN, unsigned char> VArrayBoolean::sInfo;
const VValueInfo_array<VArrayByte, VK_ARRAY_BYTE, char> VArrayByte::sInfo;
const VValueInfo_array<VArrayWord, VK_ARRAY_WORD, short> VArrayWord::sInfo;
const VValueInfo_array<VArrayLong, VK_ARRAY_LONG, int> VArrayLong::sInfo;
const VValueInfo_array<VArrayLong8, VK_ARRAY_LONG8, long long> VArrayLong8::sInfo;
const VValueInfo_array<VArrayReal, VK_ARRAY_REAL, double> VArrayReal::sInfo;
const VValueInfo_array<VArrayTime, VK_ARRAY_TIME, unsigned long long> VArrayTime::sInfo;
const VValueInfo_array<VArrayDuration, VK_ARRAY_DURATION, long long> VArrayDuration::sInfo;
const VValueInfo_array<VArrayString, VK_ARRAY_STRING, char> VArrayString::sInfo;
const VValueInfo_array<VArrayImage, VK_ARRAY_IMAGE, char> VArrayImage::sInfo;
const VValueInfo_array<VArrayBlob, VK_ARRAY_BLOB, char> VArrayBlob::sInfo;

}  // namespace vemo
