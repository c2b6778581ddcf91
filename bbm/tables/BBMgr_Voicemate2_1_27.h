// Scheme "Voicemate2" (ID 65): the management-block layout (voicemate2.h)
// with a single good block from 65, seven runs of two, two runs of four,
// and four or five language groups of 398 blocks at the end of the device
// ("Voicemate2 - language cnt"); the address tables of blocks 80 and 84
// move into the blocks of logical 82 and 86.
#pragma once

#include "bbm/tables/voicemate2.h"

class BBMgr_Voicemate2_1 : public Voicemate2Scheme {
 public:
  using Voicemate2Scheme::Voicemate2Scheme;

  // "Voicemate2 - language cnt" (mandatory, 4 or 5), then the layout.
  void Initialize() override;
  ~BBMgr_Voicemate2_1() override;

  uint32_t m_language_cnt = 0;

 protected:
  void FreshRecords(int socket) override;
  void RunRecords(int socket) override;
};
