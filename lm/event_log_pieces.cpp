#include "lm/event_log_pieces.h"

#include <cstring>

#include "FlashProgAPI.h"

namespace {

// The length of the piece starting at `text`, more than 85 characters of
// which remain.
size_t PieceLength(const char* text, EventLogCut cut) {
  if (cut == EventLogCut::kAtComma) {
    for (size_t k = kEventLogPiece; k >= 2; --k) {
      if (text[k - 1] == ',') return k;
    }
  }
  return kEventLogPiece;
}

}  // namespace

void EventLogWritePieces(FlashProgAPI& host, const char* text, size_t length, EventLogCut cut) {
  char piece[kEventLogPiece + 1];
  while (length > 0) {
    const size_t n = length > kEventLogPiece ? PieceLength(text, cut) : length;
    std::memcpy(piece, text, n);
    piece[n] = '\0';
    host.EventLogWrite(piece);
    text += n;
    length -= n;
  }
}
