#include "platform/NumericLocale.h"

namespace vemo::platform {

locale_t CNumericLocale()
{
    static const locale_t sLocale = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return sLocale;
}

}  // namespace vemo::platform
