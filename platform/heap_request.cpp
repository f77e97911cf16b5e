#include "platform/heap_request.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<long> requestsMade{0};
std::atomic<long> blocksHeld{0};
std::atomic<long> failingRequest{-1};  // index of the request that fails

}  // namespace

void* HeapRequest(std::size_t bytes) noexcept {
  const long index = requestsMade.fetch_add(1);
  if (index == failingRequest.load()) {
    return nullptr;
  }
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block != nullptr) {
    blocksHeld.fetch_add(1);
  }
  return block;
}

void HeapRelease(void* block) noexcept {
  if (block != nullptr) {
    blocksHeld.fetch_sub(1);
    std::free(block);
  }
}

void HeapFailRequestAfter(long skip) noexcept {
  failingRequest.store(skip < 0 ? -1 : requestsMade.load() + skip);
}

long HeapRequestsMade() noexcept { return requestsMade.load(); }

long HeapBlocksHeld() noexcept { return blocksHeld.load(); }
