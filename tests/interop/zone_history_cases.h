#pragma once
// Zones whose rules changed over the years, at their changes and between them: one table that the
// Linux and the Windows build are both tested with (zone_history_test.cpp), and that the Linux
// build checks against the C library's own reading of the same zones (local_time_zone_test.cpp).

namespace varnok::interop {

struct ZoneHistoryCase {
    const char* zone;
    const char* local;  // the stored time
    const char* utc;    // the moment it stands for
};

inline constexpr ZoneHistoryCase kZoneHistoryCases[] = {
    // Moscow kept summer time (UTC+4, winter UTC+3) until 2011-03-27, when the clocks went from
    // 02:00 to 03:00 and stayed there, four hours ahead all year; on 2014-10-26 they went back
    // from 02:00 to 01:00, three hours ahead all year since.
    {"Europe/Moscow", "2008-01-15T12:00", "2008-01-15T09:00"},
    {"Europe/Moscow", "2008-07-15T12:00", "2008-07-15T08:00"},
    {"Europe/Moscow", "2011-03-27T01:59:59", "2011-03-26T22:59:59"},
    {"Europe/Moscow", "2011-03-27T02:30", "2011-03-26T23:30"},  // skipped: shown as 03:30
    {"Europe/Moscow", "2011-03-27T03:00", "2011-03-26T23:00"},
    {"Europe/Moscow", "2012-01-15T12:00", "2012-01-15T08:00"},
    {"Europe/Moscow", "2014-10-26T00:59:59", "2014-10-25T20:59:59"},
    {"Europe/Moscow", "2014-10-26T01:30", "2014-10-25T21:30"},  // twice: the earlier
    {"Europe/Moscow", "2014-10-26T02:00", "2014-10-25T23:00"},
    {"Europe/Moscow", "2015-07-15T12:00", "2015-07-15T09:00"},
    // São Paulo, in the southern hemisphere, kept summer time (UTC-2) from October to February
    // until 2019: in 2008 it ended at midnight on February 17 (back to 23:00 on the 16th) and
    // began at midnight on October 19 (forward to 01:00).
    {"America/Sao_Paulo", "2008-01-15T12:00", "2008-01-15T14:00"},
    {"America/Sao_Paulo", "2008-07-15T12:00", "2008-07-15T15:00"},
    {"America/Sao_Paulo", "2008-02-16T23:30", "2008-02-17T01:30"},  // twice: the earlier
    {"America/Sao_Paulo", "2008-10-19T00:30", "2008-10-19T03:30"},  // skipped: shown as 01:30
    {"America/Sao_Paulo", "2020-01-15T12:00", "2020-01-15T15:00"},
    // Sydney's summer time (UTC+11) ended on the last Sunday of March until 2007 and on the first
    // of April since, at 03:00 back to 02:00; it begins at 02:00 forward to 03:00.
    {"Australia/Sydney", "2007-03-28T12:00", "2007-03-28T02:00"},
    {"Australia/Sydney", "2008-01-15T12:00", "2008-01-15T01:00"},
    {"Australia/Sydney", "2008-07-15T12:00", "2008-07-15T02:00"},
    {"Australia/Sydney", "2008-04-06T02:30", "2008-04-05T15:30"},  // twice: the earlier
    {"Australia/Sydney", "2008-10-05T02:30", "2008-10-04T16:30"},  // skipped: shown as 03:30
};

}  // namespace varnok::interop
