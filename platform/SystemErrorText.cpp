/*
 * Maps numeric error codes to texts. Errno values go to the C library through strerror_r, OSStatus
 * and Mach values are looked up in two constant tables, and Cocoa codes are put into a fixed
 * sentence. The tables are read-only and each result is a fresh string, so the functions share no
 * changing state.
 */
#include "platform/SystemErrorText.h"

#include <errno.h>
#include <string.h>

namespace vemo::platform {

namespace {

// strerror_r comes in two forms; each overload takes what its form returns.
[[maybe_unused]] const char* ErrorTextResult(int result, const char* buffer)
{
    // ERANGE means that the text was cut to fit the buffer, which is still worth showing; any
    // other error gives null, and so an empty text.
    return result == 0 || result == ERANGE ? buffer : nullptr;
}
// This form may return a constant string of the library and leave the buffer untouched, so only
// the returned pointer counts.
[[maybe_unused]] const char* ErrorTextResult(const char* result, const char* /*buffer*/)
{
    return result;
}

struct StatusText {
    std::int32_t status;
    const char* name;
    const char* comment;
};

// The statuses that file and memory code report, and those of the toolbox's
// native-error table.
constexpr StatusText kOSStatuses[] = {
    {0, "noErr", "No error"},
    {-34, "dskFulErr", "Disk full"},
    {-35, "nsvErr", "No such volume"},
    {-36, "ioErr", "I/O error"},
    {-37, "bdNamErr", "Bad file or volume name"},
    {-39, "eofErr", "End of file"},
    {-43, "fnfErr", "File not found"},
    {-44, "wPrErr", "Disk is write-protected"},
    {-45, "fLckdErr", "File is locked"},
    {-46, "vLckdErr", "Volume is locked"},
    {-47, "fBsyErr", "File is busy"},
    {-48, "dupFNErr", "Duplicate file name"},
    {-49, "opWrErr", "File already open with write permission"},
    {-50, "paramErr", "Error in user parameter list"},
    {-54, "permErr", "Permissions error"},
    {-61, "wrPermErr", "Write permissions error"},
    {-108, "memFullErr", "Not enough memory"},
    {-120, "dirNFErr", "Directory not found"},
    {-128, "userCanceledErr", "User cancelled"},
    {-192, "resNotFound", "Resource not found"},
};

// Returns a pointer into the constant table, valid for the whole run, or null, which both OSStatus
// functions turn into an empty string.
const StatusText* FindStatus(std::int32_t status)
{
    for (const StatusText& entry : kOSStatuses) {
        if (entry.status == status)
            return &entry;
    }
    return nullptr;
}

struct MachText {
    std::int32_t status;
    const char* text;
};

// The numbers have gaps (10 is followed by 14, 18 by 37), so a status has to be compared with the
// entries and cannot serve as an index.
constexpr MachText kMachStatuses[] = {
    {0, "(os/kern) successful"},         {1, "(os/kern) invalid address"},      {2, "(os/kern) protection failure"},
    {3, "(os/kern) no space available"}, {4, "(os/kern) invalid argument"},     {5, "(os/kern) failure"},
    {6, "(os/kern) resource shortage"},  {7, "(os/kern) not receiver"},         {8, "(os/kern) no access"},
    {9, "(os/kern) memory failure"},     {10, "(os/kern) memory error"},        {14, "(os/kern) aborted"},
    {15, "(os/kern) invalid name"},      {16, "(os/kern) invalid task"},        {17, "(os/kern) invalid right"},
    {18, "(os/kern) invalid value"},     {37, "(os/kern) operation timed out"},
};

}  // namespace

std::string PosixErrorText(int error)
{
    char buffer[1024];
    buffer[0] = 0;
    // The return type of strerror_r picks the overload at compile time, so the same line builds
    // with either form.
    const char* text = ErrorTextResult(::strerror_r(error, buffer, sizeof buffer), buffer);
    return text != nullptr ? std::string(text) : std::string();
}

std::string OSStatusComment(std::int32_t status)
{
    const StatusText* entry = FindStatus(status);
    return entry != nullptr ? entry->comment : "";
}

std::string OSStatusName(std::int32_t status)
{
    const StatusText* entry = FindStatus(status);
    return entry != nullptr ? entry->name : "";
}

std::string MachErrorText(std::int32_t status)
{
    for (const MachText& entry : kMachStatuses) {
        if (entry.status == status)
            return entry.text;
    }
    return {};
}

// There is no table here, so the text is never empty: code 4 gives a sentence ending in "(Cocoa
// error 4.)".
std::string CocoaErrorText(std::int32_t code)
{
    return "The operation couldn\u2019t be completed. (Cocoa error " + std::to_string(code) + ".)";
}

}  // namespace vemo::platform
