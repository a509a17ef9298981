#pragma once
// Error codes and the error object that failing code pushes onto the calling
// task's error context.
//
// A VError holds a four-character component signature in its high 32 bits
// and a signed error number in its low 32 bits. This is the part the
// foundation needs so far: the codes, a reference-counted error that carries
// its code and up to three texts, and _ThrowError.

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

class VString;

inline constexpr uint32 kSIGNATURE_VEMO = static_cast<uint32>(MakeOsType("vemo"));
inline constexpr uint32 kSIGNATURE_POSIX = static_cast<uint32>(MakeOsType("POSX"));

constexpr VError MakeVError(uint32 signature, int32 number) noexcept
{
    return (static_cast<VError>(signature) << 32) | static_cast<uint32>(number);
}
constexpr uint32 ErrorSignature(VError error) noexcept { return static_cast<uint32>(error >> 32); }
constexpr int32 ErrorNumber(VError error) noexcept { return static_cast<int32>(static_cast<uint32>(error)); }

// Toolbox error numbers used so far.
inline constexpr VError VE_UNKNOWN_ERROR = MakeVError(kSIGNATURE_VEMO, 1);
inline constexpr VError VE_UNIMPLEMENTED = MakeVError(kSIGNATURE_VEMO, 2);
inline constexpr VError VE_INVALID_PARAMETER = MakeVError(kSIGNATURE_VEMO, 3);
inline constexpr VError VE_MEMORY_FULL = MakeVError(kSIGNATURE_VEMO, 100);
inline constexpr VError VE_STRING_ALLOC_FAILED = MakeVError(kSIGNATURE_VEMO, 107);
inline constexpr VError VE_STREAM_EOF = MakeVError(kSIGNATURE_VEMO, 200);
inline constexpr VError VE_STREAM_NOT_OPENED = MakeVError(kSIGNATURE_VEMO, 201);
inline constexpr VError VE_STREAM_ALREADY_OPENED = MakeVError(kSIGNATURE_VEMO, 202);
inline constexpr VError VE_STREAM_CANNOT_READ = MakeVError(kSIGNATURE_VEMO, 203);
inline constexpr VError VE_STREAM_CANNOT_WRITE = MakeVError(kSIGNATURE_VEMO, 204);
inline constexpr VError VE_STREAM_USER_ABORTED = MakeVError(kSIGNATURE_VEMO, 206);
inline constexpr VError VE_STREAM_BAD_SIGNATURE = MakeVError(kSIGNATURE_VEMO, 207);
inline constexpr VError VE_STREAM_CANNOT_UNGET = MakeVError(kSIGNATURE_VEMO, 211);
inline constexpr VError VE_CONVERSION_FAILED = MakeVError(kSIGNATURE_VEMO, 300);
inline constexpr VError VE_INTL_MGR_FAILED = MakeVError(kSIGNATURE_VEMO, 305);

class VErrorBase : public VObject, public IRefCountable {
public:
    explicit VErrorBase(VError error);
    ~VErrorBase() override;

    VErrorBase(const VErrorBase&) = delete;
    VErrorBase& operator=(const VErrorBase&) = delete;

    VError GetError() const { return fError; }
    // The optional texts p1, p2, p3 given to _ThrowError (index 1 to 3); null
    // when absent.
    const VString* GetParameter(int32 index) const;
    void SetParameter(int32 index, const VString& text);

private:
    VError fError;
    VString* fParameters[3] = {nullptr, nullptr, nullptr};
};

// Creates an error with the code and the texts that are given and pushes it
// onto the calling task's error context (VTask::PushError). The failing
// operation returns the code itself.
void _ThrowError(VError error, const VString* p1 = nullptr, const VString* p2 = nullptr,
                 const VString* p3 = nullptr);

}  // namespace vemo
