#include "apps/common/common_options.h"

#include <cerrno>
#include <cstdlib>

namespace {

// A window size WIDTHxHEIGHT, each from 3 (one pixel inside the ring) to 4096.
bool ParseSize(const std::string& option, const std::string& text, int* width, int* height,
               std::string* error) {
  const std::size_t x = text.find('x');
  long w = 0;
  long h = 0;
  std::string ignored;
  if (x == std::string::npos || !ParseInteger(option, text.substr(0, x), 3, 4096, &w, &ignored) ||
      !ParseInteger(option, text.substr(x + 1), 3, 4096, &h, &ignored)) {
    *error = option + " must be WIDTHxHEIGHT, each from 3 to 4096, not '" + text + "'";
    return false;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// A flag setting from one of two words.
bool ParseChoice(const std::string& option, const std::string& text, const std::string& yes,
                 const std::string& no, std::int32_t* value, std::string* error) {
  if (text == yes || text == no) {
    *value = text == yes ? 1 : 0;
    return true;
  }
  *error = option + " must be '" + yes + "' or '" + no + "', not '" + text + "'";
  return false;
}

// Whether every input is fed as companded bytes: raw mu-law, by option or
// by extension, at the telephone rate or kept at its own.
bool AllFedCompanded(const CommonOptions& options) {
  if (options.inputs.empty()) {
    return false;  // the demonstration comes in both forms
  }
  const bool atItsRate = options.rate == 8000 || options.keepRate;
  for (const std::string& path : options.inputs) {
    const RawFormat format = options.format != RawFormat::None ? options.format : RawFormatOfPath(path);
    if (format != RawFormat::Ulaw || !atItsRate) {
      return false;
    }
  }
  return true;
}

}  // namespace

void AddCommonOptions(OptionTable& table, CommonOptions* options, std::string* error) {
  const auto integer = [error](const char* name, long low, long high, auto store) {
    return [=](const std::string& v) {
      long value = 0;
      return ParseInteger(name, v, low, high, &value, error) && (store(value), true);
    };
  };
  table.valued["--format"] = [options, error](const std::string& v) {
    options->format = RawFormatNamed(v);
    if (options->format == RawFormat::None) {
      *error = "--format must be 's16le', 'ulaw' or 'alaw', not '" + v + "'";
      return false;
    }
    return true;
  };
  table.valued["--rate"] = integer("--rate", 1000, 384000, [options](long v) { options->rate = static_cast<int>(v); });
  table.valued["--block"] =
      integer("--block", 1, 1 << 20, [options](long v) { options->blockBytes = static_cast<int>(v); });
  table.valued["--frame-length"] = integer("--frame-length", 1, SPECTRUM_ANALYZER_MAX_FRAME_LENGTH, [options](long v) {
    options->analyzer.frameLength = static_cast<std::int32_t>(v);
  });
  table.valued["--bands"] = integer("--bands", 1, SPECTRUM_ANALYZER_MAX_FRAME_LENGTH, [options](long v) {
    options->analyzer.bandCount = static_cast<std::int32_t>(v);
  });
  table.valued["--level-floor"] =
      integer("--level-floor", SPECTRUM_ANALYZER_MIN_LEVEL_FLOOR, SPECTRUM_ANALYZER_MAX_LEVEL_FLOOR,
              [options](long v) { options->analyzer.levelFloor = static_cast<std::int32_t>(v); });
  table.valued["--spectrum-scale"] = [options, error](const std::string& v) {
    return ParseChoice("--spectrum-scale", v, "log", "linear", &options->analyzer.spectrumLogScale, error);
  };
  table.valued["--level-scale"] = [options, error](const std::string& v) {
    return ParseChoice("--level-scale", v, "log", "linear", &options->analyzer.levelLogScale, error);
  };
  table.valued["--trace"] = [options, error](const std::string& v) {
    return ParseChoice("--trace", v, "peak", "rms", &options->analyzer.levelShowsPeak, error);
  };
  table.valued["--spectrum-size"] = [options, error](const std::string& v) {
    return ParseSize("--spectrum-size", v, &options->spectrumWidth, &options->spectrumHeight, error);
  };
  table.valued["--level-size"] = [options, error](const std::string& v) {
    return ParseSize("--level-size", v, &options->levelWidth, &options->levelHeight, error);
  };
  table.valued["--ssrc"] = [options, error](const std::string& v) {
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(v.c_str(), &end, 16);
    const bool hex = v.find_first_not_of("0123456789abcdefABCDEFx") == std::string::npos;
    if (v.empty() || *end != '\0' || errno == ERANGE || parsed > 0xFFFFFFFFull || !hex) {
      *error = "--ssrc must be a hexadecimal SSRC such as 1a2b3c4d, not '" + v + "'";
      return false;
    }
    options->ssrcGiven = true;
    options->ssrc = static_cast<std::uint32_t>(parsed);
    return true;
  };
  table.flags["--ulaw"] = [options] { options->format = RawFormat::Ulaw; };
  table.flags["--keep-rate"] = [options] { options->keepRate = true; };
  table.flags["--spectrogram"] = [options] { options->analyzer.spectrogram = 1; };
  table.flags["--bar-graph"] = [options] { options->analyzer.spectrogram = 0; };
  table.flags["--log-rows"] = [options] { options->analyzer.logFrequencyRows = 1; };
  table.flags["--version"] = [options] { options->showVersion = true; };
  table.flags["--help"] = [options] { options->showHelp = true; };
  table.flags["-h"] = [options] { options->showHelp = true; };
}

bool CheckCommonOptions(const CommonOptions& options, std::string* error) {
  // A 16-bit sample is two bytes: an odd block would split one. Only raw
  // mu-law kept at its rate is fed in companded bytes.
  if (options.blockBytes % 2 != 0 && !AllFedCompanded(options)) {
    *error = "--block must be even for 16-bit input, not '" + std::to_string(options.blockBytes) + "'";
    return false;
  }
  // The band count's limits depend on the frame length and the rows.
  const SpectrumAnalyzerSettings& analyzer = options.analyzer;
  const std::int32_t bandLimit = GetSpectrumAnalyzerBandCountLimit(analyzer.frameLength, analyzer.logFrequencyRows);
  if (analyzer.bandCount > bandLimit) {
    *error = "--bands must be an integer from 1 to " + std::to_string(bandLimit) + " with a frame length of " +
             std::to_string(analyzer.frameLength) + (analyzer.logFrequencyRows != 0 ? " and --log-rows" : "") +
             ", not '" + std::to_string(analyzer.bandCount) + "'";
    return false;
  }
  return true;
}

std::string CommonInputUsage(const CommonOptions& options) {
  return "  FILE                 any file libsndfile reads (WAV, AU, FLAC, AIFF, ...),\n"
         "                       mixed to mono; .raw/.sln/.s16 as 16-bit little-endian,\n"
         "                       .ul/.ulaw as mu-law, .al/.alaw as A-law, at 8000 Hz;\n"
         "                       a pcap or pcapng capture: each G.711 RTP stream in it\n"
         "  --format F           read every FILE as raw s16le, ulaw or alaw\n"
         "  --ulaw               the same as --format ulaw\n"
         "  --rate N             rate of raw input (1000 to 384000; default " + std::to_string(options.rate) + ")\n"
         "  --keep-rate          analyse at the input's own rate (default: resample to\n"
         "                       8000 Hz, the rate the analyzer is made for)\n"
         "  --block BYTES        bytes per block (1 to 1048576, even for 16-bit input;\n"
         "                       default: 160 samples)\n"
         "  --ssrc X             of RTP, only the stream of this SSRC (hexadecimal)\n";
}

std::string CommonAnalyzerUsage(const CommonOptions& options) {
  const SpectrumAnalyzerSettings& defaults = options.analyzer;
  const auto size = [](int width, int height) { return std::to_string(width) + "x" + std::to_string(height); };
  const auto text = [](long value) { return std::to_string(value); };
  const auto scale = [](std::int32_t logScale) { return std::string(logScale != 0 ? "log" : "linear"); };
  return "  --frame-length N     samples per frame (1 to " + text(SPECTRUM_ANALYZER_MAX_FRAME_LENGTH) + "; default " +
         text(defaults.frameLength) + ")\n"
         "  --bands N            bands shown (1 to the FFT size, at most " + text(SPECTRUM_ANALYZER_MAX_LOG_ROW_BANDS) +
         " with\n"
         "                       --log-rows; default " + text(defaults.bandCount) + ")\n"
         "  --level-floor N      taken from the RMS level (" + text(SPECTRUM_ANALYZER_MIN_LEVEL_FLOOR) + " to " +
         text(SPECTRUM_ANALYZER_MAX_LEVEL_FLOOR) + "; default " + text(defaults.levelFloor) + ")\n" +
         (defaults.spectrogram != 0 ? "  --spectrogram        a scrolling spectrogram (default)\n"
                                      "  --bar-graph          a bar graph instead of the spectrogram\n"
                                    : "  --spectrogram        a scrolling spectrogram instead of the bar graph\n"
                                      "  --bar-graph          the bar graph (default)\n") +
         "  --spectrum-scale S   log or linear (default " + scale(defaults.spectrumLogScale) + ")\n"
         "  --level-scale S      linear or log (default " + scale(defaults.levelLogScale) + ")\n"
         "  --log-rows           spectrogram rows on a logarithmic frequency axis\n"
         "  --trace T            peak or rms (default " + (defaults.levelShowsPeak != 0 ? "peak" : "rms") + ")\n"
         "  --spectrum-size WxH  spectrum window client size (default " +
         size(options.spectrumWidth, options.spectrumHeight) + ")\n"
         "  --level-size WxH     level window client size (default " + size(options.levelWidth, options.levelHeight) +
         ")\n";
}
