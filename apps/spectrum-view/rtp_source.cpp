/*
 * Listens on a UDP port and plays one G.711 RTP stream into the viewer's block queue. The address
 * is parsed and bound first; then a receiver thread polls the socket, sorts RTCP from RTP and puts
 * each source on probation until one proves itself by two packets in sequence. From then on only
 * that stream's packets are counted and handed to the playout, and what the playout releases is
 * queued as blocks for the feeder. The UI thread meanwhile reads the figures, pauses and stops the
 * source. The stream ends at its sender's RTCP goodbye or at Stop, and both close the queue.
 */
#include "apps/spectrum-view/rtp_source.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "media/rtp/rtcp_packet.h"
#include "media/rtp/rtp_packet.h"
#include "media/rtp/rtp_stream.h"

namespace {

constexpr std::size_t kQueueBlocks = 256;
// Packets held at most, whatever their age.
constexpr std::size_t kPlayoutWindow = 64;
// Bounds how long the receiver sleeps without a packet, and so how late it sees a stop or looks
// for audio that has become due.
constexpr int kPollMs = 10;
// Sources on probation at most.
constexpr std::size_t kCandidates = 64;
// RTP leaves the meaning of types 96 to 127 to the session, so they are not reported as skipped.
constexpr std::uint8_t kFirstDynamicPayload = 96;

// The socket address of "PORT", "ADDR:PORT" or "[ADDR]:PORT".
bool ParseListen(const std::string& where, sockaddr_storage* address, socklen_t* length, std::string* error) {
  std::string host = "127.0.0.1";
  std::string port = where;
  // The last colon splits off the port, so "[::1]:5004" gives "[::1]" and "5004", and the brackets
  // are then removed. ":5004" leaves an empty host, which fails both address forms below.
  const std::size_t colon = where.rfind(':');
  if (colon != std::string::npos) {
    host = where.substr(0, colon);
    port = where.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
    }
  }
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(port.c_str(), &end, 10);
  if (port.empty() || *end != '\0' || errno != 0 || number < 1 || number > 65535) {
    *error = "--rtp must be PORT or ADDRESS:PORT with a port from 1 to 65535, not '" + where + "'";
    return false;
  }
  std::memset(address, 0, sizeof *address);
  auto* v4 = reinterpret_cast<sockaddr_in*>(address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(address);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(number));
    *length = sizeof *v4;
    return true;
  }
  if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(number));
    *length = sizeof *v6;
    return true;
  }
  *error = "--rtp must be PORT or ADDRESS:PORT with a numeric address, not '" + where + "'";
  return false;
}

}  // namespace

// Runs the same parse as RtpSource and drops the address, so a bad option is found without a
// socket being opened.
bool CheckRtpListen(const std::string& where, std::string* error) {
  sockaddr_storage address{};
  socklen_t length = 0;
  return ParseListen(where, &address, &length, error);
}

namespace {

// Seconds on the monotonic clock: only differences mean anything, and setting the system's time
// does not disturb them.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class RtpViewSource : public ViewSource {
 public:
  RtpViewSource(int socket, const RtpListen& listen) : socket_(socket), listen_(listen) {
    rate_ = kRtpClockRate;
    live_ = true;
    description_ = "RTP on " + listen.where;
    queue_ = std::make_shared<BlockQueue>(kQueueBlocks);
  }
  // The thread is joined before the socket is closed; otherwise it could poll a descriptor already
  // closed or reused.
  ~RtpViewSource() override {
    Stop();
    close(socket_);
  }

  // To be called once: assigning over a running thread would terminate the process, and stop_ is
  // not cleared again after Stop.
  void Start() override { thread_ = std::thread([this] { Receive(); }); }

  // May be called again, as the destructor does: a joined thread is no longer joinable, and
  // closing a closed queue keeps its first reason.
  void Stop() override {
    stop_.store(true);
    if (thread_.joinable()) {
      thread_.join();
    }
    queue_->Close();
  }

  // Packets are still received and counted while paused; Deliver drops their audio, so playing
  // resumes at the present and not where it paused.
  void SetPaused(bool paused) override { paused_.store(paused); }

