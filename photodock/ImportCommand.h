#pragma once
// photodock's one command (selector 1): pops up the import menu at a point
// of a host window and answers an object with what arrived:
//
//     "success"   true when a document or an image was received
//     "document"  the received PDF as a host picture (only when one came)
//     "images"    one host picture per page of the received image's TIFF
//                 form (only when an image came; empty when that form
//                 cannot be opened)
//
// Its parameter is an object with "title", "x", "y" (from the top of the
// window's content) and "window", all optional.

#include <cstdint>

#include "plugin_api/PluginTypes.h"

namespace photodock {

// The host class of the entry views, which otherwise objects to giving up
// first-responder status while the menu's view takes it.
inline constexpr const char* kHostEntryViewClass = "XMacNSView_saisierec";
inline constexpr const char* kDefaultMenuTitle = "Contextual Menu";

// Runs the command of the selector; every selector but 1 does nothing. No
// exception leaves it: a failed command leaves its result as it was.
void RunCommand(int32_t selector, PluginBlock* block);

}  // namespace photodock
