// RTP packets taken apart down to their payload, as UDP datagrams carry
// them. Every length is checked against the bytes there are before it is
// used, so any input is safe; what does not parse says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "media/capture/packet_parser.h"

struct RtpPacket {
  bool marker = false;
  std::uint8_t payloadType = 0;
  std::uint16_t sequence = 0;
  std::uint32_t timestamp = 0;
  std::uint32_t ssrc = 0;
  const std::uint8_t* payload = nullptr;
  std::size_t size = 0;      // the payload's length
  std::size_t captured = 0;  // its bytes there are: fewer than size when the capture cut the packet
};

// An RTP packet: version 2, its CSRCs, header extension and padding
// stepped over. `wireSize`, when more than size, is the packet's length
// before the capture cut it: the header must be whole, the padding is
// taken to be none.
PacketFault ParseRtp(const std::uint8_t* bytes, std::size_t size, RtpPacket* packet, std::size_t wireSize = 0);

// The RTP packet a UDP datagram carries, read as ParseRtp reads it up to
// the datagram's length on the wire; RTCP, which shares RTP's version
// bits, is NotRtp.
PacketFault ParseRtpDatagram(const UdpDatagram& datagram, RtpPacket* packet);

// The name of a static payload type ("PCMU", "GSM", ...), or "dynamic".
std::string PayloadTypeName(std::uint8_t payloadType);
