#pragma once
// The logger interface through which the toolbox hands errors to the process
// logger.

namespace vemo {

class VErrorBase;

class ILogger {
public:
    virtual ~ILogger() = default;

    // Logs one entry for the error at the error level when the logger lets
    // that level through; otherwise does nothing.
    virtual void LogErrorIfNecessary(VErrorBase* error) = 0;
};

}  // namespace vemo
