#pragma once
// Installs an error context on the calling task's stack for the length of a
// scope, and pops it at the end.
//
//   keep, silent: collect quietly; the errors are logged when they leave
//   not keep, silent: ignore whatever fails
//   keep, not silent: collect and report as usual
//   neither: report, then drop

#include <initializer_list>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VErrorContext;
class VErrorTaskContext;

class StErrorContextInstaller {
public:
    explicit StErrorContextInstaller(bool keep = true, bool silent = false) { _Init(keep, silent); }
    // Keeps errors, not silent, and filters the codes: the first always, the
    // others up to the first 0.
    template <class... Codes>
    StErrorContextInstaller(VError code, VError code2, Codes... more)
    {
        _InitWithCodes({code, code2, static_cast<VError>(more)...});
    }
    ~StErrorContextInstaller();
    StErrorContextInstaller(const StErrorContextInstaller&) = delete;
    StErrorContextInstaller& operator=(const StErrorContextInstaller&) = delete;

    // The installed context (borrowed); null when none could be made.
    VErrorContext* GetContext() const { return fContext; }
    // Its newest error code, 0 without one.
    VError GetLastError() const;
    // The silent argument it was made with (false with codes).
    bool IsSilent() const { return fSilent; }

private:
    void _Init(bool keep, bool silent);
    void _InitWithCodes(std::initializer_list<VError> codes);

    VErrorTaskContext* fTaskContext = nullptr;  // not owned
    VErrorContext* fContext = nullptr;          // one reference
    bool fSilent = false;
};

}  // namespace vemo
