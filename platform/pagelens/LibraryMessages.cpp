/*
 * Silences Leptonica and libtiff process-wide through a function-local static, so the setters run
 * once even under concurrent calls.
 */
#include "platform/pagelens/LibraryMessages.h"

#include <allheaders.h>
#include <tiffio.h>

namespace vemo::platform {

void keepLibraryMessagesOffStandardError()
{
    static const bool once = [] {
        setMsgSeverity(L_SEVERITY_NONE);
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandler(nullptr);
        return true;
    }();
    (void)once;
}

} // namespace vemo::platform
