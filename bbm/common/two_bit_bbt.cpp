#include "bbm/common/two_bit_bbt.h"

#include <cstring>

#include "ByteOrder.h"

namespace bbm {

const uint8_t kBbtMainSignature[kBbtSignatureBytes] = {'B', 'b', 't', '0'};
const uint8_t kBbtMirrorSignature[kBbtSignatureBytes] = {'1', 't', 'b', 'B'};

void BbtBodyWrite(uint8_t* body, uint32_t bytes, uint32_t firstBlock,
                  const BadBlockMgr::BadBlkTable* list, uint32_t count) {
  std::memset(body, 0xFF, bytes);
  const uint32_t span = bytes * kBbtBlocksPerByte;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t block = list[i].blk;
    if (block < firstBlock || block - firstBlock >= span) continue;
    const uint32_t offset = block - firstBlock;
    body[offset / kBbtBlocksPerByte] &= BbtClearMask(offset);
  }
}

void BbtBodyWriteSocket(const BadBlockMgr& scheme, uint32_t socket, uint8_t* body,
                        uint32_t bytes, uint32_t firstBlock) {
  const BadBlockMgr::BadBlkTable* list = scheme.m_bad_blks[socket];
  BbtBodyWrite(body, bytes, firstBlock, list, list != nullptr ? scheme.m_bad_blks_listed[socket] : 0);
}

void BbtHeaderWrite(uint8_t* at, BbtCopy copy) {
  const uint8_t* signature = copy == BbtCopy::kMirror ? kBbtMirrorSignature : kBbtMainSignature;
  std::memcpy(at, signature, kBbtSignatureBytes);
  at[kBbtSignatureBytes] = kBbtVersion;
}

BbtCopy BbtSignatureRead(const uint8_t* at) {
  if (std::memcmp(at, kBbtMainSignature, kBbtSignatureBytes) == 0) return BbtCopy::kMain;
  if (std::memcmp(at, kBbtMirrorSignature, kBbtSignatureBytes) == 0) return BbtCopy::kMirror;
  return BbtCopy::kNone;
}

bool BbtHeaderValid(const uint8_t* at) {
  return BbtSignatureRead(at) != BbtCopy::kNone && at[kBbtSignatureBytes] == kBbtVersion;
}

// ---------------------------------------------------------------------------
// Placement

int BbtPlacement::NumPages() const { return static_cast<int>(copies * pagesPerCopy); }

int BbtPlacement::QueryPage(int index, int& block, int& page) const {
  if (index < 0 || index >= NumPages()) return 0;
  const uint32_t i = static_cast<uint32_t>(index);
  block = static_cast<int>(firstBlock + i / pagesPerCopy);
  page = static_cast<int>(firstPage + i % pagesPerCopy);
  return 1;
}

uint32_t BbtPlacement::PageInCopy(int index) const {
  return static_cast<uint32_t>(index) % pagesPerCopy;
}

// ---------------------------------------------------------------------------
// Reader

BbtReader::~BbtReader() { Free(); }

bool BbtReader::Allocate(FlashProgAPI* api, uint32_t devBlocks, uint32_t pageWords,
                         uint32_t pagesPerCopy) {
  m_api = api;
  const bool info = m_info.Allocate(api, devBlocks);
  // Two bytes per bus word: an 8-bit device's words are stored whole first.
  if (m_page == nullptr) m_page = static_cast<uint8_t*>(api->HostMemAlloc(2 * pageWords));
  if (m_passed == nullptr && pagesPerCopy > 0 && pagesPerCopy <= 0x3FFFFFFFu) {
    m_pages_per_copy = pagesPerCopy;
    m_passed = static_cast<uint8_t*>(api->HostMemAlloc(BadBlockMgr::kSockets * pagesPerCopy));
  }
  if (m_passed != nullptr) std::memset(m_passed, 0, BadBlockMgr::kSockets * m_pages_per_copy);
  return info && m_page != nullptr && m_passed != nullptr;
}

void BbtReader::Free() {
  m_info.Free();
  if (m_api == nullptr) return;
  if (m_page != nullptr) m_api->HostMemFree(m_page);
  if (m_passed != nullptr) m_api->HostMemFree(m_passed);
  m_page = nullptr;
  m_passed = nullptr;
}

int BbtReader::Reset() {
  m_info.Clear();
  if (m_passed != nullptr) std::memset(m_passed, 0, BadBlockMgr::kSockets * m_pages_per_copy);
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
    m_last_found[s] = kNotFound;
    m_found_block[s] = 0;
  }
  return 1;
}

// The words are stored as the target's memory holds them (upper byte
// first), so the scheme's byte operations see the same bytes on every
// build.
uint8_t* BbtReader::PageBytes(BadBlockMgr& scheme, const uint16_t* words) {
  const uint32_t count = scheme.m_page_size + scheme.m_spare_size;
  for (uint32_t w = 0; w < count; ++w) byteorder::StoreBe16(m_page + 2 * w, words[w]);
  scheme.BBTable_Flexmemcpy(m_page, m_page, 0, 0);
  scheme.BBMgr_SwapEndian(m_page, 0, nullptr, 0);
  return m_page;
}

void BbtReader::MarkBad(uint32_t socket, uint32_t block) { m_info.MarkSocket(socket, block); }

void BbtReader::NotePassed(uint32_t socket, uint32_t pageInCopy) {
  if (m_passed == nullptr || socket >= BadBlockMgr::kSockets || pageInCopy >= m_pages_per_copy) {
    return;
  }
  m_passed[socket * m_pages_per_copy + pageInCopy] = 1;
}

bool BbtReader::Passed(uint32_t socket, uint32_t pageInCopy) const {
  if (m_passed == nullptr || socket >= BadBlockMgr::kSockets || pageInCopy >= m_pages_per_copy) {
    return false;
  }
  return m_passed[socket * m_pages_per_copy + pageInCopy] != 0;
}

bool BbtReader::AllPassed(uint16_t sockets) const {
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
    if ((sockets & (1u << s)) == 0) continue;
    for (uint32_t p = 0; p < m_pages_per_copy; ++p) {
      if (!Passed(s, p)) return false;
    }
  }
  return true;
}

void BbtReader::NoteFound(uint32_t socket, int index, uint32_t block) {
  if (index < m_last_found[socket]) return;
  m_last_found[socket] = index;
  m_found_block[socket] = block;
}

bool BbtReader::AnyFound() const {
  for (int found : m_last_found) {
    if (found != kNotFound) return true;
  }
  return false;
}

bool BbtReader::AllFound(uint16_t sockets, int index) const {
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
    if ((sockets & (1u << s)) != 0 && m_last_found[s] < index) return false;
  }
  return true;
}

int BbtReader::CopyInfo(unsigned char* out, bool complete) const {
  return complete ? m_info.CopyTo(out) : 0;
}

}  // namespace bbm
