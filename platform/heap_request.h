// The one seam through which the library takes and gives back heap memory.
// A request reports failure by a null result, never by an exception. Tests
// can make a chosen request fail and can count the blocks still held.
#pragma once

#include <cstddef>

// Returns a block of at least bytes bytes (at least one byte for a request
// of zero), aligned for any object, or null when none can be had.
void* HeapRequest(std::size_t bytes) noexcept;

// Gives a block back. Null is allowed and does nothing.
void HeapRelease(void* block) noexcept;

// Makes the request that comes `skip` requests from now fail (0: the next
// one); a negative value fails none. Only that one request fails.
void HeapFailRequestAfter(long skip) noexcept;

// Requests made since the library was loaded, and blocks not yet released.
long HeapRequestsMade() noexcept;
long HeapBlocksHeld() noexcept;
