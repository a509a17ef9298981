/*
 * Hands messages to syslog through a "%s" format, so percent signs stay literal.
 */
#include "platform/SystemLog.h"

#include <syslog.h>

#include <string>

namespace vemo::platform {

void WriteSystemLogError(std::string_view message)
{
    const std::string text(message);
    ::syslog(LOG_ERR, "%s", text.c_str());
}

}  // namespace vemo::platform
