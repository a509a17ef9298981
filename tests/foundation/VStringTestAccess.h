#pragma once
// White-box access to VString for its tests: the state of its buffer, the
// count of its block, the growth primitive and a switch that makes block
// allocations fail.

#include <string>

#include "toolbox/foundation/VString.h"

namespace vemo {

struct VStringTestAccess {
    enum class State {
        kInline,    // the string's own inline buffer
        kOwned,     // a counted block held only by this string
        kShared,    // a counted block with other holders
        kBorrowed,  // a counted block held without a reference
        kOutside,   // a caller's buffer (or a block the string never frees)
        kConstant,  // a constant literal
    };

    static State GetState(const VString& s)
    {
        if (s._IsInline())
            return State::kInline;
        if ((s.fFlags & VString::kFlagReadOnly) != 0)
            return State::kConstant;
        if ((s.fFlags & VString::kFlagUncounted) != 0)
            return State::kOutside;
        if ((s.fFlags & VString::kFlagNotOwned) != 0)
            return State::kBorrowed;
        return RefCount(s) >= 2 ? State::kShared : State::kOwned;
    }

    // The count of the string's counted block; 0 when it has none.
    static int32 RefCount(const VString& s)
    {
        if (s._IsInline() || (s.fFlags & VString::kFlagUncounted) != 0)
            return 0;
        return VString::_BlockRefCount(s.fString, s.fMaxLength);
    }
    static int32 RefCount(const VInlineString& record)
    {
        return record.fString == nullptr ? 0 : VString::_BlockRefCount(record.fString, record.fMaxLength);
    }

    static bool ReallocBuffer(VString& s, int32 n, bool keep) { return s._ReallocBuffer(n, keep); }

    // While alive, every block allocation after the first `allowed` fails.
    class FailAllocations {
    public:
        explicit FailAllocations(int allowed = 0)
        {
            sAllowed = allowed;
            VString::sFailBlockAllocation = [] { return sAllowed-- <= 0; };
        }
        ~FailAllocations() { VString::sFailBlockAllocation = nullptr; }
        FailAllocations(const FailAllocations&) = delete;
        FailAllocations& operator=(const FailAllocations&) = delete;

    private:
        static inline int sAllowed = 0;
    };
};

inline const char* StateName(VStringTestAccess::State state)
{
    switch (state) {
        case VStringTestAccess::State::kInline: return "inline";
        case VStringTestAccess::State::kOwned: return "owned";
        case VStringTestAccess::State::kShared: return "shared";
        case VStringTestAccess::State::kBorrowed: return "borrowed";
        case VStringTestAccess::State::kOutside: return "outside";
        case VStringTestAccess::State::kConstant: return "constant";
    }
    return "?";
}

// The text as UTF-8, for comparisons and failure messages.
inline std::string U8(const VString& s)
{
    return to_string(s);
}

}  // namespace vemo
