/*
 * Converts between civil times, seconds since 1970 and the local zone's offsets through the C
 * library's broken-down tm. ToTm and FromTm stand at the edges of the civil-time conversions,
 * while StateAt reduces a moment to the pair of offset and daylight flag that LocalZoneOffsets and
 * NextLocalOffsetChange search over. The zone is state inside the C library, and localtime_r need
 * not notice a changed TZ by itself, so ReloadTimeZone must run after such a change. LocalZoneID
 * stands apart: it works out the zone's name afresh from the environment and the system's files.
 */
#include "platform/TimeZone.h"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace vemo::platform {

namespace {

constexpr std::int64_t kDay = 86400;

// tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2. The daylight
// flag stays 0, which LocalToUTC must override.
tm ToTm(const CivilTime& time)
{
    tm fields{};
    fields.tm_year = time.year - 1900;
    fields.tm_mon = time.month - 1;
    fields.tm_mday = time.day;
    fields.tm_hour = time.hour;
    fields.tm_min = time.minute;
    fields.tm_sec = time.second;
    return fields;
}

CivilTime FromTm(const tm& fields)
{
    CivilTime time;
    time.year = fields.tm_year + 1900;
    time.month = fields.tm_mon + 1;
    time.day = fields.tm_mday;
    time.hour = fields.tm_hour;
    time.minute = fields.tm_min;
    time.second = fields.tm_sec;
    return time;
}

// The local offset and daylight-saving state at a moment.
struct LocalState {
    long offset = 0;
    int daylight = 0;
    bool operator==(const LocalState&) const = default;
};

LocalState StateAt(std::int64_t seconds)
{
    const time_t moment = static_cast<time_t>(seconds);
    tm fields{};
    if (::localtime_r(&moment, &fields) == nullptr)
        return {};
    // A negative tm_isdst means unknown and counts as standard time here.
    return {fields.tm_gmtoff, fields.tm_isdst > 0 ? 1 : 0};
}

}  // namespace

void ReloadTimeZone()
{
    ::tzset();
}

std::string LocalZoneID()
{
    auto fromPath = [](std::string path) {
        const size_t at = path.find("zoneinfo/");
        // The 9 is the length of "zoneinfo/": "/usr/share/zoneinfo/Europe/Paris" gives
        // "Europe/Paris".
        return at == std::string::npos ? std::string() : path.substr(at + 9);
    };
    if (const char* tz = std::getenv("TZ"); tz != nullptr && tz[0] != '\0') {
        std::string id = tz[0] == ':' ? tz + 1 : tz;
        if (!id.empty() && id[0] == '/')
            return fromPath(id);
        return id;
    }
    char link[512];
    const ssize_t length = ::readlink("/etc/localtime", link, sizeof link - 1);
    // readlink writes no terminator, so the string takes its length from the result; -1, as for a
    // regular file, falls through to /etc/timezone.
    if (length > 0) {
        std::string id = fromPath(std::string(link, static_cast<size_t>(length)));
        if (!id.empty())
            return id;
    }
    std::ifstream file("/etc/timezone");
    std::string id;
    std::getline(file, id);
    return id;
}

bool LocalToUTC(CivilTime& time)
{
    tm fields = ToTm(time);
    fields.tm_isdst = -1;  // the zone's rules decide
    const time_t moment = ::mktime(&fields);
    tm utc{};
    if (::gmtime_r(&moment, &utc) == nullptr)
        return false;
    time = FromTm(utc);
    return true;
}

bool UTCToLocal(CivilTime& time)
{
    tm fields = ToTm(time);
    const time_t moment = ::timegm(&fields);
    tm local{};
    if (::localtime_r(&moment, &local) == nullptr)
        return false;
    time = FromTm(local);
    return true;
}

std::int64_t WallClockSeconds(int* millisecond)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (millisecond != nullptr)
        *millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return static_cast<std::int64_t>(now.tv_sec);
}

CivilTime UTCCivilTime(std::int64_t seconds)
{
    const time_t moment = static_cast<time_t>(seconds);
    tm fields{};
    ::gmtime_r(&moment, &fields);
    return FromTm(fields);
}

CivilTime LocalCivilTime(std::int64_t seconds)
{
    const time_t moment = static_cast<time_t>(seconds);
    tm fields{};
    ::localtime_r(&moment, &fields);
    return FromTm(fields);
}

ZoneOffsets LocalZoneOffsets(std::int64_t seconds)
{
    const LocalState now = StateAt(seconds);
    ZoneOffsets offsets;
    offsets.withDaylight = static_cast<std::int32_t>(now.offset);
    if (!now.daylight) {
        offsets.standard = offsets.withDaylight;
        return offsets;
    }
    // In daylight-saving time the standard offset is that of the nearest
    // moment of standard time under the same rules, whatever the size of the
    // daylight shift (half an hour at Lord Howe Island, for one).
    for (std::int64_t week = 1; week <= 54; ++week) {
        // Probing both ways finds the nearer standard time first, to the week. For noon on 1 July
        // 2024 in Paris, the probe 14 weeks back lands on 25 March and gives 3600, against 7200
        // with daylight saving.
        for (const std::int64_t moment : {seconds + week * 7 * kDay, seconds - week * 7 * kDay}) {
            const LocalState state = StateAt(moment);
            if (!state.daylight) {
                offsets.standard = static_cast<std::int32_t>(state.offset);
                return offsets;
            }
        }
    }
    // Daylight saving all year round: the zone's own standard offset.
    offsets.standard = static_cast<std::int32_t>(-::timezone);
    return offsets;
}

std::optional<std::int64_t> NextLocalOffsetChange(std::int64_t seconds)
{
    const LocalState start = StateAt(seconds);
    for (std::int64_t day = 1; day <= 400; ++day) {
        const std::int64_t probe = seconds + day * kDay;
        // The probes go day by day, so a change undone before the next probe is passed over.
        if (StateAt(probe) == start)
            continue;
        // The change lies in (probe - one day, probe]: narrow it to the second.
        std::int64_t before = probe - kDay, after = probe;
        // before keeps the starting state and after a different one, so they close in on the
        // switch; a day's 86400 seconds take at most 17 halvings.
        while (after - before > 1) {
            const std::int64_t middle = before + (after - before) / 2;
            if (StateAt(middle) == start)
                before = middle;
            else
                after = middle;
        }
        return after;
    }
    return std::nullopt;
}

}  // namespace vemo::platform
