// Event log, debug output, error raising and leak tracking.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "lm/event_log_pieces.h"
#include "lm/lm_internal.h"
#include "platform/ose.h"

namespace {

constexpr size_t kTextBufferSize = 1000;

char textBuffer[kTextBufferSize];

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Sends one line to the event log in pieces of at most 85 characters.
void WriteLinePieces(const char* line) {
  if (LM_Phapi::m_flashapi_p == nullptr) return;
  EventLogWritePieces(*LM_Phapi::m_flashapi_p, line, std::strlen(line));
}

}  // namespace

void LmTextBufferReset() { std::memset(textBuffer, 0, sizeof textBuffer); }

// Splits the text at line feeds (failing those, at carriage returns); a
// run of line ends counts as one, and the carriage returns directly before
// a line feed belong to the run. Without a host table the lines go to the
// debug output.
void Post2EvtLog(const char* text) {
  if (text == nullptr) return;
  if (!LM_Phapi::m_initialized && LM_Phapi::m_flashapi_p != nullptr) theLM_Phapi.Initialize();
  const size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);

  char* line = copy;
  while (*line != '\0') {
    char* end = std::strchr(line, '\n');
    if (end == nullptr) end = std::strchr(line, '\r');
    char* next = nullptr;
    if (end != nullptr) {
      char* runStart = end;
      while (runStart > line && runStart[-1] == '\r') --runStart;
      next = end;
      while (IsLineEnd(*next)) *next++ = '\0';
      *runStart = '\0';
    }
    if (*line != '\0') {
      if (LM_Phapi::m_flashapi_p != nullptr) {
        WriteLinePieces(line);
      } else {
        dbgprintf("%s\n", line);
      }
    }
    if (next == nullptr) break;
    line = next;
  }
  delete[] copy;
}

int vn_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(textBuffer, sizeof textBuffer, format, args);
  va_end(args);
  if (n < 0) return n;
  if (n > static_cast<int>(sizeof textBuffer) - 1) n = static_cast<int>(sizeof textBuffer) - 1;
  if (LM_Phapi::m_initialized && theLM_Phapi.debugToEventLog == 1) {
    Post2EvtLog(textBuffer);
  } else {
    dbgwrite(textBuffer, n);
  }
  return n;
}

void LM_Phapi::ExceptionThrow(unsigned code, unsigned short line, const char* file, const char* text) {
  if (m_flashapi_p != nullptr) {
    m_flashapi_p->ErrorRaise(code, line, file, text);
  } else if (text != nullptr) {
    dbgprintf("Error at %s line %d: %s\n", file, line, text);
  } else {
    dbgprintf("Error at %s line %d\n", file, line);
  }
}

void ExcErrorMsg(unsigned code, unsigned short line, const char* file, const char* text) {
  if (!LM_Phapi::m_initialized && LM_Phapi::m_flashapi_p != nullptr) theLM_Phapi.Initialize();
  LM_Phapi::ExceptionThrow(code, line, file, text);
}

int SysEvtChk() {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  if (LM_Phapi::m_flashapi_p == nullptr) return 0;
  return LM_Phapi::m_flashapi_p->AbortRequested();
}

// Leak tracking: a growable array of record pointers with a 16-bit count.
// Both start out zero before any constructor runs; the storage goes at
// module exit.
namespace {

struct MallocInfo {
  uintptr_t p;
  uint32_t line;
  char file[100];
};

MallocInfo** mallocRecords = nullptr;
uint16_t mallocCount = 0;

void FreeRecords() {
  for (uint16_t i = 0; i < mallocCount; ++i) delete mallocRecords[i];
  delete[] mallocRecords;
  mallocRecords = nullptr;
  mallocCount = 0;
}

struct RecordsAtExit {
  ~RecordsAtExit() { FreeRecords(); }
} recordsAtExit;

}  // namespace

void LmLeakRecordsReset() { FreeRecords(); }

void AddMallocInfo(void* p, unsigned line, const char* file) {
  if (mallocCount == UINT16_MAX) {
    dbgprintf("AddMallocInfo: too many records\n");
    return;
  }
  MallocInfo* record = new MallocInfo;
  record->p = reinterpret_cast<uintptr_t>(p);
  record->line = line;
  std::snprintf(record->file, sizeof record->file, "%s", file != nullptr ? file : "");
  MallocInfo** grown = new MallocInfo*[mallocCount + 1];
  for (uint16_t i = 0; i < mallocCount; ++i) grown[i] = mallocRecords[i];
  grown[mallocCount] = record;
  delete[] mallocRecords;
  mallocRecords = grown;
  ++mallocCount;
}

void RemoveMallocInfo(void* p) {
  const uintptr_t key = reinterpret_cast<uintptr_t>(p);
  for (uint16_t i = 0; i < mallocCount; ++i) {
    if (mallocRecords[i]->p != key) continue;
    delete mallocRecords[i];
    for (uint16_t j = i; j + 1 < mallocCount; ++j) mallocRecords[j] = mallocRecords[j + 1];
    --mallocCount;
    mallocRecords[mallocCount] = nullptr;
    return;
  }
}

void DumpMallocInfo() {
  dbgprintf("DumpMallocInfo:\n");
  for (uint16_t i = 0; i < mallocCount; ++i) {
    dbgprintf("MALLOC: p=0x%" PRIXPTR ", %s line %d\n", mallocRecords[i]->p, mallocRecords[i]->file,
              static_cast<int>(mallocRecords[i]->line));
  }
}
