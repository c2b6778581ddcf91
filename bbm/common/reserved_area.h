// Reserved block area (RBA) replacement plans.
//
// A replacement scheme keeps the image block for block and stands a good
// block of a reserved area in for each bad block. What such schemes share:
//
//   - the area's settings: the blocks the host is told not to program from
//     the image (the no-data flags, `FlashProgAPI::BlockFlagSet(1, b, 0)`,
//     committed once), and the pool the replacements come from, which need
//     not be the same run (a scheme may move its pool below a "next block of
//     the reserved area" while it flags the top of the device);
//   - the order in which the pool hands out blocks: from its top down or
//     from its bottom up, always past the blocks that the socket's own
//     bad-block list holds;
//   - the plan itself: each entry of the socket's list gets its physical
//     block in the entry's second word (`BadBlockMgr::BadBlkTable::info`):
//     a listed block at or above the plan's keep-from block stands for
//     itself, every other one takes the next pool block;
//   - or a plan that takes from both ends of the pool at once: a rule of
//     the scheme names, per listed block, the end its replacement comes
//     from (or that it keeps its number, or gets none); the scheme's own
//     blocks (control or table blocks) are taken from each end first, and
//     the plan fails where the two runs meet;
//   - failing a socket alone when its pool runs out (or the scheme finds it
//     wanting otherwise): its event-log line, `SocketFail(6, bit, 0, 1)`, and
//     from then on the socket translates every block to itself, so nothing
//     reads past a list that was never planned.
//
// The pool may differ per socket (a scheme that puts its own table block at
// the socket's highest good block draws the replacements from below it),
// and the planner keeps, per socket, where its pool walk stopped: the block
// the next replacement would have looked at first.
//
// The planner is a member of its scheme and reads the scheme's lists; it
// holds no memory of its own. `ReplacementCursor` is the pool walk alone,
// for schemes that take their table or control blocks from the same area
// before (or beside) the replacements.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/socket_fail.h"

namespace bbm {

// Blocks first .. first + count - 1.
struct BlockSpan {
  uint32_t first = 0;
  uint32_t count = 0;

  bool Contains(uint32_t block) const { return block >= first && block - first < count; }
};

enum class ReplaceOrder {
  kTopDown,   // the highest block of the pool first
  kBottomUp,  // the lowest block of the pool first
};

// Where a two-ended plan takes a listed block's replacement from.
enum class ReplaceEnd {
  kTop,     // the next good block downward from the pool's top
  kBottom,  // the next good block upward from the pool's bottom
  kKeep,    // the block stands for itself (a bad block of the pool, say)
  kNone,    // no replacement: the scheme places the block otherwise
};

// A scheme's choice of end per listed block, for two-ended plans.
class ReplacementRule {
 public:
  virtual ReplaceEnd EndOf(uint32_t block) const = 0;

 protected:
  ~ReplacementRule() = default;
};

// Walks a pool in one order and hands out the blocks that a socket's list
// does not hold, each once.
class ReplacementCursor {
 public:
  // `claimed` (may be empty): blocks of the pool the scheme holds for
  // itself; the cursor passes over them as over listed blocks.
  ReplacementCursor(const BadBlockMgr::BadBlkTable* list, uint32_t listed, BlockSpan pool,
                    ReplaceOrder order, BlockSpan claimed = BlockSpan());

  // The next good block of the pool; false, with nothing taken, when none
  // is left.
  bool Take(uint32_t* block);
  // The block the next Take looks at first (may be listed); past the pool's
  // end in the cursor's order once the pool is used up.
  uint32_t Next() const { return m_next; }
  // Pool blocks not yet looked at.
  uint32_t Left() const { return m_left; }

 private:
  BadListView m_list;
  ReplaceOrder m_order;
  BlockSpan m_claimed;
  uint32_t m_next;
  uint32_t m_left;
};

class ReservedAreaPlanner {
 public:
  // The scheme's own blocks a two-ended plan takes from each end.
  static constexpr uint32_t kMaxOwnPerEnd = 4;

