// spectrum-render's view of a capture as calls: --list prints each
// capture's calls (start, Call-ID, From, To, duration, state) with their
// RTP streams under them, then the streams of no call, numbered as
// --stream numbers them; --call and --call-id narrow what is rendered to
// one call's streams.
#pragma once

#include <string>
#include <vector>

#include "apps/spectrum-render/render_options.h"
#include "media/call/capture_calls.h"
#include "media/capture/display_text.h"

// The listing of one capture, `label` naming it.
std::string CallListText(const std::string& label, const CaptureCalls& calls);

// Prints the listing of every input: 0, 1 when an input is no capture or
// cannot be read, 3 when standard output cannot be written.
int ListCalls(const RenderOptions& options);
