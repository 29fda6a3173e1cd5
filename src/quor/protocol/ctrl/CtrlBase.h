#pragma once

#include "quor/BitStream.h"
#include "quor/port/Info.h"
#include "quor/port/PortBase.h"
#include "quor/port/ProtocolBase.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

class CQryVersion;
class CRpyVersion;
class CQryProtocol;
class CRpyProtocol;
class CReqReboot;
class CReqBoot;
class CQryVersionSpec;
class CRpyVersionSpec;
class CReqSetSerial;
class CAckSetSerial;

// The control protocol (identifier 7, version 0): software version, the list
// of protocols the drum speaks, and a few device requests. Received frames
// become message objects that live for the duration of one handler call.
class CCtrlBase : public Port::CProtocolBase {
public:
  static constexpr uint32_t kVersion = 0;
  static constexpr unsigned kLastMessageID = 9;

  explicit CCtrlBase(Port::CPortBase& port);

  // Called by the port's OnReceive, on the thread that receives (the GUI
  // thread). Builds the message for the frame's identifier and hands it to its
  // handler. Frames of another protocol version, with an unknown identifier,
  // or whose payload does not hold the message's fields, reach no handler.
  void OnReceive(const CBitStreamI& stream, const Port::SInfoI& info) override;
  Port::EProtocolID GetProtocolID() const override { return Port::kProtocolID_Ctrl; }

  virtual void OnRequest(const CQryVersion& message) = 0;
  virtual void OnRequest(const CQryProtocol& message) = 0;
  virtual void OnRequest(const CReqReboot& message) = 0;
  virtual void OnRequest(const CReqBoot& message) = 0;
  virtual void OnRequest(const CQryVersionSpec& message) = 0;
  virtual void OnRequest(const CReqSetSerial& message) = 0;
  virtual void OnReply(const CRpyVersion& message) = 0;
  virtual void OnReply(const CRpyProtocol& message) = 0;
  virtual void OnReply(const CRpyVersionSpec& message) = 0;
  virtual void OnReply(const CAckSetSerial& message) = 0;

protected:
  ~CCtrlBase() = default;
};

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
