// The host's event log takes lines of at most 85 characters: longer text
// goes out in pieces.
#pragma once

#include <cstddef>

class FlashProgAPI;

constexpr size_t kEventLogPiece = 85;

// Where a piece of a long text ends.
enum class EventLogCut {
  kAtLength,  // after 85 characters
  kAtComma,   // after the last comma among characters 2 to 85; after 85
              // characters when there is none
};

// Writes the first `length` characters of `text` to the host's event log,
// one EventLogWrite per piece of at most 85 characters (none for an empty
// text). The last piece is what remains.
void EventLogWritePieces(FlashProgAPI& host, const char* text, size_t length,
                         EventLogCut cut = EventLogCut::kAtLength);
