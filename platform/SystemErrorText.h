#pragma once
// Texts of the operating system's error codes: errno values, and the macOS
// status families (OSStatus, Mach kernel statuses, Cocoa error codes) that
// error codes may still carry when they come from stored files or peers.
//
// Every text is UTF-8. An empty text means "no text for that code": callers
// fall back to a text of their own.

#include <cstdint>
#include <string>

namespace vemo::platform {

// The C library's text of an errno value (an unknown value gives a text
// naming its number).
std::string PosixErrorText(int error);

// An OSStatus: its description and its symbolic name (for -43, "File not
// found" and "fnfErr"); empty for a status the table does not know.
std::string OSStatusComment(std::int32_t status);
std::string OSStatusName(std::int32_t status);

// A Mach kernel status ("(os/kern) invalid argument"); empty when unknown.
// Linux has no Mach kernel; the common kernel statuses keep their texts.
std::string MachErrorText(std::int32_t status);

// The description of a Cocoa error code.
std::string CocoaErrorText(std::int32_t code);

}  // namespace vemo::platform
