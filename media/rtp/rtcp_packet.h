// RTCP as it shares a port with RTP (RTP/RTCP multiplexing): told from RTP
// by its packet type, and taken apart only as far as its BYE packets, the
// sender's word that a stream has ended. Every length is checked against
// the bytes there are before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Whether a datagram on an RTP port is RTCP: version 2 and a second byte
// of 192 to 223, where RTP's marker and payload type never fall for the
// payload types in use.
bool IsRtcp(const std::uint8_t* bytes, std::size_t size);

// The sources a compound RTCP packet says goodbye for, in its BYE packets;
// false, with `ssrcs` empty, when the packet does not parse.
bool RtcpByeSources(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint32_t>* ssrcs);
