#include "media/rtp/rtp_packet.h"

#include <algorithm>

#include "media/capture/byte_order.h"
#include "media/rtp/rtcp_packet.h"

PacketFault ParseRtp(const std::uint8_t* bytes, std::size_t size, RtpPacket* packet, std::size_t wireSize) {
  // Cut by the capture: the header must be there; the padding, in the
  // last byte, is not known.
  const bool cut = wireSize > size;
  const PacketFault headerFault = cut ? PacketFault::Truncated : PacketFault::None;
  if (size < 12) {
    return size >= 1 && (bytes[0] >> 6) != 2 ? PacketFault::NotRtp : PacketFault::Truncated;
  }
  if ((bytes[0] >> 6) != 2) {
    return PacketFault::NotRtp;
  }
  const bool padding = (bytes[0] & 0x20) != 0;
  const bool extension = (bytes[0] & 0x10) != 0;
  const std::size_t csrcs = bytes[0] & 0x0F;
  packet->marker = (bytes[1] & 0x80) != 0;
  packet->payloadType = bytes[1] & 0x7F;
  packet->sequence = ReadBig16(bytes + 2);
  packet->timestamp = ReadBig32(bytes + 4);
  packet->ssrc = ReadBig32(bytes + 8);
  std::size_t at = 12 + csrcs * 4;
  if (at > size) {
    return cut ? headerFault : PacketFault::BadCsrc;
  }
  if (extension) {
    if (at + 4 > size) {
      return cut ? headerFault : PacketFault::BadExtension;
    }
    at += 4 + static_cast<std::size_t>(ReadBig16(bytes + at + 2)) * 4;
    if (at > size) {
      return cut ? headerFault : PacketFault::BadExtension;
    }
  }
  std::size_t end = cut ? wireSize : size;
  if (padding && !cut) {
    const std::size_t pad = bytes[size - 1];
    if (pad == 0 || pad > end - at) {
      return PacketFault::BadPadding;
    }
    end -= pad;
  }
  if (end == at) {
    return PacketFault::EmptyPayload;
  }
  packet->payload = bytes + at;
  packet->size = end - at;
  packet->captured = std::min(end, size) - at;
  return PacketFault::None;
}

PacketFault ParseRtpDatagram(const UdpDatagram& datagram, RtpPacket* packet) {
  // RTCP shares the version bits; its packet types fill the second byte.
  // Shorter than an RTP header (a receiver report of no blocks) it is
  // RTCP still.
  if (IsRtcp(datagram.payload, datagram.size)) {
    return PacketFault::NotRtp;
  }
  return ParseRtp(datagram.payload, datagram.size, packet, datagram.wireSize);
}

std::string PayloadTypeName(std::uint8_t payloadType) {
  static const char* const kNames[35] = {
      "PCMU", "reserved", "reserved", "GSM", "G723", "DVI4", "DVI4", "LPC", "PCMA", "G722", "L16", "L16",
      "QCELP", "CN", "MPA", "G728", "DVI4", "DVI4", "G729", "reserved", "unassigned", "unassigned", "unassigned",
      "unassigned", "unassigned", "CelB", "JPEG", "unassigned", "nv", "unassigned", "unassigned", "H261", "MPV",
      "MP2T", "H263"};
  if (payloadType < 35) {
    return kNames[payloadType];
  }
  return payloadType >= 96 ? "dynamic" : "unassigned";
}
