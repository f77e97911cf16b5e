#include "media/audio/raw_format.h"

#include <algorithm>
#include <cctype>

RawFormat RawFormatNamed(const std::string& name) {
  if (name == "s16le") {
    return RawFormat::S16le;
  }
  if (name == "ulaw") {
    return RawFormat::Ulaw;
  }
  if (name == "alaw") {
    return RawFormat::Alaw;
  }
  return RawFormat::None;
}

RawFormat RawFormatOfPath(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return RawFormat::None;
  }
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "raw" || extension == "sln" || extension == "s16") {
    return RawFormat::S16le;
  }
  if (extension == "ul" || extension == "ulaw") {
    return RawFormat::Ulaw;
  }
  if (extension == "al" || extension == "alaw") {
    return RawFormat::Alaw;
  }
  return RawFormat::None;
}

const char* RawFormatName(RawFormat format) {
  switch (format) {
    case RawFormat::S16le:
      return "s16le";
    case RawFormat::Ulaw:
      return "ulaw";
    case RawFormat::Alaw:
      return "alaw";
    case RawFormat::None:
      break;
  }
  return "none";
}

AudioCodec RawFormatCodec(RawFormat format) {
  return format == RawFormat::Ulaw ? AudioCodec::MuLaw : format == RawFormat::Alaw ? AudioCodec::ALaw : AudioCodec::Linear16;
}

std::string RawFormatDescription(RawFormat format, int rate) {
  const char* form = format == RawFormat::S16le  ? "raw 16-bit little-endian"
                     : format == RawFormat::Ulaw ? "raw mu-law"
                                                 : "raw A-law";
  return std::string(form) + ", " + std::to_string(rate) + " Hz";
}
