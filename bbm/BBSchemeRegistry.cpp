// The scheme registry: every scheme file registers one query function from
// a static initialiser; the engine lists them and builds the one whose ID
// the user chose.
#include <cstdio>
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "bbm/BadBlockMgr.h"
#include "lm/event_log_pieces.h"
#include "platform/ose.h"

// Constant-initialised, so registrations from other files' static
// initialisers find them ready whatever the link order.
BadBlockMgr::BBQueryFn BadBlockMgr::BBQ_Ptrs[BadBlockMgr::kMaxSchemes] = {};
int BadBlockMgr::iNumBBQEntries = 0;

namespace {

// Default name of the selecting feature.
char bbSchemeFeatureName[100] = "Bad block handling type";

const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

// Raises through the record's host table; without one, through the
// wrapper (which prints and returns when no host is registered at all).
void RaiseConstructError(const BadBlockMgr::BB_SCHEME_PARAMS* params, const char* text,
                         uint32_t line = __builtin_LINE(), const char* file = __builtin_FILE()) {
  if (params != nullptr && params->flashapi_p != nullptr) {
    params->flashapi_p->ErrorRaise(LM_ERR_CONFIG, line, BaseName(file), text);
  }
  ExcErrorMsg(LM_ERR_CONFIG, static_cast<unsigned short>(line), BaseName(file), text);
}

bool AskId(BadBlockMgr::BBQueryFn query, uint32_t* id) {
  void* answer = nullptr;
  if (!query(BadBlockMgr::BB_QUERY_ID, &answer)) return false;
  *id = BBSchemeQueryId(answer);
  return true;
}

}  // namespace

bool BBSchemeQueryAnswer(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** out,
                         const char* name, uint32_t id, const char* fileName,
                         BadBlockMgr::BBSchemeCtr ctr) {
  switch (question) {
    case BadBlockMgr::BB_QUERY_NAME:
      *out = const_cast<char*>(name);
      return true;
    case BadBlockMgr::BB_QUERY_ID:
      *out = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
      return true;
    case BadBlockMgr::BB_QUERY_FILENAME:
      *out = const_cast<char*>(fileName);
      return true;
    case BadBlockMgr::BB_QUERY_CONSTRUCTOR:
      *out = reinterpret_cast<void*>(ctr);
      return true;
  }
  return false;
}

uint32_t BBSchemeQueryId(void* answer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(answer));
}

BadBlockMgr::BBSchemeCtr BBSchemeQueryCtr(void* answer) {
  return reinterpret_cast<BadBlockMgr::BBSchemeCtr>(answer);
}

int BadBlockMgr::AddBBScheme(BBQueryFn query) {
  // IDs are unique: a second scheme with a registered ID is refused, so the
  // choice of an ID never depends on link order.
  uint32_t id = 0;
  if (query != nullptr && AskId(query, &id)) {
    for (int i = 0; i < iNumBBQEntries; ++i) {
      uint32_t known = 0;
      if (BBQ_Ptrs[i] != nullptr && AskId(BBQ_Ptrs[i], &known) && known == id) {
        dbgprintf("BadBlockMgr::AddBBScheme ID=0x%2X already registered\n", static_cast<unsigned>(id));
        return -1;
      }
    }
  }
  if (iNumBBQEntries < kMaxSchemes) {
    BBQ_Ptrs[iNumBBQEntries] = query;
    ++iNumBBQEntries;
    return iNumBBQEntries;
  }
  dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n", iNumBBQEntries);
  return -1;
}

