// spectrum-render: feeds audio through a spectrum analyzer on two software
// windows, exactly as a host would, and writes pictures of what it shows.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/audio_stream.h"
#include "tools/demo_signal.h"
#include "tools/output_names.h"
#include "tools/render_options.h"
#include "tools/render_session.h"

namespace {

// These values are the exit statuses promised in the help text, so the two must change together.
constexpr int kBadInput = 1;
constexpr int kBadUsage = 2;
constexpr int kBadOutput = 3;

void Complain(const std::string& message) { std::fprintf(stderr, "spectrum-render: %s\n", message.c_str()); }

// One summary line on standard output; false when it cannot be written.
bool Say(const std::string& line) { return std::printf("%s\n", line.c_str()) >= 0; }

// Carries the exit status across all inputs, so that one failed input does not stop the rest. It
// keeps a reference to the options, which must outlive it.
class Run {
 public:
  explicit Run(const RenderOptions& options) : options_(options) {}

  // Renders one input under its name and reports it.
  void Render(AudioStream& stream, const std::string& label, const std::string& name) {
    RenderSummary summary;
    std::string error;
    const RenderFailure failure = RenderStream(stream, name, options_, &summary, &error);
    if (failure != RenderFailure::None) {
      Complain(label + ": " + error);
      Fail(failure == RenderFailure::Output ? kBadOutput : kBadInput);
      return;
    }
    // A warning comes with a finished rendering and leaves the exit status alone.
    if (!summary.warning.empty()) {
      Complain(label + ": warning: " + summary.warning + "; the audio that is there was rendered");
    }
    // Standard output is buffered, so success here does not prove the line was written; main
    // checks again at the end.
    if (!options_.quiet && !Say(SummaryLine(name, stream, options_, summary))) {
      Fail(kBadOutput);
    }
  }

  void Fail(int status) {
    // An output failure outranks an input failure: it is the run's own.
    status_ = status_ == kBadOutput ? kBadOutput : status;
  }

  int status() const { return status_; }

 private:
  const RenderOptions& options_;
  int status_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  RenderOptions options;
  std::string error;
  if (!ParseRenderOptions(argc, argv, &options, &error)) {
    Complain(error);
    return kBadUsage;
  }
  // Help wins if both were asked for. The flush makes a failed write show in the exit status.
  if (options.showHelp || options.showVersion) {
    std::fputs(options.showHelp ? RenderUsage().c_str() : "spectrum-render " SPECTRUM_ANALYZER_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : kBadOutput;
  }
  Run run(options);
  if (options.inputs.empty()) {
    for (DemoInput& demo : DemoInputs()) {
      const std::string name = demo.name;
      const auto stream = MemoryAudioStream(std::move(demo.bytes), demo.companded, kTelephoneRate, demo.description);
      run.Render(*stream, name, name);
    }
  }
  std::vector<std::string> stems;
  for (const std::string& path : options.inputs) {
    stems.push_back(StemOf(path));
  }
  // The names are made distinct over all inputs before the first is rendered, so two files with
  // the same stem do not overwrite each other's pictures. They stay in the order of the inputs,
  // which is why one index serves both lists.
  const std::vector<std::string> names = DistinctNames(stems);
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    const std::string& path = options.inputs[i];
    InputRequest request;
    request.path = path;
    request.format = options.format;
    request.rate = options.rate;
    request.keepRate = options.keepRate;
    // Each stream lives for one turn of the loop, so only one input is open at a time.
    const std::unique_ptr<AudioStream> stream = OpenAudioStream(request, &error);
    if (!stream) {
      Complain(path + ": " + error);
      run.Fail(kBadInput);
      continue;
    }
    run.Render(*stream, path, names[i]);
  }
  // The flush brings out errors in lines still buffered; ferror also remembers a write that failed
  // earlier, even if this flush succeeds.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    Complain(std::string("standard output: ") + std::strerror(errno));
    run.Fail(kBadOutput);
  }
  return run.status();
}
