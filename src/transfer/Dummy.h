#pragma once

#include "ivra/zip/IZip.h"

namespace Queue {

// The progress sink of the archive jobs: packing and unpacking report no
// progress and are never cancelled.
class CDummy : public Ivra::Zip::IZip {
public:
  bool OnProgress(double) override { return false; }
};

extern CDummy s_dummyProgress;

}  // namespace Queue
