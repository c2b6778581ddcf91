// Page contents shared among simulated chips.
//
// Every distinct page's bytes are held once, with a count of the chips'
// references to it: four sockets programmed with the same image hold one
// copy of it. A held page never changes; a chip that changes a page takes
// a reference to a page with the new contents instead (copy on write), and
// a page goes when its last reference does.
//
// Interning hashes the page, so that any page with the same bytes is found
// wherever it lives; a page that equals the one interned last (the next
// DUT of a gang programming the same data) is found by one comparison.
// The index is open: a table of (hash, page) slots, probed in turn, so
// that a lookup touches one slot rather than a node of its own.
//
// Not thread-safe: the chips of one store are driven by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace sim {

class PageStore;

// Whether `size` bytes are all 0xFF (an erased page's).
bool BytesAllOnes(const uint8_t* bytes, size_t size);

// A counted reference to a held page, or none (an erased page).
class PageRef {
 public:
  PageRef() = default;
  ~PageRef() { Reset(); }
  PageRef(const PageRef& other);
  PageRef& operator=(const PageRef& other);
  PageRef(PageRef&& other) noexcept : page_(other.page_) { other.page_ = nullptr; }
  PageRef& operator=(PageRef&& other) noexcept;

  explicit operator bool() const { return page_ != nullptr; }
  // The page's bytes; null for none.
  const uint8_t* Bytes() const;
  // Whether the page's bytes are all 0xFF.
  bool AllOnes() const;
  void Reset();

 private:
  friend class PageStore;
  struct Page;
  explicit PageRef(Page* page) : page_(page) {}
  Page* page_ = nullptr;
};

class PageStore {
 public:
  explicit PageStore(uint32_t page_bytes) : page_bytes_(page_bytes) {}
  ~PageStore();
  PageStore(const PageStore&) = delete;
  PageStore& operator=(const PageStore&) = delete;

  uint32_t PageBytes() const { return page_bytes_; }
  // A reference to a page holding `bytes` (PageBytes of them): one already
  // held, or a new copy.
  PageRef Intern(const uint8_t* bytes);
  // A reference to the page interned last when it holds `bytes`, else none.
  PageRef SameAsLast(const uint8_t* bytes);
  // Makes room in the index for `pages` distinct pages (up to kReserveMax),
  // so that it does not grow step by step while a device fills.
  void Reserve(uint64_t pages);
  // Distinct pages held (the memory the contents cost).
  uint64_t Pages() const { return pages_; }

 private:
  friend class PageRef;
  // A slot of the index: the pages of one hash (chained), or none.
  struct Slot {
    uint64_t hash;
    PageRef::Page* head;
  };
  void Free(PageRef::Page* page);
  // The slot of `hash`, or the empty slot where it would go.
  Slot& Find(uint64_t hash);
  // Index capacity for `pages` distinct pages (at most half full).
  void Rehash(size_t capacity);

  // 128 Ki pages: an index of 4 MiB. A larger device's index grows as it fills.
  static constexpr uint64_t kReserveMax = uint64_t{1} << 17;

  uint32_t page_bytes_;
  // Pages by hash: a power of two of slots, linear probing; pages whose
  // hashes are equal are chained.
  std::vector<Slot> slots_;
  size_t used_slots_ = 0;
  PageRef::Page* last_ = nullptr;  // the page interned last
  uint64_t pages_ = 0;
};

}  // namespace sim