int BadBlockMgr::GetAllBBSchemes() {
  constexpr size_t kBufLen = 2048;
  constexpr size_t kFlushAt = 1024;
  char* text = new (std::nothrow) char[kBufLen];
  if (text == nullptr) {
    ExcErrorMsg(LM_ERR_CONFIG, static_cast<unsigned short>(__LINE__), BaseName(__FILE__),
                "No enough memory for scheme list");
    return iNumBBQEntries;
  }
  snprintf(text, kBufLen, "Registered Bad Blocking schemes are:\n");
  for (int i = 0; i < iNumBBQEntries; ++i) {
    BBQueryFn query = BBQ_Ptrs[i];
    if (query == nullptr) {
      // The assertion does not return: give the buffer back first.
      delete[] text;
      ExcErrorMsg(LM_ERR_ASSERT, static_cast<unsigned short>(__LINE__), BaseName(__FILE__),
                  "assert failed: fpQuery!=NULL");
      return iNumBBQEntries;
    }
    void* name = nullptr;
    void* id = nullptr;
    void* file = nullptr;
    void* ctr = nullptr;
    char line[256];
    if (query(BB_QUERY_NAME, &name) && query(BB_QUERY_ID, &id) &&
        query(BB_QUERY_FILENAME, &file) && query(BB_QUERY_CONSTRUCTOR, &ctr)) {
      snprintf(line, sizeof line, "    %-30s\tID=0x%2X  FileName=%-20s\n",
               name != nullptr ? static_cast<const char*>(name) : "",
               static_cast<unsigned>(BBSchemeQueryId(id)),
               file != nullptr ? static_cast<const char*>(file) : "");
    } else {
      snprintf(line, sizeof line, "Error querying BadBlocking Scheme\n");
    }
    // The text never reaches kFlushAt + sizeof line, so the line always fits.
    strncat(text, line, kBufLen - strlen(text) - 1);
    if (strlen(text) >= kFlushAt) {
      dbgwrite(text, static_cast<int>(strlen(text)));
      text[0] = '\0';
    }
  }
  if (text[0] != '\0') dbgwrite(text, static_cast<int>(strlen(text)));
  delete[] text;
  return iNumBBQEntries;
}

bool BadBlockMgr::GetBBSchemeCallBack(int id, BBQueryFn* out) {
  *out = nullptr;
  for (int i = 0; i < iNumBBQEntries; ++i) {
    BBQueryFn query = BBQ_Ptrs[i];
    uint32_t answer = 0;
    if (query != nullptr && AskId(query, &answer) && answer == static_cast<uint32_t>(id)) {
      *out = query;
      return true;
    }
  }
  return false;
}

bool BadBlockMgr::BBSchemeGetName(BBQueryFn query, const char** name) {
  *name = nullptr;
  void* answer = nullptr;
  if (query == nullptr || !query(BB_QUERY_NAME, &answer) || answer == nullptr) return false;
  *name = static_cast<const char*>(answer);
  return true;
}

bool BadBlockMgr::BBSchemeContruct(BBQueryFn query, BB_SCHEME_PARAMS* params,
                                   BadBlockMgr** out) {
  void* answer = nullptr;
  if (query == nullptr || !query(BB_QUERY_CONSTRUCTOR, &answer) || answer == nullptr) {
    return false;
  }
  void* file = nullptr;
  if (!query(BB_QUERY_FILENAME, &file)) file = nullptr;
  SchemeFileScope scope(static_cast<const char*>(file));
  *out = BBSchemeQueryCtr(answer)(params);
  return true;
}

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, char* featureName) {
  // The caller's name is copied bounded: at most 99 characters are used.
  char name[sizeof bbSchemeFeatureName];
  snprintf(name, sizeof name, "%s", featureName != nullptr ? featureName : bbSchemeFeatureName);

  char text[sizeof name + 64];
  uint32_t id = 0;
  if (params == nullptr || params->flashapi_p == nullptr ||
      params->flashapi_p->SFValueGet(name, &id) == 0) {
    snprintf(text, sizeof text, "Missing parameter: %s", name);
    RaiseConstructError(params, text);
    return nullptr;
  }

  BBQueryFn query = nullptr;
  if (!GetBBSchemeCallBack(static_cast<int>(id), &query)) {
    char unsupported[sizeof name + 16];
    snprintf(unsupported, sizeof unsupported, "Unsupported %s", name);
    snprintf(text, sizeof text, "%s ID=0x%2X", unsupported, static_cast<unsigned>(id));
    RaiseConstructError(params, text);
    return nullptr;
  }

  const char* schemeName = nullptr;
  if (!BBSchemeGetName(query, &schemeName)) {
    RaiseConstructError(params, "Error querying BadBlocking Scheme");
    return nullptr;
  }
  snprintf(text, sizeof text, "Bad blocking scheme = %s", schemeName);
  EventLogWritePieces(*params->flashapi_p, text, strlen(text));

  BadBlockMgr* scheme = nullptr;
  if (!BBSchemeContruct(query, params, &scheme) || scheme == nullptr) {
    RaiseConstructError(params, "Error constructing BadBlocking Scheme");
    return nullptr;
  }
  return scheme;
}
