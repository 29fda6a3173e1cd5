#pragma once

namespace Ivra {
namespace Zip {

// Progress of packing or unpacking an archive, called on the thread that runs
// it after every block copied.
//
// No virtual destructor: users hold a reference and never delete through it.
class IZip {
public:
  // The share of all bytes done so far, 0 to 100. True cancels.
  virtual bool OnProgress(double percent) = 0;

protected:
  ~IZip() = default;
};

}  // namespace Zip
}  // namespace Ivra
