// What --skip-existing leaves: an item whose pictures and record are all
// there from an earlier run, none older than its input, and whose record
// is of the same item under the same name.
#pragma once

#include <optional>

#include "apps/spectrum-render/render_item.h"
#include "apps/spectrum-render/render_options.h"

// The record kept for the item, read back; none when it is to be rendered.
std::optional<RenderRecord> KeptRecord(const RenderItem& item, const RenderOptions& options);
