// Where a run's records go, each in input order as the run hands them on:
// the summary lines, JSON Lines, and the HTML index of the output folder.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "apps/spectrum-render/records/render_record.h"

class RecordEmitter {
 public:
  virtual ~RecordEmitter() = default;
  // False when the record could not be written; error() says why.
  virtual bool Emit(const RenderRecord& record) = 0;
  // After the last record.
  virtual bool Finish() { return true; }
  const std::string& error() const { return error_; }

 protected:
  bool Fail(const std::string& error) {
    error_ = error;
    return false;
  }

 private:
  std::string error_;
};

// The summary line of each rendered item, one a line.
class SummaryEmitter : public RecordEmitter {
 public:
  SummaryEmitter(std::FILE* out, std::string name) : out_(out), name_(std::move(name)) {}
  bool Emit(const RenderRecord& record) override;
  bool Finish() override;

 private:
  std::FILE* out_;
  std::string name_;  // for messages: "standard output"
};

// Every item's record as one line of JSON, flushed line by line so that a
// run cut short keeps the lines of the items it finished.
class JsonLinesEmitter : public RecordEmitter {
 public:
  // "-" is standard output; a file is made anew.
  explicit JsonLinesEmitter(std::string path) : path_(std::move(path)) {}
  ~JsonLinesEmitter() override;
  JsonLinesEmitter(const JsonLinesEmitter&) = delete;
  JsonLinesEmitter& operator=(const JsonLinesEmitter&) = delete;
  bool Open();
  bool Emit(const RenderRecord& record) override;
  bool Finish() override;

 private:
  std::string path_;
  std::FILE* out_ = nullptr;
};

// index.html in the output folder at the run's end, of every record kept
// there (this run's and earlier runs') and this run's items that failed.
class IndexEmitter : public RecordEmitter {
 public:
  explicit IndexEmitter(std::string folder) : folder_(std::move(folder)) {}
  bool Emit(const RenderRecord& record) override;
  bool Finish() override;

 private:
  std::string folder_;
  std::vector<RenderRecord> failed_;
};
