/*
 * Turns the command line into a ViewOptions and builds the help text from the same structure's
 * defaults. Parsing is driven by a table: the options shared with other programs are registered
 * first, then this program's own, each as a small handler that checks its value and stores it.
 * ParseCommandLine runs the table and gathers the inputs; checks that span several options come
 * after it, once all values are in.
 */
#include "apps/spectrum-view/view_options.h"

#include "apps/spectrum-view/rtp_source.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// A decimal number within [low, high].
bool ParseNumber(const std::string& option, const std::string& text, double low, double high, double* value,
                 std::string* error) {
  // strtod sets errno only on a range error and never clears it, so an old ERANGE would otherwise
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // Each test catches what the others let through: empty text leaves end on the terminator just as
  // a full parse does, "2x" stops at the x, and "nan" parses but compares false with both bounds.
  // The value is written only after all of them pass.
  if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(parsed) || parsed < low || parsed > high) {
    *error = option + " must be a number from " + std::to_string(static_cast<long>(low)) + " to " +
             std::to_string(static_cast<long>(high)) + ", not '" + text + "'";
    return false;
  }
  *value = parsed;
  return true;
}

}  // namespace

std::string ViewUsage() {
  // A fresh structure supplies the defaults quoted below, so the text follows the initialisers in
  // the header.
  const ViewOptions options;
  return "usage: spectrum-view [OPTION]... [FILE | -]\n"
         "Shows the spectrum view and the level view of a spectrum analyzer in a window,\n"
         "as a host draws them, fed from a file played in real time, from standard\n"
         "input, from a capture device or from RTP on the network. With no source it\n"
         "plays the built-in demonstration signal. FILE may be a packet capture: its\n"
         "first G.711 RTP stream (or the one of --ssrc) is played.\n"
         "\n"
         "Input\n" +
         CommonInputUsage(options) +
         "  --device NAME        capture from a device (see --list-devices); 'default'\n"
         "                       for the system's own\n"
         "  --list-devices       list the capture devices and exit\n"
         "  --rtp [ADDR:]PORT    receive G.711 RTP on a UDP port (address 127.0.0.1\n"
         "                       unless given; [ADDR]:PORT for IPv6); the first SSRC\n"
         "                       seen, or --ssrc\n"
         "  --jitter-ms N        of RTP, how long packets wait for late ones (0 to\n"
         "                       2000; default " + std::to_string(options.jitterMs) + ")\n"
         "  --mute               do not play a file on the output device\n"
         "  --speed X            play a file X times faster, and standard input that\n"
         "                       arrives ahead of its time (1 to 64; default 1; a file\n"
         "                       is muted unless 1)\n"
         "Analyzer\n" +
         CommonAnalyzerUsage(options) +
         "Window\n"
         "  --zoom N             screen pixels per view pixel (1 to 16; default " + std::to_string(options.zoom) +
         ")\n"
         "  --frames-out DIR     write the window after every painted frame, and at the\n"
         "                       end the window and both views, as PNG files in DIR\n"
         "  --exit-after S       quit after S seconds (up to 86400)\n"
         "  --exit-at-end        quit when the input ends (RTP: when its sender says\n"
         "                       goodbye, an RTCP BYE on the same port)\n"
         "  -h, --help           this text\n"
         "  --version            the version\n"
         "\n"
         "Keys: space pauses and resumes the intake, s saves both views as PNG files\n"
         "in the current folder, q or Escape quits. Exit status: 0 success, 1 the input\n"
         "or device could not be opened or read, 2 a bad command line, 3 a picture\n"
         "could not be written.\n";
}

bool ParseViewOptions(int argc, char** argv, ViewOptions* options, std::string* error) {
  OptionTable table;
  AddCommonOptions(table, options, error);
  table.valued["--zoom"] = [options, error](const std::string& v) {
    long zoom = 0;
    // The comma expression stores only after the check has passed, and yields true whatever was
    // stored. Without it a valid zero, as in --jitter-ms 0 below, would count as a failure.
    return ParseInteger("--zoom", v, 1, 16, &zoom, error) && (options->zoom = static_cast<int>(zoom), true);
  };
  table.valued["--speed"] = [options, error](const std::string& v) {
    return ParseNumber("--speed", v, 1, 64, &options->speed, error);
  };
  table.valued["--exit-after"] = [options, error](const std::string& v) {
    // Zero is accepted and equals the default, so it sets no time limit.
    return ParseNumber("--exit-after", v, 0, 86400, &options->exitAfter, error);
  };
  table.valued["--device"] = [options](const std::string& v) { return !v.empty() && (options->device = v, true); };
  table.valued["--frames-out"] = [options](const std::string& v) {
    return !v.empty() && (options->framesOut = v, true);
  };
  table.valued["--rtp"] = [options, error](const std::string& v) {
    // Checked while parsing, so a malformed address is a usage error before a socket is opened.
    return CheckRtpListen(v, error) && (options->rtp = v, true);
  };
  table.valued["--jitter-ms"] = [options, error](const std::string& v) {
    long ms = 0;
    return ParseInteger("--jitter-ms", v, 0, 2000, &ms, error) && (options->jitterMs = static_cast<int>(ms), true);
  };
  table.flags["--list-devices"] = [options] { options->listDevices = true; };
  table.flags["--mute"] = [options] { options->mute = true; };
  table.flags["--exit-at-end"] = [options] { options->exitAtEnd = true; };
  // The short circuit keeps the common check from running on half-parsed options or replacing the
  // first message.
  if (!ParseCommandLine(argc, argv, table, &options->inputs, error) || !CheckCommonOptions(*options, error)) {
    return false;
  }
  // An empty string means the option was not given. One FILE with --device makes 1 + 1 + 0 = 2 and
  // is refused; a sum of zero passes and leaves the demonstration signal.
  const std::size_t sources = options->inputs.size() + (options->device.empty() ? 0 : 1) + (options->rtp.empty() ? 0 : 1);
  if (sources > 1) {
    *error = "one source at a time: a FILE, -, --device or --rtp";
    return false;
  }
  return true;
}
