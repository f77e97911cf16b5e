/*
 * Holds the command line's help text and the parser that fills RenderOptions from the arguments.
 * Parsing is driven by a table: the common options are added first, then this program's own, each
 * name mapped to a small function that checks its value and stores it. ParseCommandLine then runs
 * through the arguments with that table and collects the inputs. Rules that concern several
 * options at once are checked last, when all values are in.
 */
#include "apps/spectrum-render/render_options.h"

std::string RenderUsage() {
  // A default-constructed set supplies the defaults shown, so the output directory in the text
  // follows the one RenderOptions starts with.
  const RenderOptions options;
  // The ranges here are typed by hand: a change to a bound in the parser, such as 1 to 1000 for
  // --resolution, has to be made in this text too.
  return "usage: spectrum-render [OPTION]... [FILE]...\n"
         "Feeds each audio FILE through a spectrum analyzer on two software windows, as\n"
         "a host would, and writes PNG pictures: a report of the whole input and the two\n"
         "views as the analyzer drew them. With no FILE it renders a built-in\n"
         "demonstration signal, once in each input form. FILE - is standard input; a\n"
         "folder stands for the recordings and captures under it, in name order.\n"
         "\n"
         "Input\n" +
         CommonInputUsage(options) +
         "  --stream N           of a capture, only its Nth RTP stream (as listed)\n"
         "  --call N             of a capture, only its Nth call (as listed)\n"
         "  --call-id ID         of a capture, only the call of that Call-ID\n"
         "  --by-stream          a capture's RTP streams each on its own, not as the\n"
         "                       calls they make (default: one report per call, its\n"
         "                       legs together, and one per stream of no call)\n"
         "  --list               list each capture's calls and RTP streams; render nothing\n"
         "  --start TIME         begin at TIME into each input (90, 1:30, 1:02:03.5)\n"
         "  --duration TIME      render TIME from there (default: to the end)\n"
         "  --mix                a stereo file mixed to mono (default: its two channels\n"
         "                       as two legs in one report, as a call recorder keeps them)\n"
         "  --realtime           deliver blocks at the input's rate on the real clock\n"
         "                       (default: a clock that follows the audio, at full speed)\n"
         "Analyzer\n" +
         CommonAnalyzerUsage(options) +
         "Report\n"
         "  --resolution HZ      the report spectrogram's frequency resolution, 1 to 1000\n"
         "                       (default: fitted to the picture, 15.6 Hz at 8000 Hz)\n"
         "Output\n"
         "  -o, --output DIR     where the pictures go (default: " + options.outputDirectory + ")\n"
         "  --frames DIR         also write both windows after every painted frame\n"
         "  -q, --quiet          no summary lines and no progress bar (warnings and\n"
         "                       errors still print)\n"
         "  --json FILE          one line of JSON for every item, to FILE (- standard\n"
         "                       output; the summary lines then go to standard error)\n"
         "  --html               index.html in DIR: every item rendered there, sortable\n"
         "  --skip-existing      leave items whose pictures and record are already in\n"
         "                       DIR, none older than the input (resumes a run)\n"
         "  -j, --jobs N         render N items at once (default: the cores available)\n"
         "  -h, --help           this text\n"
         "  --version            the version\n"
         "\n"
         "For each item it writes NAME_report.png, NAME_spectrum.png, NAME_level.png\n"
         "and NAME_contact.png (both views side by side), with --html or\n"
         "--skip-existing also NAME.json (its record) and NAME_thumb.png, all whole or\n"
         "not at all, and prints one summary line, in input order whatever -j. Inputs\n"
         "of the same name get -2, -3, ... Exit status: 0 success, 1 an input could not\n"
         "be read, 2 a bad command line, 3 a picture, record or summary could not be\n"
         "written. SIGINT or SIGTERM takes back the items being rendered and ends the\n"
         "run by that signal.\n";
}

