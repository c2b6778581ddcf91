#include "sim/hw/page_store.h"

#include <cstring>
#include <new>

namespace sim {

// A held page: its header, then PageBytes() bytes.
struct PageRef::Page {
  PageStore* store;
  Page* next;  // next page of the same hash
  uint64_t hash;
  uint64_t refs;

  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

namespace {

// A 64-bit hash of a page: four lanes of eight bytes each (so that the
// lanes' multiplications overlap), then the tail byte by byte.
uint64_t HashBytes(const uint8_t* bytes, size_t size) {
  uint64_t lane[4] = {0x9E3779B97F4A7C15ull ^ size, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                      0x27D4EB2F165667C5ull};
  size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    for (unsigned l = 0; l < 4; ++l) {
      uint64_t w;
      std::memcpy(&w, bytes + i + 8 * l, 8);
      lane[l] = (lane[l] ^ w) * 0xFF51AFD7ED558CCDull;
      lane[l] ^= lane[l] >> 29;
    }
  }
  uint64_t h = lane[0];
  for (unsigned l = 1; l < 4; ++l) h = (h ^ lane[l]) * 0xFF51AFD7ED558CCDull;
  for (; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
  return h ^ (h >> 32);
}

}  // namespace

PageRef::PageRef(const PageRef& other) : page_(other.page_) {
  if (page_ != nullptr) ++page_->refs;
}

PageRef& PageRef::operator=(const PageRef& other) {
  if (other.page_ != nullptr) ++other.page_->refs;
  Reset();
  page_ = other.page_;
  return *this;
}

PageRef& PageRef::operator=(PageRef&& other) noexcept {
  if (this != &other) {
    Reset();
    page_ = other.page_;
    other.page_ = nullptr;
  }
  return *this;
}

const uint8_t* PageRef::Bytes() const { return page_ != nullptr ? page_->Data() : nullptr; }

void PageRef::Reset() {
  if (page_ != nullptr && --page_->refs == 0) page_->store->Free(page_);
  page_ = nullptr;
}

PageStore::~PageStore() {
  // Every chip of the store has let its pages go before the store goes;
  // what is left is freed all the same.
  for (auto& entry : by_hash_) {
    for (PageRef::Page* p = entry.second; p != nullptr;) {
      PageRef::Page* next = p->next;
      p->~Page();
      ::operator delete(p);
      p = next;
    }
  }
}

PageRef PageStore::Intern(const uint8_t* bytes) {
  if (last_ != nullptr && std::memcmp(last_->Data(), bytes, page_bytes_) == 0) {
    ++last_->refs;
    return PageRef(last_);
  }
  const uint64_t hash = HashBytes(bytes, page_bytes_);
  PageRef::Page*& head = by_hash_[hash];
  for (PageRef::Page* p = head; p != nullptr; p = p->next) {
    if (std::memcmp(p->Data(), bytes, page_bytes_) == 0) {
      ++p->refs;
      last_ = p;
      return PageRef(p);
    }
  }
  void* memory = ::operator new(sizeof(PageRef::Page) + page_bytes_);
  auto* page = new (memory) PageRef::Page{this, head, hash, 1};
  std::memcpy(page->Data(), bytes, page_bytes_);
  head = page;
  last_ = page;
  ++pages_;
  return PageRef(page);
}

void PageStore::Reserve(uint64_t pages) {
  by_hash_.reserve(static_cast<size_t>(pages < kReserveMax ? pages : kReserveMax));
}

void PageStore::Free(PageRef::Page* page) {
  if (last_ == page) last_ = nullptr;
  const auto it = by_hash_.find(page->hash);
  PageRef::Page** link = &it->second;
  while (*link != page) link = &(*link)->next;
  *link = page->next;
  if (it->second == nullptr) by_hash_.erase(it);
  --pages_;
  page->~Page();
  ::operator delete(page);
}

}  // namespace sim