  // The stream and its figures as spectrum-render's summary gives a
  // capture's, then the payload type last skipped, when packets came that
  // are not shown for theirs.
  std::string status() const override {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::string text = "waiting for RTP";
    // locked_ and playout_ are set under one hold of the mutex, so a locked stream has a playout
    // to ask.
    if (locked_) {
      char figures[240];
      std::snprintf(figures, sizeof figures,
                    "ssrc %08x %s, %llu packets, %llu lost, %llu late, %llu duplicated, %llu reordered, jitter %.2f ms",
                    stream_.ssrc, PayloadTypeName(payloadType_).c_str(),
                    static_cast<unsigned long long>(statistics_.packets()),
                    static_cast<unsigned long long>(statistics_.lost()), static_cast<unsigned long long>(playout_->late()),
                    static_cast<unsigned long long>(statistics_.duplicated()),
                    static_cast<unsigned long long>(statistics_.reordered()), statistics_.jitterMs());
      text = figures;
    }
    if (skipped_ >= 0) {
      text += "; skipping payload type " + std::to_string(skipped_) + " (" +
              PayloadTypeName(static_cast<std::uint8_t>(skipped_)) + ")";
    }
    return text;
  }

 private:
  void Receive() {
    // Larger than any UDP payload, so no datagram is cut short.
    std::vector<std::uint8_t> datagram(65536);
    std::vector<std::uint8_t> audio;
    bool ended = false;
    while (!stop_.load() && !ended) {
      pollfd ready{socket_, POLLIN, 0};
      if (poll(&ready, 1, kPollMs) > 0) {
        const ssize_t got = recv(socket_, datagram.data(), datagram.size(), 0);
        if (got > 0) {
          ended = Take(datagram.data(), static_cast<std::size_t>(got));
        }
      }
      // Runs after a poll that timed out too, since held packets fall due by time. In the turn
      // that brings the goodbye it runs once more before the loop ends, ahead of the queue's
      // closing, after which blocks would be refused.
      if (playout_ != nullptr) {
        audio.clear();
        playout_->Release(ended, &audio, Now(), listen_.jitterMs / 1000.0);
        Deliver(audio);
      }
    }
    if (ended) {
      queue_->Close();
    }
  }

  // A datagram: counted and held when it is the stream's. True when it is
  // the sender's goodbye for the stream shown: the stream has ended.
  bool Take(const std::uint8_t* bytes, std::size_t size) {
    if (IsRtcp(bytes, size)) {
      std::vector<std::uint32_t> ssrcs;
      const std::lock_guard<std::mutex> lock(mutex_);
      // A goodbye that comes before a stream is chosen, or names only other sources, ends nothing.
      return locked_ && RtcpByeSources(bytes, size, &ssrcs) &&
             std::find(ssrcs.begin(), ssrcs.end(), stream_.ssrc) != ssrcs.end();
    }
    TakeRtp(bytes, size);
    return false;
  }

  void TakeRtp(const std::uint8_t* bytes, std::size_t size) {
    RtpPacket packet;
    if (ParseRtp(bytes, size, &packet) != PacketFault::None) {
      return;
    }
    // Taken before the lock, so that waiting for status() does not count as network delay.
    const double now = Now();
    const std::lock_guard<std::mutex> lock(mutex_);
    // Audio is G.711; comfort noise and dynamic types (telephone-events)
    // take their places in the stream shown; any other is not shown.
    const std::uint8_t type = packet.payloadType;
    // Type 3 is noted, for example, but 101 is not. Noting does not drop the packet: one of the
    // shown stream is still counted and given to the playout below.
    if (type != kPayloadPcmu && type != kPayloadPcma && type != kPayloadComfortNoise && type < kFirstDynamicPayload &&
        (!locked_ || packet.ssrc == stream_.ssrc)) {
      skipped_ = type;
    }
    if (!locked_ && !Validate(packet, now)) {
      return;
    }
    // The choice is not undone: once a stream is shown, other sources are ignored even if it falls
    // silent.
    if (packet.ssrc != stream_.ssrc) {
      return;
    }
    // Only audio times the jitter: events keep their start timestamp.
    const bool audio = type == kPayloadPcmu || type == kPayloadPcma;
    const RtpArrival place = statistics_.Arrived(packet.sequence, packet.timestamp, now, audio);
    playout_->Add(place, packet.payloadType, packet.timestamp, packet.payload, packet.captured, now);
  }

