// Scheme "Voicemate2" (ID 51): the management-block layout (voicemate2.h)
// with seven runs of two good blocks from 65, a run of three, three groups
// of 398 blocks below the last 330 blocks and the address table of block
// 79 moved into the block of logical 81.
#pragma once

#include "bbm/tables/voicemate2.h"

class BBMgr_Voicemate2 : public Voicemate2Scheme {
 public:
  using Voicemate2Scheme::Voicemate2Scheme;

  void Initialize() override;
  ~BBMgr_Voicemate2() override;

 protected:
  void FreshRecords(int socket) override;
  void RunRecords(int socket) override;
};
