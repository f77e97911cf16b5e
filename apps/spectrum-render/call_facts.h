// What a call's report says of it beside its audio: the parties, the
// Call-ID, when it began, how long it lasted and how it went, each leg's
// codec, and its SIP messages marked on the item's axis.
#pragma once

#include "apps/spectrum-render/render_options.h"
#include "apps/spectrum-render/render_session.h"
#include "media/call/call.h"

// The facts of the call as the stretch the options ask for shows them.
ItemFacts CallFacts(const Call& call, const RenderOptions& options);
