/*
 * Names error codes as compile-time constants, each built by MakeVError from the OSRT signature
 * and a number, so code can push or compare them as plain VError values. Small positive numbers
 * serve the parameter readers, negative ones the classes, functions and shared containers. Being
 * inline, each constant is one entity across all sources that include the header.
 */
#pragma once
// Errors of the class model, the shared containers and the native functions,
// under the host runtime's signature "OSRT".

#include "toolbox/foundation/VErrorBase.h"

namespace vemo {

// Typed parameter readers of function contexts.
inline constexpr VError VE_JSON_PARAM_NOT_NUMBER = MakeVError(kSIGNATURE_OSRT, 7);
inline constexpr VError VE_JSON_PARAM_NOT_STRING = MakeVError(kSIGNATURE_OSRT, 8);
// Also the error of GetBlobParam when a required parameter is not a blob object.
inline constexpr VError VE_JSON_PARAM_NOT_OBJECT = MakeVError(kSIGNATURE_OSRT, 54);
inline constexpr VError VE_JSON_PARAM_NOT_BOOL = MakeVError(kSIGNATURE_OSRT, 55);
// The numbers have gaps (55, then 58), so they cannot be worked out by counting; a new constant
// needs a number not yet taken under this signature.
inline constexpr VError VE_JSON_TOO_MANY_PARAMS = MakeVError(kSIGNATURE_OSRT, 58);

// Classes, functions and shared containers.
inline constexpr VError VE_JSON_READ_ONLY_PROPERTY = MakeVError(kSIGNATURE_OSRT, -10702);
inline constexpr VError VE_JSON_READ_ONLY_OBJECT = MakeVError(kSIGNATURE_OSRT, -10705);
inline constexpr VError VE_JSON_NOT_A_FUNCTION = MakeVError(kSIGNATURE_OSRT, -10707);
// Objects and arrays have separate codes, so a check covering both kinds has to choose: -10719 for
// an object, -10720 for an array. The other-locker pair, -10724 and -10725, splits the same way.
inline constexpr VError VE_JSON_OBJECT_NOT_OWNED = MakeVError(kSIGNATURE_OSRT, -10719);
inline constexpr VError VE_JSON_ARRAY_NOT_OWNED = MakeVError(kSIGNATURE_OSRT, -10720);
inline constexpr VError VE_JSON_UNSHARED_INTO_SHARED = MakeVError(kSIGNATURE_OSRT, -10721);
inline constexpr VError VE_JSON_OBJECT_OF_OTHER_LOCKER = MakeVError(kSIGNATURE_OSRT, -10724);
inline constexpr VError VE_JSON_ARRAY_OF_OTHER_LOCKER = MakeVError(kSIGNATURE_OSRT, -10725);
inline constexpr VError VE_JSON_ROOT_ONLY_CONTAINERS = MakeVError(kSIGNATURE_OSRT, -10727);
inline constexpr VError VE_JSON_MEMBER_NOT_FOUND = MakeVError(kSIGNATURE_OSRT, -10729);
inline constexpr VError VE_JSON_SUPER_OUTSIDE_METHOD = MakeVError(kSIGNATURE_OSRT, -10736);
inline constexpr VError VE_JSON_NOT_A_CLASS = MakeVError(kSIGNATURE_OSRT, -10745);
inline constexpr VError VE_JSON_SUPER_CONSTRUCTOR = MakeVError(kSIGNATURE_OSRT, -10746);
inline constexpr VError VE_JSON_SUPERCLASS_NOT_A_CLASS = MakeVError(kSIGNATURE_OSRT, -10747);
inline constexpr VError VE_JSON_SUPER_CONSTRUCTOR_NOT_CALLED = MakeVError(kSIGNATURE_OSRT, -10748);
inline constexpr VError VE_JSON_NO_INSTANTIATOR = MakeVError(kSIGNATURE_OSRT, -10749);
inline constexpr VError VE_JSON_FINAL_FUNCTION = MakeVError(kSIGNATURE_OSRT, -10750);
inline constexpr VError VE_JSON_CONSTRUCTOR_NOT_RUN = MakeVError(kSIGNATURE_OSRT, -10751);
inline constexpr VError VE_JSON_LOCKER_IN_USE = MakeVError(kSIGNATURE_OSRT, -10753);
inline constexpr VError VE_JSON_NO_SHARED_INSTANCE = MakeVError(kSIGNATURE_OSRT, -10759);

}  // namespace vemo
