#pragma once
// The local time zone (TZ, else /etc/localtime, through the C library's
// tzdata reader) and broken-down times.

#include <cstdint>
#include <optional>
#include <string>

namespace vemo::platform {

// A civil date and time of day; month 1 to 12.
struct CivilTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Reads the local zone again (after TZ or the system's zone changed).
void ReloadTimeZone();

// The local zone's identifier in the time-zone database ("Europe/Paris"):
// TZ without a leading ':' (a path is cut after "zoneinfo/"), else the zone
// /etc/localtime links to, else /etc/timezone; a TZ rule such as
// "CET-1CEST" is returned as it stands. Empty when none can be told.
std::string LocalZoneID();

// Converts in place between the local zone and UTC; false when the time
// cannot be represented.
bool LocalToUTC(CivilTime& time);
bool UTCToLocal(CivilTime& time);

// Seconds of the wall clock since 1970 (UTC), with the fraction of the second
// in milliseconds.
std::int64_t WallClockSeconds(int* millisecond = nullptr);
// The wall-clock time `seconds` as civil time in UTC or in the local zone.
CivilTime UTCCivilTime(std::int64_t seconds);
CivilTime LocalCivilTime(std::int64_t seconds);

// Offsets of the local zone from UTC at a moment, in seconds east: the
// standard (raw) offset of the zone's rules in force then, and the offset in
// effect then, daylight saving included.
struct ZoneOffsets {
    std::int32_t standard = 0;
    std::int32_t withDaylight = 0;
};
ZoneOffsets LocalZoneOffsets(std::int64_t seconds);

// The first moment after `seconds` at which the local offset or the daylight
// saving state changes, looked for up to about thirteen months ahead; none
// when there is no change in that span.
std::optional<std::int64_t> NextLocalOffsetChange(std::int64_t seconds);

}  // namespace vemo::platform
