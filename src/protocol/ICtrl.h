#pragma once

namespace Protocol {

// Where the control client reports the end of a handshake. Called on the main
// event loop, from a reply's dispatch or from the reply timer.
class ICtrl {
public:
  // Fixed underlying type: a value outside the list is still a value, and
  // GetResultString has a text for it.
  enum EResult : int {
    Success = 0,
    Error = 1,    // a reply came that does not fit the handshake step
    NoReply = 2,  // no reply within the time-out
  };

  virtual void Ctrl_OnDone(EResult result) = 0;

protected:
  ~ICtrl() = default;
};

}  // namespace Protocol
