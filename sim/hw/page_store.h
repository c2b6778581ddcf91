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
//
// Not thread-safe: the chips of one store are driven by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace sim {

class PageStore;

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
  // Makes room in the index for `pages` distinct pages (up to kReserveMax),
  // so that it does not grow step by step while a device fills.
  void Reserve(uint64_t pages);
  // Distinct pages held (the memory the contents cost).
  uint64_t Pages() const { return pages_; }

 private:
  friend class PageRef;
  void Free(PageRef::Page* page);

  // 128 Ki pages: an index of about 1 MiB. A larger device's index grows as it fills.
  static constexpr uint64_t kReserveMax = uint64_t{1} << 17;

  uint32_t page_bytes_;
  // Pages by hash; pages whose hashes collide are chained.
  std::unordered_map<uint64_t, PageRef::Page*> by_hash_;
  PageRef::Page* last_ = nullptr;  // the page interned last
  uint64_t pages_ = 0;
};

}  // namespace sim