// On false the options may be partly filled, since each handler stores its value as it is met, so
// the caller should not go on to use them.
bool ParseRenderOptions(int argc, char** argv, RenderOptions* options, std::string* error) {
  // The handlers keep the raw options and error pointers, which is sound because the table lives
  // no longer than this call.
  OptionTable table;
  AddCommonOptions(table, options, error);
  // Makes a handler for a given field, so that both spellings of an option write to the same
  // place. The inner function copies the pointer and not a reference to the parameter, which is
  // gone by the time it runs. An empty value is refused before the assignment; the comma then
  // turns a finished assignment into true.
  const auto directory = [](std::string* where) {
    return [where](const std::string& v) { return !v.empty() && (*where = v, true); };
  };
  table.valued["--output"] = directory(&options->outputDirectory);
  table.valued["-o"] = directory(&options->outputDirectory);
  table.valued["--frames"] = directory(&options->framesDirectory);
  table.flags["--quiet"] = [options] { options->quiet = true; };
  table.flags["-q"] = [options] { options->quiet = true; };
  table.valued["--stream"] = [options, error](const std::string& v) {
    long stream = 0;
    return ParseInteger("--stream", v, 1, kMostStreams, &stream, error) &&
           (options->stream = static_cast<std::uint64_t>(stream), true);
  };
  // Numbers start at 1, which leaves 0 free to mean that no call was chosen; the check against
  // --call-id below relies on that.
  table.valued["--call"] = [options, error](const std::string& v) {
    long call = 0;
    return ParseInteger("--call", v, 1, 65536, &call, error) && (options->call = static_cast<int>(call), true);
  };
  table.valued["--call-id"] = [options](const std::string& v) { return !v.empty() && (options->callId = v, true); };
  table.flags["--list"] = [options] { options->list = true; };
  // Read as a whole number of hertz, though the option is stored as a double.
  table.valued["--resolution"] = [options, error](const std::string& v) {
    long hz = 0;
    return ParseInteger("--resolution", v, 1, 1000, &hz, error) && (options->resolution = static_cast<double>(hz), true);
  };
  table.flags["--realtime"] = [options] { options->realtime = true; };
  table.valued["--json"] = [options](const std::string& v) { return !v.empty() && (options->jsonPath = v, true); };
  table.flags["--html"] = [options] { options->html = true; };
  table.flags["--skip-existing"] = [options] { options->skipExisting = true; };
  // One handler serves both spellings, and it gives ParseInteger the long name even when -j was
  // typed.
  const auto parseJobs = [options, error](const std::string& v) {
    long jobs = 0;
    return ParseInteger("--jobs", v, 1, 1024, &jobs, error) && (options->jobs = static_cast<int>(jobs), true);
  };
  table.valued["--jobs"] = parseJobs;
  table.valued["-j"] = parseJobs;
  table.flags["--mix"] = [options] { options->mix = true; };
  table.flags["--by-stream"] = [options] { options->byStream = true; };
  table.valued["--start"] = [options, error](const std::string& v) {
    return ParseTime("--start", v, &options->start, error);
  };
  // ParseTime stores the value before its size is tested. A parsed 0 therefore reaches the second
  // test, fails it, sets the message and yields false through the comma; 0.5 passes. --start has
  // no such test, as beginning at 0 is valid.
  table.valued["--duration"] = [options, error](const std::string& v) {
    return ParseTime("--duration", v, &options->duration, error) &&
           (options->duration > 0.0 || (*error = "--duration must be more than 0, not '" + v + "'", false));
  };
  // The common check runs only if parsing succeeded, so it sees complete options and a parse
  // error's message is not replaced.
  if (!ParseCommandLine(argc, argv, table, &options->inputs, error) || !CheckCommonOptions(*options, error)) {
    return false;
  }
  // Tested here and not in the handlers, because the two options may come in either order.
  if (options->call != 0 && !options->callId.empty()) {
    *error = "--call and --call-id each choose a call; give one of them";
    return false;
  }
  // Having no inputs otherwise selects the built-in signal, which has no calls or streams to list.
  if (options->list && options->inputs.empty()) {
    *error = "--list needs a capture to list";
    return false;
  }
  return true;
}
