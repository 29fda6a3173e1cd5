#pragma once

#include <cstdint>
#include <string>

#include "quor/BitStream.h"
#include "quor/port/Info.h"
#include "quor/port/ProtocolID.h"
#include "quor/port/Result.h"

namespace Quor {
namespace Port {

class CPortBase;

// One protocol on a port: it knows its identifier and version, frames its
// messages through the port and receives the frames the port has checked.
// A protocol registers itself with its port while it lives; the port does not
// own it.
class CProtocolBase {
public:
  constexpr CProtocolBase(CPortBase* port, uint32_t version) : m_version(version), m_port(port) {}
  CProtocolBase(const CProtocolBase&) = delete;
  CProtocolBase& operator=(const CProtocolBase&) = delete;

  // Called on the thread that receives when a frame this protocol sent has
  // gone out, for a protocol that follows its sends only.
  virtual void OnSendDone(int transactionID);
  // Whether OnSendDone is wanted. By default it is not: a completion nobody
  // follows would only wake the receiving thread once more for every frame.
  virtual bool FollowsSends() const;
  // Called by the port on the thread that receives (the GUI thread) for every
  // frame that passed the port's checks. The stream stands after the prolog;
  // info describes the frame and is valid during the call.
  virtual void OnReceive(const CBitStreamI& stream, const SInfoI& info) = 0;
  virtual void OnOpen();
  virtual void OnClose();
  virtual void OnError(const SResult& result);
  virtual EProtocolID GetProtocolID() const = 0;
  // Called by the port, on the thread that receives, for a frame of the
  // drum's maker that arrived damaged (a wrong check byte, too short, or a
  // payload that does not hold its message's fields), which may have been the
  // reply this protocol waits for: the protocol identifier of a damaged frame
  // cannot be trusted, so every registered protocol hears of it. By default
  // nothing happens.
  virtual void OnDamagedFrame();

  // Hand a finished frame (the stream's first GetPos() / 8 bytes) to the port.
  void Send(const CBitStreamO& stream);
  // The transaction identifier, or -1 when the frame could not go out.
  int SendAsync(const CBitStreamO& stream);
  void Reply(const CBitStreamO& stream);
  int ReplyAsync(const CBitStreamO& stream);
  void ReplyVoid();

  void MsgProlog(CBitStreamO* stream, unsigned messageID, SInfoO* info) const;
  void MsgEpilog(CBitStreamO* stream) const;
  void MsgProlog(const CBitStreamI& stream, unsigned messageID, SInfoI* info) const;
  void MsgEpilog(const CBitStreamI& stream) const;

  std::string GetErrorString(const SResult& result);

  uint32_t GetProtocolVersion() const { return m_version; }
  CPortBase* GetPort() const { return m_port; }

protected:
  // Protocols are owned and destroyed as what they are, never through this base.
  ~CProtocolBase() = default;

private:
  uint32_t m_version;
  CPortBase* m_port;
};

}  // namespace Port
}  // namespace Quor
