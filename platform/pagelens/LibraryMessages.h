// The libraries pagelens stands on write warnings and errors of their own to
// standard error; the program reports in one line of its own instead.
#pragma once

namespace vemo::platform {

// Leptonica's and libtiff's messages go nowhere from now on (tesseract's
// are sent to its debug file by the recognizer). Called by every stand-in
// that uses these libraries, before it does.
void keepLibraryMessagesOffStandardError();

} // namespace vemo::platform
