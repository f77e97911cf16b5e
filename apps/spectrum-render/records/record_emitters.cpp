/*
 * Writes records to three places behind one interface. The summary and JSON Lines emitters write
 * as each record comes, while the index emitter only gathers and does its work in Finish. Failures
 * go through Fail, which keeps the message and returns false. JsonLinesEmitter needs a successful
 * Open before the first Emit.
 */
#include "apps/spectrum-render/records/record_emitters.h"

#include <cerrno>
#include <cstring>

#include "apps/spectrum-render/records/html_index.h"
#include "apps/spectrum-render/records/record_json.h"

namespace {

// Reads errno, so it must run before another call can change it.
std::string Reason(const std::string& where) { return where + ": " + std::strerror(errno); }

}  // namespace

bool SummaryEmitter::Emit(const RenderRecord& record) {
  if (record.result != RecordResult::Rendered) {
    return true;
  }
  return std::fprintf(out_, "%s\n", record.summary.c_str()) >= 0 || Fail(Reason(name_));
}

bool SummaryEmitter::Finish() {
  return (std::fflush(out_) == 0 && std::ferror(out_) == 0) || Fail(Reason(name_));
}

JsonLinesEmitter::~JsonLinesEmitter() {
  if (out_ != nullptr && out_ != stdout) {
    std::fclose(out_);
  }
}

bool JsonLinesEmitter::Open() {
  out_ = path_ == "-" ? stdout : std::fopen(path_.c_str(), "w");
  return out_ != nullptr || Fail(Reason(path_));
}

bool JsonLinesEmitter::Emit(const RenderRecord& record) {
  // Bytes that are not UTF-8 are replaced, as dump would otherwise throw.
  const std::string line = RecordToJson(record).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  const bool written = std::fwrite(line.data(), 1, line.size(), out_) == line.size() && std::fflush(out_) == 0;
  return written || Fail(Reason(path_ == "-" ? "standard output" : path_));
}

bool JsonLinesEmitter::Finish() {
  if (out_ == nullptr) {
    return false;
  }
  const bool flushed = std::fflush(out_) == 0 && std::ferror(out_) == 0;
  if (out_ == stdout) {
    return flushed || Fail(Reason("standard output"));
  }
  std::FILE* file = out_;
  // Cleared before closing, so that the destructor does not close the file again.
  out_ = nullptr;
  return (std::fclose(file) == 0 && flushed) || Fail(Reason(path_));
}

bool IndexEmitter::Emit(const RenderRecord& record) {
  // Rendered items are left out because WriteHtmlIndex reads them from the folder; skipped ones
  // are gathered with the failed.
  if (record.result != RecordResult::Rendered) {
    failed_.push_back(record);
  }
  return true;
}

bool IndexEmitter::Finish() {
  std::string error;
  return WriteHtmlIndex(folder_, failed_, &error) || Fail(error);
}
