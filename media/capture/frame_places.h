// Where each stream's frames lie in a capture file, noted while the
// capture is scanned once so that each stream's audio can then be read
// from its own frames alone. Each stream's places take a few bytes a
// frame (the step from its frame before, in a variable number of bytes),
// gathered in small chunks that go out to an unnamed temporary file as
// they fill (or stay in memory where there is none): what each stream
// keeps in memory stays small however long it is and however many
// streams there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct FramePlace {
  std::uint64_t offset = 0;  // of its record or block in the capture file
  // A frame whose record carries no time of its own (a pcapng simple
  // packet) keeps the time it was given.
  bool untimed = false;
  double seconds = 0.0;
};

class FramePlaces {
 public:
  FramePlaces();
  ~FramePlaces();
  FramePlaces(const FramePlaces&) = delete;
  FramePlaces& operator=(const FramePlaces&) = delete;

  // A list for one more stream: its number, from 0.
  std::size_t AddList();
  // Notes the next frame of a list; frames come in file order.
  void Add(std::size_t list, const FramePlace& place);
  std::uint64_t frames(std::size_t list) const { return lists_[list].frames; }

  // A list's places in order. Once nothing more is added, any number of
  // cursors may read at once, from as many threads.
  class Cursor {
   public:
    Cursor(const FramePlaces& places, std::size_t list) : places_(places), list_(list) {}
    // The next place; false after the last, or where a chunk cannot be
    // read back.
    bool Next(FramePlace* place);

   private:
    bool Load();

    const FramePlaces& places_;
    std::size_t list_;
    std::size_t chunk_ = 0;      // the next chunk to load
    bool tail_ = false;          // the list's last, unfilled bytes are loaded
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
    std::uint64_t last_ = 0;     // the offset before
  };

 private:
  struct List {
    std::vector<std::uint8_t> tail;     // the bytes not yet gone out in a chunk
    std::vector<std::uint32_t> chunks;  // its chunks, in order
    std::uint64_t last = 0;             // the last offset added
    std::uint64_t frames = 0;
  };
  class SpillFile;
  void Spill(List& list);
  bool ReadChunk(std::uint32_t chunk, std::uint8_t* bytes) const;

  std::shared_ptr<SpillFile> file_;
  std::vector<std::uint8_t> memory_;  // chunks that could not go to the file
  std::vector<List> lists_;
};
