// spectrum-render: feeds audio through a spectrum analyzer on two software
// windows, exactly as a host would, and writes pictures of the windows.
#include <cstdio>
#include <string>

#include "tools/audio_input.h"
#include "tools/demo_signal.h"
#include "tools/render_options.h"
#include "tools/render_session.h"

namespace {

constexpr int kBadInput = 1;
constexpr int kBadUsage = 2;

void Complain(const std::string& message) { std::fprintf(stderr, "spectrum-render: %s\n", message.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  RenderOptions options;
  std::string error;
  if (!ParseRenderOptions(argc, argv, &options, &error)) {
    Complain(error);
    return kBadUsage;
  }
  if (options.showHelp) {
    std::fputs(RenderUsage().c_str(), stdout);
    return 0;
  }
  std::vector<AudioInput> inputs;
  int status = 0;
  if (options.inputs.empty()) {
    inputs = DemoInputs();
  }
  for (const std::string& path : options.inputs) {
    AudioInput input;
    if (!ReadAudioFile(path, options.ulaw || HasCompandedExtension(path), &input, &error)) {
      Complain(path + ": " + error);
      status = kBadInput;
      continue;
    }
    inputs.push_back(std::move(input));
  }
  for (const AudioInput& input : inputs) {
    RenderSummary summary;
    if (!RenderInput(input, options, &summary, &error)) {
      Complain(input.name + ": " + error);
      status = kBadInput;
      continue;
    }
    std::printf("%s\n", SummaryLine(input, summary).c_str());
  }
  return status;
}
