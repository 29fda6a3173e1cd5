#pragma once

#include <cstdint>

#include <wx/string.h>

#include "ivra/port/PortMIDI.h"
#include "protocol/ICtrl.h"
#include "protocol/TransmitBase.h"
#include "quor/protocol/ctrl/CtrlBase.h"

namespace Protocol {

// The handshake with the drum over the control protocol: the software version
// and build first, then the list of protocols the drum speaks. What it learns
// is kept; judging it is the owner's business. Everything runs on the main
// event loop: replies come from the port's dispatch, the time-out from the
// reply timer.
class CCtrl : public Quor::Protocol::Ctrl::CCtrlBase, public CTransmitBase {
public:
  // Registers itself with the port as the control protocol. Each query waits
  // replyTimeout milliseconds for its answer.
  CCtrl(Ivra::Port::CPortMIDI& port, ICtrl& sink,
        unsigned replyTimeout = CTransmitBase::kReplyTimeout);
  ~CCtrl() override;

  // Starts (or starts over) the handshake; the outcome comes through
  // Ctrl_OnDone.
  void HandshakeAsync();
  void Send_QryVersionSpec();
  void Send_QryProtocol();

  // -1 until a version reply came; 0xFFFF when the drum reported none.
  [[nodiscard]] int32_t GetVersion() const { return m_version; }
  [[nodiscard]] int32_t GetBuild() const { return m_build; }
  [[nodiscard]] bool ProgDump_IsSupported() const { return m_progDumpSupported; }
  // -1 until a protocol list came.
  [[nodiscard]] int32_t ProgDump_GetVersion() const { return m_progDumpVersion; }

  [[nodiscard]] static wxString GetResultString(ICtrl::EResult result);

  // The drum's requests mean nothing to the computer's side.
  void OnRequest(const Quor::Protocol::Ctrl::CQryVersion&) override {}
  void OnRequest(const Quor::Protocol::Ctrl::CQryProtocol&) override {}
  void OnRequest(const Quor::Protocol::Ctrl::CReqReboot&) override {}
  void OnRequest(const Quor::Protocol::Ctrl::CReqBoot&) override {}
  void OnRequest(const Quor::Protocol::Ctrl::CQryVersionSpec&) override {}
  void OnRequest(const Quor::Protocol::Ctrl::CReqSetSerial&) override {}
  void OnReply(const Quor::Protocol::Ctrl::CRpyVersion&) override {}
  void OnReply(const Quor::Protocol::Ctrl::CRpyProtocol& reply) override;
  void OnReply(const Quor::Protocol::Ctrl::CRpyVersionSpec& reply) override;
  void OnReply(const Quor::Protocol::Ctrl::CAckSetSerial&) override {}

  // A damaged frame may have been the awaited reply: the query goes again.
  void OnDamagedFrame() override;

  void OnTimeout() override;
  int SendAsync(const Quor::CBitStreamO& stream) override;

private:
  enum EStep {
    kIdle = 0,
    kWaitVersion = 1,
    kWaitProtocol = 2,
  };

  ICtrl& m_sink;
  int m_step;
  int32_t m_version;
  int32_t m_build;
  bool m_progDumpSupported;
  int32_t m_progDumpVersion;
};

}  // namespace Protocol
