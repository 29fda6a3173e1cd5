#pragma once

namespace Library {

class CBank;

// Told of every change of a bank's locations, on the thread that made it
// (the main event loop): the bank view redraws what changed.
class IBankObserver {
public:
  // Every location at once (a load): location is CBank::kAllLocations.
  virtual void Bank_OnChanged(const CBank& bank, unsigned location) = 0;

protected:
  ~IBankObserver() = default;
};

}  // namespace Library
