/*
 * Moves block contents between a BlockStore and a directory tree with one subdirectory per socket
 * and one file per block. The two directions agree through the file name: BlockFileName writes the
 * form that ParseBlockFileName accepts. Loading stops at the first file it cannot use, with
 * earlier blocks already in the store, while saving goes on past a failure and throws the first
 * one at its end.
 */
#include "devdir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "options.h"

namespace fs = std::filesystem;

namespace nandhost {

namespace {

fs::path SocketDir(const std::string& dir, int skt) { return fs::path(dir) / ("skt" + std::to_string(skt)); }

// block-<BBBB>.bin with exactly four digits; anything else is not ours.
bool ParseBlockFileName(const std::string& name, uint32_t& block) {
  // A prefix of 6, 4 digits and a suffix of 4 make 14; testing the length first keeps the indexes
  // below inside the name. block-0012.bin gives 12.
  if (name.size() != 14 || name.compare(0, 6, "block-") != 0 || name.compare(10, 4, ".bin") != 0) return false;
  block = 0;
  for (size_t i = 6; i < 10; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    block = block * 10 + static_cast<uint32_t>(name[i] - '0');
  }
  return true;
}

}  // namespace

std::string BlockFileName(uint32_t block) {
  char name[32];
  std::snprintf(name, sizeof name, "block-%04u.bin", static_cast<unsigned>(block));
  return name;
}

// Only blocks with a file are written to the store; the others keep what it already holds, so they
// count as erased only if the store starts out erased.
void LoadDevices(const std::string& dir, const std::vector<int>& sockets, const Geometry& geo, BlockStore& store) {
  // A directory that does not exist yet holds erased devices.
  if (!fs::exists(dir)) return;
  if (!fs::is_directory(dir)) throw UsageError("device directory '" + dir + "' is not a directory");
  std::vector<uint8_t> bytes;
  for (int skt : sockets) {
    const fs::path sdir = SocketDir(dir, skt);
    if (!fs::exists(sdir)) continue;
    if (!fs::is_directory(sdir)) throw UsageError("socket directory '" + sdir.string() + "' is not a directory");
    for (const auto& entry : fs::directory_iterator(sdir)) {
      uint32_t block;
      const std::string name = entry.path().filename().string();
      if (!ParseBlockFileName(name, block)) continue;
      const std::string where = entry.path().string();
      if (block >= geo.blocks) throw UsageError("device file '" + where + "' names a block beyond the device");
      // A FIFO or device node would block the run or never end.
      if (!entry.is_regular_file()) throw UsageError("device file '" + where + "' is not a regular file");
      std::ifstream in(entry.path(), std::ios::binary);
      bytes.assign(geo.BlockBytes(), 0);
      // A short file fails the read; a longer one passes it but leaves a byte for peek to find, so
      // only an exact block size reaches BlockLoad.
      if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) ||
          in.peek() != std::char_traits<char>::eof())
        throw UsageError("device file '" + where + "' is not " + std::to_string(geo.BlockBytes()) + " bytes");
      store.BlockLoad(skt, block, bytes);
    }
  }
}

void SaveDevices(const std::string& dir, const std::vector<int>& sockets, const Geometry& geo,
                 const BlockStore& store) {
  // Every block that can be saved is; the first failure is thrown at the end.
  std::string failure;
  std::vector<uint8_t> bytes;
  for (int skt : sockets) {
    const fs::path sdir = SocketDir(dir, skt);
    std::error_code ec;
    // The error code form does not throw on a failed directory, so the remaining sockets are still
    // saved.
    fs::create_directories(sdir, ec);
    if (ec) {
      if (failure.empty()) failure = "cannot create '" + sdir.string() + "'";
      continue;
    }
    for (uint32_t b = 0; b < geo.blocks; ++b) {
      const fs::path file = sdir / BlockFileName(b);
      // A file left from an earlier save would bring old contents back at the next load, so an
      // erased block's file is removed; a file that does not exist is no error here.
      if (store.BlockErased(skt, b)) {
        fs::remove(file, ec);
        continue;
      }
      store.BlockRead(skt, b, bytes);
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!out && failure.empty()) failure = "cannot write '" + file.string() + "'";
    }
  }
  if (!failure.empty()) throw UsageError(failure);
}

}  // namespace nandhost
