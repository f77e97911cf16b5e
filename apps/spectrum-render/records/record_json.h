// A render record as JSON, one object: the form of NAME.json beside an
// item's pictures and of each line of --json (docs/spectrum-render.md
// lists its fields). Levels of silence (-infinity dBFS), a silent item's
// dominant frequency and every other figure an item lacks are null.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "apps/spectrum-render/records/render_record.h"

// "rendered", "failed" or "skipped": the record's result in JSON and in
// the index.
const char* ResultName(RecordResult result);

nlohmann::ordered_json RecordToJson(const RenderRecord& record);

// The record a JSON object holds; false with the reason when it is not
// one of this schema's.
bool RecordFromJson(const nlohmann::ordered_json& json, RenderRecord* record, std::string* error);

// The same of a file; false when it is missing, unreadable or not a record.
bool ReadRecordFile(const std::string& path, RenderRecord* record, std::string* error);
