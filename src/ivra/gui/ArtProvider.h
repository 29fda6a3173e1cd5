#pragma once

class wxBitmap;
class wxImageList;

namespace Ivra {

// The built-in pictures of the in-house library.
enum EIcon {
  kIconDocument = 0,
  kIconPiano = 1,
  kIconSampleLibrary = 2,
  kIconWarning = 3,
  kIconTip = 4,
  kIconFolder = 5,
  kIconSettings = 6,
};

// A process-wide cache of small built-in pictures, made on first request. The
// cache keeps ownership of what it returns; Destroy releases everything (the
// application calls it at exit, while the toolkit still runs).
class CArtProvider {
public:
  static wxBitmap* GetBitmap16(EIcon icon);
  static wxBitmap* GetBitmap32(EIcon icon);
  // The seven 16-pixel pictures in EIcon order, with masks.
  static wxImageList* GetImageList16();
  static void Destroy();

  CArtProvider() = delete;
};

}  // namespace Ivra