  struct Settings {
    BlockSpan no_data;  // not programmed from the image
    BlockSpan pool;     // replacements come from here
    ReplaceOrder order = ReplaceOrder::kTopDown;
    uint32_t keep_from = 0xFFFFFFFFu;  // listed blocks from here on keep their number
    // Blocks of the pool the scheme has taken for itself (its table or map
    // pages): never handed out as replacements.
    BlockSpan claimed = BlockSpan();
    // Each no-data block first gets the erase flag, BlockFlagSet(0, b, 1),
    // right before its no-data flag.
    bool erase_no_data = false;
    // Set: a two-ended plan (order and keep_from are not used). The rule
    // belongs to the scheme and outlives the planner's use of it.
    const ReplacementRule* rule = nullptr;
    uint32_t own_top = 0;     // own blocks from the top, at most kMaxOwnPerEnd
    uint32_t own_bottom = 0;  // own blocks from the bottom, at most kMaxOwnPerEnd
  };

  explicit ReservedAreaPlanner(BadBlockMgr& scheme) : m_scheme(scheme) {}
  ReservedAreaPlanner(const ReservedAreaPlanner&) = delete;
  ReservedAreaPlanner& operator=(const ReservedAreaPlanner&) = delete;

  void Configure(const Settings& settings) { m_settings = settings; }
  const Settings& Get() const { return m_settings; }

  // BlockFlagSet(1, b, 0) for every block of the no-data run in increasing
  // order (with erase_no_data, BlockFlagSet(0, b, 1) before each); no
  // commit, for schemes that set flags of their own before their one
  // commit.
  void SetNoDataFlags() const;
  // SetNoDataFlags, then one BlockFlagsCommit.
  void CommitNoDataFlags() const;

  // A new set of devices: no socket is planned or failed.
  void Forget();
  // Plans every entry of socket s's list, in list order. False when the
  // pool ran out; the socket is then left unplanned (translates to itself)
  // and the scheme fails it with its own line.
  //
  // A two-ended plan first takes the own blocks from the top (downward from
  // the pool's last block) and from the bottom (upward from its first),
  // past listed blocks; then each entry by the rule: kTop and kBottom take
  // the next good block of that run, kKeep and kNone leave the entry's
  // block as it is. False (the socket unplanned) when the two runs met:
  // the last block handed out upward at or above the last one handed out
  // downward.
  bool PlanSocket(uint32_t s);
  // The same from a pool of the socket's own.
  bool PlanSocket(uint32_t s, BlockSpan pool);
  // Where socket s's last one-ended plan stopped its pool walk: the block
  // the next replacement would have looked at first (the pool's first
  // block in its order when nothing was taken; past the pool when it ran
  // out).
  uint32_t StopPoint(uint32_t s) const { return s < BadBlockMgr::kSockets ? m_stop[s] : 0; }
  // True when a plan gives `block` a pool block (one-ended: it lies below
  // keep-from; two-ended: the rule takes it from an end).
  bool Replaces(uint32_t block) const;
  // Own block k of socket s's last successful plan from that end (kTop or
  // kBottom), in the order taken.
  uint32_t Own(uint32_t s, ReplaceEnd end, uint32_t k) const;

  // Writes the line to the event log, calls SocketFail(6, 1 << s, 0, 1) and
  // drops the socket's plan. True when the host answered 0: the operation
  // ends, and BadBlocksReadNotify must return true.
  bool FailSocket(uint32_t s, const char* line);
  bool Planned(uint32_t s) const { return s < BadBlockMgr::kSockets && m_planned[s]; }
  bool Failed(uint32_t s) const { return s < BadBlockMgr::kSockets && m_failed[s]; }

  // Socket s's physical block of `block`: the planned block of the first
  // entry that lists it; the block itself when the socket has no plan or
  // does not list it.
  uint32_t Translate(uint32_t s, uint32_t block) const;

 private:
  bool PlanBothEnds(uint32_t s, BlockSpan pool);

  BadBlockMgr& m_scheme;
  Settings m_settings;
  uint32_t m_own_top[BadBlockMgr::kSockets][kMaxOwnPerEnd] = {};
  uint32_t m_own_bottom[BadBlockMgr::kSockets][kMaxOwnPerEnd] = {};
  bool m_planned[BadBlockMgr::kSockets] = {false, false, false, false};
  bool m_failed[BadBlockMgr::kSockets] = {false, false, false, false};
  uint32_t m_stop[BadBlockMgr::kSockets] = {0, 0, 0, 0};
};

}  // namespace bbm
