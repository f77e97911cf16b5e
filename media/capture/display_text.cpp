/*
 * Turns captured bytes and times into text to show. Each time is rounded once to a whole count of
 * its smallest shown unit and only then split into fields, so a carry reaches seconds, minutes and
 * hours; negative times count as zero.
 */
#include "media/capture/display_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

std::string Printable(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Past the end this is 0, which is no C1 second byte, so a lone 0xC2 at the end is copied as
    // it is.
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (byte < 0x20 || byte == 0x7F) {
      out += '?';
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      out += '?';  // a C1 control in UTF-8: U+009B is a terminal's CSI, as ESC [ is
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string CaptureTime(double seconds, TimeForm form) {
  const long long milliseconds = seconds > 0.0 ? std::llround(seconds * 1000.0) : 0;
  const std::time_t whole = static_cast<std::time_t>(milliseconds / 1000);
  std::tm parts{};
  gmtime_r(&whole, &parts);
  char text[64];
  std::snprintf(text, sizeof text,
                form == TimeForm::Iso ? "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ" : "%04d-%02d-%02d %02d:%02d:%02d.%03lld UTC",
                parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                milliseconds % 1000);
  return text;
}

std::string ClockTime(double seconds) {
  // For example, 59.96 becomes 600 tenths and reads "1:00.0", never "0:60.0".
  const long long tenths = std::llround(std::max(0.0, seconds) * 10.0);
  const long long whole = tenths / 10;
  char text[48];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%lld", whole / 3600, whole / 60 % 60, whole % 60, tenths % 10);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", whole / 60, whole % 60, tenths % 10);
  }
  return text;
}
