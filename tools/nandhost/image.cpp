/*
 * Serves an image, held in an open file or in memory, as blocks of one geometry. Open or Assign
 * stores the geometry and size that later reads rely on. ReadBlocks turns block numbers into byte
 * offsets and leaves copying and 0xFF padding to ReadAt.
 */
#include "image.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "options.h"

namespace nandhost {

ImageFile::~ImageFile() {
  if (file_) std::fclose(file_);
}

void ImageFile::Open(const std::string& path, const Geometry& geo) {
  geo_ = geo;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw UsageError("image '" + path + "' is a directory");
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) throw UsageError("cannot read image '" + path + "'");
  if (std::fseek(file_, 0, SEEK_END) != 0) throw UsageError("cannot read image '" + path + "'");
  const long end = std::ftell(file_);
  if (end < 0) throw UsageError("cannot read image '" + path + "'");
  size_ = static_cast<uint64_t>(end);
  if (size_ == 0) throw UsageError("image '" + path + "' is empty");
  const uint64_t device = static_cast<uint64_t>(geo.BlockBytes()) * geo.blocks;
  if (size_ > device)
    throw UsageError("image '" + path + "' has " + std::to_string(size_) + " bytes; the device holds " +
                     std::to_string(device));
}

void ImageFile::Assign(std::vector<uint8_t> bytes, const Geometry& geo) {
  geo_ = geo;
  bytes_ = std::move(bytes);
  size_ = bytes_.size();
  memory_ = true;
}

uint32_t ImageFile::Blocks() const {
  const uint64_t bb = geo_.BlockBytes();
  // Rounds up: with blocks of 4224 * 64 = 270336 bytes, an image of 270337 bytes gives 2.
  return static_cast<uint32_t>((size_ + bb - 1) / bb);
}

void ImageFile::ReadBlocks(uint32_t first, uint32_t count, std::vector<uint8_t>& out) const {
  const uint64_t bb = geo_.BlockBytes();
  out.resize(static_cast<size_t>(bb * count));
  ReadAt(bb * first, out.data(), out.size());
}

void ImageFile::ReadAt(uint64_t offset, uint8_t* dst, size_t length) const {
  // n is what the image covers of the request: size 100, offset 90 and length 20 give 10 bytes
  // copied and 10 set to 0xFF. Testing offset first keeps size_ - offset from wrapping.
  const size_t n = offset < size_ ? static_cast<size_t>(std::min<uint64_t>(size_ - offset, length)) : 0;
  // Past the end of the file: erased.
  std::memset(dst + n, 0xFF, length - n);
  if (n == 0) return;
  if (memory_) {
    std::memcpy(dst, bytes_.data() + offset, n);
    return;
  }
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(dst, 1, n, file_) != n)
    throw UsageError("cannot read the image");
}

}  // namespace nandhost
