// What a capture tells, as a person or a program reads it: text from the
// network made safe for a terminal, times within an item, and the dates
// of a capture's packets.
#pragma once

#include <string>

// Text from the network, made safe for a terminal: control characters,
// C0 and DEL and the C1 ones in UTF-8 (U+0080 to U+009F), become '?'.
std::string Printable(std::string text);

// Seconds as "m:ss.s", or "h:mm:ss.s" from an hour.
std::string ClockTime(double seconds);

// A capture time (seconds since 1970, UTC) to the millisecond: "2024-05-01
// 10:00:00.250 UTC" as a person reads it, or "2024-05-01T10:00:00.250Z"
// (ISO 8601) for a program.
enum class TimeForm { Person, Iso };
std::string CaptureTime(double seconds, TimeForm form = TimeForm::Person);
