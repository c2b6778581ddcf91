// 64-bit device descriptions; null unless a derived algorithm sets them.
#pragma once

#include "DevParms.h"

class Alg64 {
 public:
  virtual void Alg64Reserved() {}
  virtual DEVSECTORGROUPS* GetDevSectorGroups() { return devSectorGroups; }
  virtual DEVPARMS_64* GetDevParms64() { return devParms64; }
  virtual ~Alg64() = default;

 protected:
  DEVSECTORGROUPS* devSectorGroups = nullptr;
  DEVPARMS_64* devParms64 = nullptr;
};
