// spectrum-render's view of a capture as calls: --list prints each
// capture's calls (start, Call-ID, From, To, duration, state) with their
// RTP streams under them, then the streams of no call, numbered as
// --stream numbers them; --call and --call-id narrow what is rendered to
// one call's streams.
#pragma once

#include <string>
#include <vector>

#include "apps/render/render_options.h"
#include "media/sip/capture_calls.h"

// Text from the network, made safe for a terminal: control characters,
// C0 and DEL and the C1 ones in UTF-8 (U+0080 to U+009F), become '?'.
std::string Printable(std::string text);
// A capture time (seconds since 1970, UTC) to the millisecond: "2024-05-01
// 10:00:00.250 UTC" as a person reads it, or "2024-05-01T10:00:00.250Z"
// (ISO 8601) for a program.
enum class TimeForm { Person, Iso };
std::string CaptureTime(double seconds, TimeForm form = TimeForm::Person);

// The listing of one capture, `label` naming it.
std::string CallListText(const std::string& label, const CaptureCalls& calls);

// Prints the listing of every input: 0, 1 when an input is no capture or
// cannot be read, 3 when standard output cannot be written.
int ListCalls(const RenderOptions& options);
