#include "image.h"

#include <algorithm>
#include <cstring>

#include "options.h"

namespace nandhost {

ImageFile::~ImageFile() {
  if (file_) std::fclose(file_);
}

void ImageFile::Open(const std::string& path, const Geometry& geo) {
  geo_ = geo;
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
  return static_cast<uint32_t>((size_ + bb - 1) / bb);
}

void ImageFile::ReadBlocks(uint32_t first, uint32_t count, std::vector<uint8_t>& out) const {
  const uint64_t bb = geo_.BlockBytes();
  out.assign(static_cast<size_t>(bb * count), 0xFF);
  const uint64_t begin = bb * first;
  if (begin >= size_) return;
  const uint64_t n = std::min<uint64_t>(size_ - begin, out.size());
  if (memory_) {
    std::memcpy(out.data(), bytes_.data() + begin, static_cast<size_t>(n));
    return;
  }
  if (std::fseek(file_, static_cast<long>(begin), SEEK_SET) != 0 ||
      std::fread(out.data(), 1, static_cast<size_t>(n), file_) != n)
    throw UsageError("cannot read the image");
}

}  // namespace nandhost
