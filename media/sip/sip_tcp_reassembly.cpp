#include "media/sip/sip_tcp_reassembly.h"

#include <algorithm>
#include <cstring>

#include "media/sip/sip_message.h"

namespace {

// How far the sequence number is ahead of the expected one (negative:
// behind), across the wrap.
std::int32_t Ahead(std::uint32_t sequence, std::uint32_t expected) {
  return static_cast<std::int32_t>(sequence - expected);
}

}  // namespace

void SipTcpReassembly::Add(const TcpSegment& segment, double seconds) {
  const std::pair<Endpoint, Endpoint> key{segment.source, segment.destination};
  if (segment.rst) {
    flows_.erase(key);
    return;
  }
  const auto [at, added] = flows_.try_emplace(key);
  Flow& flow = at->second;
  // The data after a SYN begins one past its sequence number, and a
  // connection seen from its start begins with a message.
  const std::uint32_t data = segment.syn ? segment.sequence + 1 : segment.sequence;
  if (segment.syn) {
    flow = Flow{};
    flow.searching = false;
  }
  if (added || segment.syn) {
    flow.next = data;
  }
  if (segment.wireSize > 0) {
    Deliver(flow, data, segment.payload, segment.size, segment.wireSize, segment.source, segment.destination, seconds);
  }
  if (segment.fin) {
    flows_.erase(key);
  }
}

void SipTcpReassembly::Deliver(Flow& flow, std::uint32_t sequence, const std::uint8_t* bytes, std::size_t size,
                               std::size_t wire, const Endpoint& source, const Endpoint& destination,
                               double seconds) {
  const std::int32_t ahead = Ahead(sequence, flow.next);
  if (ahead > 0) {
    Hold(flow, sequence, bytes, size, wire);
  } else {
    // Bytes already taken (a retransmission, or an overlap) are skipped.
    const std::size_t skip = static_cast<std::size_t>(-static_cast<std::int64_t>(ahead));
    if (skip >= wire) {
      return;
    }
    const std::size_t captured = size > skip ? size - skip : 0;
    Append(flow, bytes + std::min(skip, size), captured, wire - skip, source, destination, seconds);
  }
  // The segments held that follow on now.
  for (bool progress = true; progress;) {
    progress = false;
    for (std::size_t i = 0; i < flow.held.size(); ++i) {
      const std::int32_t heldAhead = Ahead(flow.held[i].sequence, flow.next);
      if (heldAhead > 0) {
        continue;
      }
      Held held = std::move(flow.held[i]);
      flow.held.erase(flow.held.begin() + static_cast<long>(i));
      flow.heldBytes -= held.bytes.size();
      const std::size_t skip = static_cast<std::size_t>(-static_cast<std::int64_t>(heldAhead));
      if (skip < held.wire) {
        const std::size_t captured = held.bytes.size() > skip ? held.bytes.size() - skip : 0;
        Append(flow, reinterpret_cast<const std::uint8_t*>(held.bytes.data()) + std::min(skip, held.bytes.size()),
               captured, held.wire - skip, source, destination, seconds);
      }
      progress = true;
      break;
    }
  }
}

void SipTcpReassembly::Hold(Flow& flow, std::uint32_t sequence, const std::uint8_t* bytes, std::size_t size,
                            std::size_t wire) {
  if (size > kMaxBuffer) {
    // Too large to hold: the stream is taken up again after it.
    flow.next = sequence + static_cast<std::uint32_t>(wire);
    LoseSync(flow);
    return;
  }
  flow.held.push_back(Held{sequence, std::string(reinterpret_cast<const char*>(bytes), size), wire});
  flow.heldBytes += size;
  if (flow.held.size() > kMaxHeld || flow.heldBytes > kMaxBuffer) {
    SkipGap(flow);
  }
}

void SipTcpReassembly::SkipGap(Flow& flow) {
  std::uint32_t earliest = flow.held.front().sequence;
  for (const Held& held : flow.held) {
    earliest = Ahead(held.sequence, earliest) < 0 ? held.sequence : earliest;
  }
  // The held segments from the earliest on follow in Deliver.
  flow.next = earliest;
  LoseSync(flow);
}

void SipTcpReassembly::Append(Flow& flow, const std::uint8_t* bytes, std::size_t size, std::size_t wire,
                              const Endpoint& source, const Endpoint& destination, double seconds) {
  flow.buffer.append(reinterpret_cast<const char*>(bytes), size);
  flow.next += static_cast<std::uint32_t>(wire);
  Extract(flow, source, destination, seconds);
  if (size < wire) {
    // The capture cut the segment: what follows is missing.
    LoseSync(flow);
  }
}

void SipTcpReassembly::LoseSync(Flow& flow) {
  flow.buffer.clear();
  if (!flow.searching) {
    ++resynchronised_;
  }
  flow.searching = true;
}

bool SipTcpReassembly::FindStart(Flow& flow) {
  std::size_t at = 0;
  while (at < flow.buffer.size()) {
    if (LooksLikeSipStart(flow.buffer.data() + at, flow.buffer.size() - at)) {
      flow.buffer.erase(0, at);
      flow.searching = false;
      return true;
    }
    const std::size_t newline = flow.buffer.find('\n', at);
    if (newline == std::string::npos) {
      break;
    }
    at = newline + 1;
  }
  // Only the line not yet ended may begin a message.
  flow.buffer.erase(0, std::max(at, flow.buffer.size() > kMaxLine ? flow.buffer.size() - kMaxLine : 0));
  return false;
}

void SipTcpReassembly::Extract(Flow& flow, const Endpoint& source, const Endpoint& destination, double seconds) {
  for (;;) {
    if (flow.searching && !FindStart(flow)) {
      return;
    }
    // Keep-alives between messages: runs of CRs, LFs and spaces.
    const auto first = std::find_if_not(flow.buffer.begin(), flow.buffer.end(), IsSipKeepAliveByte);
    if (first != flow.buffer.begin()) {
      ++keepAlives_;
      flow.buffer.erase(flow.buffer.begin(), first);
    }
    if (flow.buffer.empty()) {
      return;
    }
    // A message begins with its start line, which is short.
    const std::size_t lineEnd = flow.buffer.find('\n');
    if (lineEnd == std::string::npos ? flow.buffer.size() > kMaxLine
                                     : !LooksLikeSipStart(flow.buffer.data(), flow.buffer.size())) {
      // Not SIP here: looked for further on.
      ++resynchronised_;
      flow.searching = true;
      continue;
    }
    if (lineEnd == std::string::npos) {
      return;
    }
    std::size_t length = 0;
    const SipFraming framing = FrameSipMessage(flow.buffer.data(), flow.buffer.size(), &length);
    if (framing == SipFraming::Whole) {
      sink_(source, destination, flow.buffer.data(), length, seconds);
      flow.buffer.erase(0, length);
      continue;
    }
    if (framing == SipFraming::Bad) {
      flow.buffer.erase(0, flow.buffer.find('\n') + 1);
      ++resynchronised_;
      flow.searching = true;
      continue;
    }
    if (flow.buffer.size() > kMaxBuffer) {
      LoseSync(flow);
    }
    return;
  }
}