  // Before a stream is shown: each G.711 source on probation; the first
  // whose packet follows its last one in sequence is taken, its held
  // packet with it. True when this packet's source was taken.
  bool Validate(const RtpPacket& packet, double now) {
    if ((packet.payloadType != 0 && packet.payloadType != 8) || (listen_.ssrcGiven && packet.ssrc != listen_.ssrc)) {
      return false;
    }
    Candidate& candidate = candidates_[packet.ssrc];
    // The cast makes 0 follow 65535; without it the sum would be 65536 and match nothing. After
    // 10, 12, 13 the source is taken at 13 with 12 held, and 10 is lost.
    const bool follows = candidate.seen && packet.sequence == static_cast<std::uint16_t>(candidate.sequence + 1);
    if (!follows) {
      // The lookup above has already added this source, so a 65th one clears the map and stays
      // alone in it. Clearing invalidates `candidate`, hence the second lookup below.
      if (candidates_.size() > kCandidates) {
        candidates_.clear();  // a flood of strays: start afresh
        candidates_[packet.ssrc] = Candidate{};
      }
      Candidate& fresh = candidates_[packet.ssrc];
      // The payload is copied because the next datagram is received into the same buffer.
      fresh = Candidate{true, packet.sequence, packet.timestamp, now, packet.payloadType,
                        std::vector<std::uint8_t>(packet.payload, packet.payload + packet.captured)};
      return false;
    }
    locked_ = true;
    stream_.ssrc = packet.ssrc;
    payloadType_ = packet.payloadType;
    playout_ = std::make_unique<RtpPlayout>(payloadType_ == 8 ? RtpOutput::ALaw : RtpOutput::MuLaw, kPlayoutWindow);
    // The held packet is counted and added first, at its own arrival time; the caller then adds
    // the present one, so the stream starts in order. The candidates are cleared last, as
    // `candidate` refers into them.
    const RtpArrival held = statistics_.Arrived(candidate.sequence, candidate.timestamp, candidate.arrival);
    playout_->Add(held, candidate.payloadType, candidate.timestamp, candidate.payload.data(), candidate.payload.size(),
                  candidate.arrival);
    candidates_.clear();
    return true;
  }

  // Played-out audio to the feeder: mu-law as it is, A-law expanded.
  void Deliver(const std::vector<std::uint8_t>& audio) {
    if (audio.empty() || paused_.load()) {
      return;
    }
    AudioBlock block;
    // Set when the stream was chosen and not changed since, so the blocks keep one form: 8-bit for
    // type 0, 16-bit for type 8.
    block.companded = payloadType_ == 0;
    block.bytes = audio;
    // Does not wait: with 256 blocks queued the oldest is dropped, so a slow feeder cannot keep
    // this thread from the socket.
    queue_->Push(std::move(block), false);
  }

  const int socket_;
  const RtpListen listen_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> paused_{false};
  mutable std::mutex mutex_;
  struct Candidate {
    bool seen = false;
    std::uint16_t sequence = 0;
    std::uint32_t timestamp = 0;
    double arrival = 0.0;
    std::uint8_t payloadType = 0;
    std::vector<std::uint8_t> payload;
  };
  std::map<std::uint32_t, Candidate> candidates_;  // sources on probation, by SSRC
  bool locked_ = false;  // a stream was chosen
  RtpStreamKey stream_;
  std::uint8_t payloadType_ = 0;
  // -1 stands for none, as 0 is itself a payload type.
  int skipped_ = -1;  // the payload type last not shown, if any
  RtpStatistics statistics_;
  std::unique_ptr<RtpPlayout> playout_;
};

}  // namespace

std::unique_ptr<ViewSource> RtpSource(const RtpListen& listen, std::string* error) {
  sockaddr_storage address{};
  socklen_t length = 0;
  if (!ParseListen(listen.where, &address, &length, error)) {
    return nullptr;
  }
  const int socket = ::socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket < 0 || bind(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    *error = "cannot receive on " + listen.where + ": " + std::strerror(errno);
    // Closed only after the message is made, since close may change errno.
    if (socket >= 0) {
      close(socket);
    }
    return nullptr;
  }
  // The source owns the socket from here and closes it in its destructor.
  return std::make_unique<RtpViewSource>(socket, listen);
}
