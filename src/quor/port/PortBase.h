#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "quor/BitStream.h"
#include "quor/port/Info.h"
#include "quor/port/ProtocolID.h"
#include "quor/port/Result.h"

namespace Quor {
namespace Port {

class CProtocolBase;

enum EPortType : uint32_t {
  kPortType_USB = 0,
  kPortType_MIDI = 1,
};

// A transport end: frames outgoing messages, checks incoming frames and hands
// each to the protocol registered for its identifier. Protocols register and
// unregister themselves; the port never owns them. Everything runs on the
// thread that receives (the GUI thread), so the registry is not locked.
class CPortBase {
public:
  CPortBase();
  CPortBase(const CPortBase&) = delete;
  CPortBase& operator=(const CPortBase&) = delete;
  virtual ~CPortBase();

  // Puts the protocol into the slot of its identifier, replacing whatever
  // was there.
  virtual void RegisterProtocol(CProtocolBase* protocol);
  // Empties the slot of the protocol's identifier, whatever the slot held.
  virtual void UnregisterProtocol(CProtocolBase* protocol);

  // Checks one received frame (the stream spans exactly its bytes) and
  // dispatches it; returns an SResult code. A frame that fails a check
  // reaches no protocol.
  virtual int OnReceive(const CBitStreamI& stream) = 0;
  virtual void Send(CProtocolBase* protocol, const CBitStreamO& stream) = 0;
  // The transaction identifier, or -1 when the frame could not go out.
  virtual int SendAsync(CProtocolBase* protocol, const CBitStreamO& stream) = 0;
  virtual void Reply(CProtocolBase* protocol, const CBitStreamO& stream) = 0;
  virtual int ReplyAsync(CProtocolBase* protocol, const CBitStreamO& stream) = 0;
  virtual void ReplyVoid() = 0;
  virtual uint32_t GetPrologSize() const = 0;
  virtual uint32_t GetEpilogSize() const = 0;
  virtual EPortType GetType() const = 0;
  virtual uint32_t GetPeerRecvBufferSize() const = 0;
  // Texts for 0 and for the codes the framework does not know itself.
  virtual std::string GetNativeErrorString(const SResult& result) = 0;
  virtual void MsgProlog(const CProtocolBase* protocol, CBitStreamO* stream, unsigned messageID,
                         SInfoO* info) = 0;
  virtual void MsgEpilog(const CProtocolBase* protocol, CBitStreamO* stream) = 0;
  // Reading: the prolog copies the checked frame's record; the epilog steps
  // over the end of the frame. Neither reads anything.
  virtual void MsgProlog(const CProtocolBase* protocol, const CBitStreamI& stream,
                         unsigned messageID, SInfoI* info) = 0;
  virtual void MsgEpilog(const CProtocolBase* protocol, const CBitStreamI& stream) = 0;

  bool IsProtocolRegistered(EProtocolID id) const;
  bool IsProtocolHandlerRegistered(const CProtocolBase* protocol) const;
  // The version of the protocol in the slot; 0 for an empty slot.
  uint32_t GetProtocolVersion(EProtocolID id) const;
  // Tell every slot, placeholders included, in identifier order.
  void OnOpen();
  void OnClose();
  void OnError(const SResult& result);
  void OnDamagedFrame();
  std::string GetErrorString(const SResult& result);

protected:
  // The protocol in slot id; the placeholder for an empty slot. id < kProtocolCount.
  CProtocolBase* GetSlot(uint32_t id) const { return m_protocols[id]; }

private:
  std::array<CProtocolBase*, kProtocolCount> m_protocols;
};

}  // namespace Port
}  // namespace Quor
