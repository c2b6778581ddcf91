// Page-wise image operations: the host passes one window of its image
// buffer (ImagePageInfo) per call.
#pragma once

#include "AlgorithmTypes.h"
#include "ImagePageInfo.h"

class AlgImagePaging {
 public:
  virtual void AlgImagePagingReserved() {}
  virtual ~AlgImagePaging() = default;
  virtual int Program(ImagePageInfo& info) = 0;
  virtual int Verify(ImagePageInfo& info) = 0;
  virtual int VerifySecProt() = 0;
  virtual int Read(ImagePageInfo& info) = 0;
  // Query 0 is the only one answered with true; *out is set to null when
  // out is given.
  virtual bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) {
    if (out != nullptr) *out = nullptr;
    return query == AlgorithmTypes::ALG_SUPPORT_QUERY_0;
  }
};
