#include "media/sip/sip_duplicates.h"

#include <cmath>
#include <cstring>

bool SipDuplicates::Copy(const Endpoint& source, const Endpoint& destination, const char* bytes, std::size_t size,
                         double seconds) {
  while (!recent_.empty() && (recent_.front().seconds < seconds - kWindow || recent_.size() >= kMaxRecent)) {
    recent_.pop_front();
  }
  for (const Seen& seen : recent_) {
    if (std::fabs(seconds - seen.seconds) <= kWindow && seen.source == source && seen.destination == destination &&
        seen.bytes.size() == size && std::memcmp(seen.bytes.data(), bytes, size) == 0) {
      ++copies_;
      return true;
    }
  }
  recent_.push_back(Seen{seconds, source, destination, std::string(bytes, size)});
  return false;
}
