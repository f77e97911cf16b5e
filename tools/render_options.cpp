/*
 * Turns argv into a RenderOptions and builds the help text from the same struct's defaults.
 * ParseRenderOptions walks the arguments once, looking each option up in a table of flags or a
 * table of options with values, whose handlers write straight into the caller's options. Small
 * parsers check one value at a time and leave a message on failure. Limits that depend on several
 * options are checked after the walk, so the order of the options on the command line does not
 * matter to them.
 */
#include "tools/render_options.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>


namespace {

// An integer option value within [low, high].
bool ParseInteger(const std::string& option, const std::string& text, long low, long high, long* value,
                  std::string* error) {
  // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
  // earlier call would make a good number look out of range.
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // Empty text needs its own test: strtol converts nothing and leaves end on the terminator, which
  // would pass for a 0. The test of *end refuses trailing characters, as in "160k", and also text
  // with no digits, where end stays at the start.
  if (text.empty() || *end != '\0' || errno == ERANGE || parsed < low || parsed > high) {
    *error = option + " must be an integer from " + std::to_string(low) + " to " + std::to_string(high) +
             ", not '" + text + "'";
    return false;
  }
  *value = parsed;
  return true;
}

// A window size WIDTHxHEIGHT, each from 3 (one pixel inside the ring) to 4096.
bool ParseSize(const std::string& option, const std::string& text, int* width, int* height,
               std::string* error) {
  // The split is at the first x: "200x100" gives "200" and "100". With "200x100x5" the second part
  // is "100x5", which ParseInteger refuses, and "200x" leaves an empty second part, refused too.
  // Width and height are stored only once both have passed.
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
  // The first word stands for 1 and the second for 0, so the order of the two words at each call
  // decides the meaning: "peak", "rms" makes peak the nonzero setting. The match is exact, case
  // included.
  if (text == yes || text == no) {
    *value = text == yes ? 1 : 0;
    return true;
  }
  *error = option + " must be '" + yes + "' or '" + no + "', not '" + text + "'";
  return false;
}

// Whether every input is fed as companded bytes: raw mu-law, by option or
// by extension, at the telephone rate or kept at its own.
bool AllFedCompanded(const RenderOptions& options) {
  if (options.inputs.empty()) {
    return false;  // the demonstration comes in both forms
  }
  // Mu-law at another rate is resampled unless --keep-rate is given, and then no longer reaches
  // the analyzer as companded bytes. So --ulaw --rate 16000 counts as 16-bit input, while adding
  // --keep-rate makes it companded.
  const bool atItsRate = options.rate == 8000 || options.keepRate;
  for (const std::string& path : options.inputs) {
    // A format given by option applies to every input and overrides the extension; only without
    // one does the path decide. A single input that is not companded settles the answer for the
    // whole run, since one block size serves them all.
    const RawFormat format = options.format != RawFormat::None ? options.format : RawFormatOfPath(path);
    if (format != RawFormat::Ulaw || !atItsRate) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string RenderUsage() {
  // A fresh RenderOptions supplies the defaults printed below, so changing a default in the struct
  // changes the help with it. The ranges of --rate, --block and the window sizes are written out
  // by hand here and must be kept in step with the parsers.
  const RenderOptions options;
  const SpectrumAnalyzerSettings& defaults = options.analyzer;
  const auto size = [](int width, int height) { return std::to_string(width) + "x" + std::to_string(height); };
  const auto text = [](long value) { return std::to_string(value); };
  const auto scale = [](std::int32_t logScale) { return std::string(logScale != 0 ? "log" : "linear"); };
  return "usage: spectrum-render [OPTION]... [FILE]...\n"
         "Feeds each audio FILE through a spectrum analyzer on two software windows, as\n"
         "a host would, and writes PNG pictures: a report of the whole input and the two\n"
         "views as the analyzer drew them. With no FILE it renders a built-in\n"
         "demonstration signal, once in each input form. FILE - is standard input.\n"
         "\n"
         "Input\n"
         "  FILE                 any file libsndfile reads (WAV, AU, FLAC, AIFF, ...),\n"
         "                       mixed to mono; .raw/.sln/.s16 as 16-bit little-endian,\n"
         "                       .ul/.ulaw as mu-law, .al/.alaw as A-law, at 8000 Hz\n"
         "  --format F           read every FILE as raw s16le, ulaw or alaw\n"
         "  --ulaw               the same as --format ulaw\n"
         "  --rate N             rate of raw input (1000 to 384000; default " + text(options.rate) + ")\n"
         "  --keep-rate          analyse at the input's own rate (default: resample to\n"
         "                       8000 Hz, the rate the analyzer is made for)\n"
         "  --block BYTES        bytes per block (1 to 1048576, even for 16-bit input;\n"
         "                       default: 160 samples)\n"
         "  --realtime           deliver blocks at the input's rate on the real clock\n"
         "                       (default: a clock that follows the audio, at full speed)\n"
         "Analyzer\n"
         "  --frame-length N     samples per frame (1 to " + text(SPECTRUM_ANALYZER_MAX_FRAME_LENGTH) + "; default " +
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
         ")\n"
         "Output\n"
         "  -o, --output DIR     where the pictures go (default: " + options.outputDirectory + ")\n"
         "  --frames DIR         also write both windows after every painted frame\n"
         "  -q, --quiet          no summary lines and no progress bar\n"
         "  -h, --help           this text\n"
         "  --version            the version\n"
         "\n"
         "For each input it writes NAME_report.png, NAME_spectrum.png, NAME_level.png\n"
         "and NAME_contact.png (both views side by side), each whole or not at all, and\n"
         "prints one summary line. Inputs of the same name get -2, -3, ... Exit status:\n"
         "0 success, 1 an input could not be read, 2 a bad command line, 3 a picture or\n"
         "the summary could not be written.\n";
}

// Skips argv[0], so argc must be at least 1. Values are stored as they are read: after a failure,
// options holds whatever came before the error. A repeated option simply overwrites, so the last
// one wins. Asking for help does not stop the parsing, and a bad option after --help is still an
// error.
bool ParseRenderOptions(int argc, char** argv, RenderOptions* options, std::string* error) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Each handler returns whether it accepted the value. In the numeric ones the comma expression
  // stores the number only after ParseInteger has succeeded, then yields true, so a refused value
  // leaves the setting alone. The handlers capture by reference and live no longer than this call.
  std::map<std::string, std::function<bool(const std::string&)>> valued = {
      {"--format", [&](const std::string& v) {
         options->format = RawFormatNamed(v);
         if (options->format == RawFormat::None) {
           *error = "--format must be 's16le', 'ulaw' or 'alaw', not '" + v + "'";
           return false;
         }
         return true;
       }},
      {"--rate", [&](const std::string& v) {
         long value = 0;
         return ParseInteger("--rate", v, 1000, 384000, &value, error) && (options->rate = static_cast<int>(value), true);
       }},
      {"--block", [&](const std::string& v) {
         long value = 0;
         return ParseInteger("--block", v, 1, 1 << 20, &value, error) && (options->blockBytes = static_cast<int>(value), true);
       }},
      {"--frame-length", [&](const std::string& v) {
         long value = 0;
         return ParseInteger("--frame-length", v, 1, SPECTRUM_ANALYZER_MAX_FRAME_LENGTH, &value, error) &&
                (options->analyzer.frameLength = static_cast<std::int32_t>(value), true);
       }},
      {"--bands", [&](const std::string& v) {
         // This is only the outer bound. The real limit can be lower and depends on --frame-length
         // and --log-rows, which may still follow on the command line, so it is checked after the
         // loop.
         long value = 0;
         return ParseInteger("--bands", v, 1, SPECTRUM_ANALYZER_MAX_FRAME_LENGTH, &value, error) &&
                (options->analyzer.bandCount = static_cast<std::int32_t>(value), true);
       }},
      {"--level-floor", [&](const std::string& v) {
         long value = 0;
         return ParseInteger("--level-floor", v, SPECTRUM_ANALYZER_MIN_LEVEL_FLOOR, SPECTRUM_ANALYZER_MAX_LEVEL_FLOOR,
                             &value, error) &&
                (options->analyzer.levelFloor = static_cast<std::int32_t>(value), true);
       }},
      {"--spectrum-scale", [&](const std::string& v) {
         return ParseChoice("--spectrum-scale", v, "log", "linear", &options->analyzer.spectrumLogScale, error);
       }},
      {"--level-scale", [&](const std::string& v) {
         return ParseChoice("--level-scale", v, "log", "linear", &options->analyzer.levelLogScale, error);
       }},
      {"--trace", [&](const std::string& v) {
         return ParseChoice("--trace", v, "peak", "rms", &options->analyzer.levelShowsPeak, error);
       }},
      {"--spectrum-size", [&](const std::string& v) {
         return ParseSize("--spectrum-size", v, &options->spectrumWidth, &options->spectrumHeight, error);
       }},
      {"--level-size", [&](const std::string& v) {
         return ParseSize("--level-size", v, &options->levelWidth, &options->levelHeight, error);
       }},
      {"--output", [&](const std::string& v) { return !v.empty() && (options->outputDirectory = v, true); }},
      {"-o", [&](const std::string& v) { return !v.empty() && (options->outputDirectory = v, true); }},
      {"--frames", [&](const std::string& v) { return !v.empty() && (options->framesDirectory = v, true); }},
  };
  std::map<std::string, std::function<void()>> flags = {
      {"--ulaw", [&] { options->format = RawFormat::Ulaw; }},
      {"--keep-rate", [&] { options->keepRate = true; }},
      {"--quiet", [&] { options->quiet = true; }},
      {"-q", [&] { options->quiet = true; }},
      {"--version", [&] { options->showVersion = true; }},
      {"--realtime", [&] { options->realtime = true; }},
      {"--spectrogram", [&] { options->analyzer.spectrogram = 1; }},
      {"--bar-graph", [&] { options->analyzer.spectrogram = 0; }},
      {"--log-rows", [&] { options->analyzer.logFrequencyRows = 1; }},
      {"--help", [&] { options->showHelp = true; }},
      {"-h", [&] { options->showHelp = true; }},
  };
  bool onlyFiles = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // A lone "-" is an input, standard input, and not an option. After "--" every argument is
    // taken as a file, which is how a file whose name begins with a dash can be given.
    if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
      options->inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
      continue;
    }
    std::string value;
    bool hasValue = false;
    const std::size_t equals = arg.find('=');
    // Only long options take the form with an equals sign: "--rate=16000" becomes "--rate" and
    // "16000". "-o=dir" is not split and ends as an unknown option. The cut is at the first sign,
    // so the value may contain others.
    if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
      hasValue = true;
    }
    // A flag given a value, such as "--quiet=1", is deliberately not matched here. It is not in
    // the table of valued options either, so it is reported as unknown instead of having its value
    // dropped.
    if (const auto flag = flags.find(arg); flag != flags.end() && !hasValue) {
      flag->second();
      continue;
    }
    const auto option = valued.find(arg);
    if (option == valued.end()) {
      *error = "unknown option '" + arg + "' (see --help)";
      return false;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) {
        *error = arg + " needs a value (see --help)";
        return false;
      }
      // The next argument is taken whatever it begins with, so a negative number can follow its
      // option. It also means that "--output --quiet" names a directory "--quiet". The increment
      // keeps the loop from reading the value again as an argument.
      value = args[++i];
    }
    // The directory options refuse an empty value without writing a message. Clearing the text
    // first lets the test below tell that case from a handler that explained itself, whatever the
    // caller's string held before.
    error->clear();
    if (!option->second(value)) {
      if (error->empty()) {
        *error = arg + " needs a non-empty value";
      }
      return false;
    }
  }
  // A 16-bit sample is two bytes: an odd block would split one. Only raw
  // mu-law kept at its rate is fed in companded bytes.
  if (options->blockBytes % 2 != 0 && !AllFedCompanded(*options)) {
    *error = "--block must be even for 16-bit input, not '" + std::to_string(options->blockBytes) + "'";
    // With the default 16-bit demonstration or a .wav file, --block 161 ends here; with --ulaw at
    // 8000 Hz it is accepted, since there one byte is one sample.
    return false;
  }
  // The band count's limits depend on the frame length and the rows.
  const SpectrumAnalyzerSettings& analyzer = options->analyzer;
  // Both settings are final only now, as either may come after --bands. The test runs even when
  // --bands was not given: if a short frame length brings the limit below the default band count,
  // that default is refused too, and the message gives the limit to choose within.
  const std::int32_t bandLimit = SpectrumAnalyzerBandCountLimit(analyzer.frameLength, analyzer.logFrequencyRows);
  if (analyzer.bandCount > bandLimit) {
    *error = "--bands must be an integer from 1 to " + std::to_string(bandLimit) + " with a frame length of " +
             std::to_string(analyzer.frameLength) + (analyzer.logFrequencyRows != 0 ? " and --log-rows" : "") +
             ", not '" + std::to_string(analyzer.bandCount) + "'";
    return false;
  }
  return true;
}
