#pragma once
// The result of every value comparison, and the options of one comparison.

#include "toolbox/foundation/VObject.h"

namespace vemo {

class VIntlMgr;

// -1 when the first operand orders before the second, 0 when they are equal,
// 1 when it orders after, -1000 when the two cannot be compared.
using CompareResult = int32;
inline constexpr CompareResult CR_SMALLER = -1;
inline constexpr CompareResult CR_EQUAL = 0;
inline constexpr CompareResult CR_BIGGER = 1;
inline constexpr CompareResult CR_UNRELEVANT = -1000;

// The result for a three-way difference: its sign.
inline constexpr CompareResult CompareSign(int64 difference)
{
    return difference < 0 ? CR_SMALLER : difference > 0 ? CR_BIGGER : CR_EQUAL;
}

// Passed by const reference and never stored.
class VCompareOptions : public VObject {
public:
    // Holds the calling task's intl manager, no flag set and 1e-6 as epsilon.
    VCompareOptions();

    // The manager whose collator compares text; borrowed, never null once
    // the process has an intl manager.
    VIntlMgr* GetIntlMgr() const { return fIntlMgr; }
    void SetIntlMgr(VIntlMgr* manager) { fIntlMgr = manager; }

    // Wildcard (LIKE) matching of text.
    bool IsLike() const { return fLike != 0; }
    void SetLike(bool like) { fLike = like ? 1 : 0; }

    // Distinguish case and diacritics in text, compare reals exactly.
    bool IsDiacritical() const { return fDiacritical != 0; }
    void SetDiacritical(bool diacritical) { fDiacritical = diacritical ? 1 : 0; }

    // Compare only as many code units as the shorter text has.
    bool IsBeginsWith() const { return fBeginsWith != 0; }
    void SetBeginsWith(bool beginsWith) { fBeginsWith = beginsWith ? 1 : 0; }

    // Two reals closer than this compare equal.
    double GetEpsilon() const { return fEpsilon; }
    void SetEpsilon(double epsilon) { fEpsilon = epsilon; }

private:
    VIntlMgr* fIntlMgr;
    [[maybe_unused]] void* fReserved = nullptr;  // kept zero; no operation reads it
    uint8 fLike = 0;
    uint8 fDiacritical = 0;
    uint8 fBeginsWith = 0;
    double fEpsilon = 1e-6;
};

}  // namespace vemo
