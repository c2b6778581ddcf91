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
  bool all_ones;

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

constexpr size_t kMinSlots = 16;

}  // namespace

bool BytesAllOnes(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0xFF) return false;
  }
  return true;
}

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

bool PageRef::AllOnes() const { return page_ != nullptr && page_->all_ones; }

void PageRef::Reset() {
  if (page_ != nullptr && --page_->refs == 0) page_->store->Free(page_);
  page_ = nullptr;
}

PageStore::~PageStore() {
  // Every chip of the store has let its pages go before the store goes;
  // what is left is freed all the same.
  for (Slot& slot : slots_) {
    for (PageRef::Page* p = slot.head; p != nullptr;) {
      PageRef::Page* next = p->next;
      p->~Page();
      ::operator delete(p);
      p = next;
    }
  }
}

PageStore::Slot& PageStore::Find(uint64_t hash) {
  const size_t mask = slots_.size() - 1;
  for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.head == nullptr || slot.hash == hash) return slot;
  }
}

void PageStore::Rehash(size_t capacity) {
  size_t size = kMinSlots;
  while (size < 2 * capacity) size *= 2;
  if (size <= slots_.size()) return;
  std::vector<Slot> old(size, Slot{0, nullptr});
  old.swap(slots_);
  for (const Slot& slot : old) {
    if (slot.head != nullptr) Find(slot.hash) = slot;
  }
}

PageRef PageStore::SameAsLast(const uint8_t* bytes) {
  if (last_ == nullptr || std::memcmp(last_->Data(), bytes, page_bytes_) != 0) return PageRef();
  ++last_->refs;
  return PageRef(last_);
}

PageRef PageStore::Intern(const uint8_t* bytes) {
  if (PageRef same = SameAsLast(bytes)) return same;
  if (2 * (used_slots_ + 1) > slots_.size()) Rehash(used_slots_ + 1);
  const uint64_t hash = HashBytes(bytes, page_bytes_);
  Slot& slot = Find(hash);
  for (PageRef::Page* p = slot.head; p != nullptr; p = p->next) {
    if (std::memcmp(p->Data(), bytes, page_bytes_) == 0) {
      ++p->refs;
      last_ = p;
      return PageRef(p);
    }
  }
  void* memory = ::operator new(sizeof(PageRef::Page) + page_bytes_);
  auto* page = new (memory) PageRef::Page{this, slot.head, hash, 1, BytesAllOnes(bytes, page_bytes_)};
  std::memcpy(page->Data(), bytes, page_bytes_);
  if (slot.head == nullptr) {
    slot.hash = hash;
    ++used_slots_;
  }
  slot.head = page;
  last_ = page;
  ++pages_;
  return PageRef(page);
}

void PageStore::Reserve(uint64_t pages) {
  Rehash(static_cast<size_t>(pages < kReserveMax ? pages : kReserveMax));
}

void PageStore::Free(PageRef::Page* page) {
  if (last_ == page) last_ = nullptr;
  Slot* slot = &Find(page->hash);
  PageRef::Page** link = &slot->head;
  while (*link != page) link = &(*link)->next;
  *link = page->next;
  --pages_;
  page->~Page();
  ::operator delete(page);
  if (slot->head != nullptr) return;
  // The slot empties: later slots of the run that belong at or before it
  // move back, so that every probe still ends at an empty slot.
  --used_slots_;
  const size_t mask = slots_.size() - 1;
  size_t hole = static_cast<size_t>(slot - slots_.data());
  for (size_t i = (hole + 1) & mask; slots_[i].head != nullptr; i = (i + 1) & mask) {
    const size_t home = static_cast<size_t>(slots_[i].hash) & mask;
    // Whether home lies cyclically in (hole, i]: then the slot stays.
    const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
    if (stays) continue;
    slots_[hole] = slots_[i];
    slots_[i].head = nullptr;
    hole = i;
  }
}

}  // namespace sim
