// Reading bytes at an offset of a file without moving its position, so
// that several readers may share one descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Up to `size` bytes at `offset` into `bytes`, fewer only at the end of
// the file: the count read, or -1 at a read error (errno says which).
long ReadAtOffset(int fd, std::uint8_t* bytes, std::size_t size, std::uint64_t offset);

// The reason given for a read that failed, from errno.
std::string ReadErrorText();
