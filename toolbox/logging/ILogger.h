#pragma once
// The logger interface through which the toolbox hands errors, assertions and
// debug messages to the process logger.

#include <string_view>

namespace vemo {

class VErrorBase;
class VValueBag;

// Levels of log messages.
enum EMessageLevel : int {
    EML_Trace = 0,
    EML_Dump = 1,
    EML_Assert = 2,
    EML_Debug = 3,
    EML_Information = 4,
    EML_Warning = 5,
    EML_Error = 6,
    EML_Fatal = 7,
};

// Keys of the entry bags.
namespace ILoggerBagKeys {
inline constexpr const char* message = "message";
inline constexpr const char* level = "level";
}  // namespace ILoggerBagKeys

class ILogger {
public:
    virtual ~ILogger() = default;

    // Logs one entry for the error at the error level when the logger lets
    // that level through; otherwise does nothing.
    virtual void LogErrorIfNecessary(VErrorBase* error) = 0;
    // Logs a failed assertion at the assert level when the logger lets that
    // level through; otherwise does nothing. The default logs nothing.
    virtual void LogAssertIfNecessary(const char* /*message*/, const char* /*file*/, int /*line*/) {}
    // Whether the logger lets messages of that level through. The default
    // lets none through.
    virtual bool ShouldLog(EMessageLevel /*level*/) const { return false; }
    // Queues an entry given as a bag; the logger keeps a reference of its own
    // when it keeps the bag. The default drops it.
    virtual void LogBag(const VValueBag* /*entry*/) {}
};

}  // namespace vemo
