/*
 * Expands folders into the recognised files under them and passes other paths through unchanged.
 * Each folder is listed and sorted before its entries are visited, so the order does not depend on
 * the file system.
 */
#include "apps/spectrum-render/input_walk.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "media/audio/raw_format.h"
#include "media/audio/sample_reader.h"
#include "media/capture/capture_file.h"

namespace {

namespace fs = std::filesystem;

// A folder as the file system knows it, whatever path reached it.
using FolderId = std::pair<dev_t, ino_t>;

// Serves one starting path: visited_ is not shared between paths, so a folder given twice is
// walked twice.
class Walk {
 public:
  explicit Walk(std::vector<WalkComplaint>* complaints) : complaints_(complaints) {}

  void Folder(const std::string& path, std::vector<std::string>* found) {
    struct stat status = {};
    // stat follows links, so a link back to a folder already walked has the same device and inode,
    // and the recursion ends here.
    if (stat(path.c_str(), &status) != 0 || !visited_.insert({status.st_dev, status.st_ino}).second) {
      return;
    }
    std::error_code code;
    std::vector<std::string> names;
    for (fs::directory_iterator it(path, code), end; !code && it != end; it.increment(code)) {
      const std::string name = it->path().filename().string();
      if (name.empty() || name[0] != '.') {
        names.push_back(name);
      }
    }
    // When listing breaks off, none of the names gathered so far are used.
    if (code) {
      complaints_->push_back({path, code.message()});
      return;
    }
    std::sort(names.begin(), names.end());
    const std::string prefix = path.back() == '/' ? path : path + "/";
    for (const std::string& name : names) {
      const std::string entry = prefix + name;
      if (fs::is_directory(entry, code)) {
        Folder(entry, found);
      } else if (fs::is_regular_file(entry, code) && IsRecognisedInput(entry)) {
        found->push_back(entry);
      }
    }
  }

 private:
  std::vector<WalkComplaint>* complaints_;
  std::set<FolderId> visited_;
};

}  // namespace

bool IsRecognisedInput(const std::string& path) {
  return RawFormatOfPath(path) != RawFormat::None || IsCaptureFile(path) || IsSoundFile(path);
}

std::vector<std::string> WalkInputs(const std::vector<std::string>& paths, std::vector<WalkComplaint>* complaints) {
  std::vector<std::string> inputs;
  for (const std::string& path : paths) {
    std::error_code code;
    if (path == "-" || !fs::is_directory(path, code)) {
      // A path that does not exist is also passed on, since is_directory is false for it.
      inputs.push_back(path);
      continue;
    }
    std::vector<std::string> found;
    const std::size_t before = complaints->size();
    Walk(complaints).Folder(path, &found);
    // A complaint made during the walk already explains an empty result, so no second one is
    // added.
    if (found.empty() && complaints->size() == before) {
      complaints->push_back({path, "holds no recording or capture"});
    }
    inputs.insert(inputs.end(), found.begin(), found.end());
  }
  return inputs;
}
