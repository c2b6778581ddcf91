// Device directories: the contents of the simulated chips on disk.
//
// DIR/skt<N>/block-<BBBB>.bin (socket number N as the module shows it,
// block number in four decimal digits) holds one block that is not erased:
// its pages one after the other, main then spare, each 16-bit unit as two
// bytes, upper 8 bits first (bus byte order). A block without a file is
// erased.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace nandhost {

// What the directory code needs of the simulated chips.
class BlockStore {
 public:
  virtual ~BlockStore() = default;
  virtual bool BlockErased(int skt, uint32_t block) const = 0;
  // Bytes of a whole block, in the file's byte order.
  virtual void BlockRead(int skt, uint32_t block, std::vector<uint8_t>& out) const = 0;
  virtual void BlockLoad(int skt, uint32_t block, const std::vector<uint8_t>& bytes) = 0;
};

std::string BlockFileName(uint32_t block);

// Loads every block file of the populated sockets (a directory that does
// not exist holds erased devices); throws UsageError for a file of the
// wrong size or a block beyond the device.
void LoadDevices(const std::string& dir, const std::vector<int>& sockets, const Geometry& geo, BlockStore& store);

// Writes a file for every block that is not erased and removes the files of
// blocks that are.
void SaveDevices(const std::string& dir, const std::vector<int>& sockets, const Geometry& geo,
                 const BlockStore& store);

}  // namespace nandhost
