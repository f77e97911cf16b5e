// The headerless forms telephone audio is kept in: 16-bit little-endian
// linear samples, and 8-bit companded bytes of either G.711 law.
#pragma once

#include <string>

#include "media/audio/audio_codec.h"

enum class RawFormat { None, S16le, Ulaw, Alaw };

// The format named by --format: "s16le", "ulaw" or "alaw"; None otherwise.
RawFormat RawFormatNamed(const std::string& name);

// The format a file name's extension stands for, in any case: .raw, .sln
// and .s16 for s16le; .ul and .ulaw for mu-law; .al and .alaw for A-law.
RawFormat RawFormatOfPath(const std::string& path);

// "s16le", "ulaw", "alaw".
const char* RawFormatName(RawFormat format);

// The codec the format's samples are in: mu-law, A-law, or 16-bit linear.
AudioCodec RawFormatCodec(RawFormat format);

// How a raw input is described to a person: "raw mu-law, 8000 Hz".
std::string RawFormatDescription(RawFormat format, int rate);
