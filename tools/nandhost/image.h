// The user's image file, read a window of blocks at a time.
//
// The file holds pages of main then spare bytes, one after the other; a
// short last page is padded with 0xFF, and everything past the end of the
// file reads as erased pages (0xFF).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace nandhost {

struct Geometry {
  uint32_t pageBytes = 4224;  // main then spare
  uint32_t spareBytes = 128;
  uint32_t pagesPerBlock = 64;
  uint32_t blocks = 2048;
  uint32_t BlockBytes() const { return pageBytes * pagesPerBlock; }
};

class ImageFile {
 public:
  ImageFile() = default;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  ~ImageFile();

  // Opens a file; throws UsageError when it cannot be read or is empty.
  void Open(const std::string& path, const Geometry& geo);
  // An image held in memory (the demo's).
  void Assign(std::vector<uint8_t> bytes, const Geometry& geo);

  bool IsOpen() const { return file_ != nullptr || memory_; }
  uint64_t Size() const { return size_; }
  // Blocks the image touches (a partial last block counts).
  uint32_t Blocks() const;

  // Fills `out` (resized to count blocks) with blocks first..first+count-1.
  void ReadBlocks(uint32_t first, uint32_t count, std::vector<uint8_t>& out) const;
  // Copies `length` bytes from image offset `offset` to dst, 0xFF past the
  // end of the file.
  void ReadAt(uint64_t offset, uint8_t* dst, size_t length) const;

 private:
  Geometry geo_;
  std::FILE* file_ = nullptr;
  bool memory_ = false;
  std::vector<uint8_t> bytes_;
  uint64_t size_ = 0;
};

}  // namespace nandhost
