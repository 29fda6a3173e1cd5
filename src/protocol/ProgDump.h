#pragma once

#include <wx/string.h>

#include "ivra/port/PortMIDI.h"
#include "protocol/IProgDump.h"
#include "protocol/TransmitBase.h"
#include "quor/protocol/progdump/ProgDumpBase.h"
#include "quor/protocol/progdump/Result.h"

namespace Protocol {
namespace ProgDump {

// Fetches one program from a location of the drum (upload) or stores one
// into a location (download), one operation at a time. Every operation ends
// with exactly one report to the sink: its answer, a refusal or the time-out.
// Everything runs on the main event loop.
class CProgDump : public CTransmitBase, public Quor::Protocol::ProgDump::CProgDumpBase {
public:
  // Shared receive buffer size, header flags (header bytes 1, 2 and 4) and the
  // protocol version this client speaks.
  static constexpr unsigned kBufferSize = 256;
  static constexpr unsigned kHeaderFlags = 11;
  static constexpr unsigned kVersion = 3;
  // The largest program one frame of the transmit buffer carries.
  static constexpr unsigned kMaxProgramSize = 245;

  // Registers itself with the port as the program-dump protocol. Each
  // request waits replyTimeout milliseconds for its answer.
  CProgDump(Ivra::Port::CPortMIDI& port, IProgDump& sink,
            unsigned replyTimeout = CTransmitBase::kReplyTimeout);
  ~CProgDump() override;

  // Busy, sending nothing, while an operation is pending.
  [[nodiscard]] EResult ProgramUploadAsync(unsigned bank, unsigned program);
  // The data are copied into the frame before this returns. Busy while an
  // operation is pending; Error, sending nothing, for a program larger than
  // one frame carries (the detail text says so).
  [[nodiscard]] EResult ProgramDownloadAsync(const unsigned char* data, unsigned size,
                                             unsigned extra, unsigned bank, unsigned program);
  void Send_QryPerfFile(unsigned bank, unsigned program);
  void Send_DtaPerfFile(const unsigned char* data, unsigned size, unsigned extra, unsigned bank,
                        unsigned program);

  // The bank code on the wire: the bank number OR 0x40.
  [[nodiscard]] static unsigned TranslateBank(unsigned bank);
  [[nodiscard]] static wxString GetResultString(EResult result);
  [[nodiscard]] static wxString GetProtocolResultString(Quor::Protocol::ProgDump::EResult result);
  // Describes the last failure.
  [[nodiscard]] wxString GetDetailedResultString() const;

  void OnTimeout() override;
  int SendAsync(const Quor::CBitStreamO& stream) override;
  // A damaged frame may have been the awaited answer: the request goes again.
  void OnDamagedFrame() override;

  // Only the performance-file data and acknowledgement answer this client,
  // and only when they are about the pending request's bank and location;
  // the drum's other messages mean nothing to it.
  void OnRequest(const Quor::Protocol::ProgDump::CReqSendCC&) override {}
  void OnQuery(const Quor::Protocol::ProgDump::CQryPatch_EditBuffer&) override {}
  void OnData(const Quor::Protocol::ProgDump::CDtaPatch_EditBuffer&) override {}
  void OnQuery(const Quor::Protocol::ProgDump::CQryPatch_File&) override {}
  void OnData(const Quor::Protocol::ProgDump::CDtaPatch_File&) override {}
  void OnQuery(const Quor::Protocol::ProgDump::CQryPerf_EditBuffer&) override {}
  void OnData(const Quor::Protocol::ProgDump::CDtaPerf_EditBuffer&) override {}
  void OnQuery(const Quor::Protocol::ProgDump::CQryPerf_File&) override {}
  void OnData(const Quor::Protocol::ProgDump::CDtaPerf_File& message) override;
  void OnAck(const Quor::Protocol::ProgDump::CAckPerf_File& message) override;

private:
  enum EState {
    kIdle = 0,
    kUpload = 1,
    kDownload = 2,
  };

  // Whether a message from the drum answers the pending request: a reply
  // names the bank code and location it is about.
  [[nodiscard]] bool IsAnswer(unsigned bankCode, unsigned location) const;

  EState m_state;
  IProgDump& m_sink;
  wxString m_detail;
  // The bank code and location of the pending request.
  unsigned m_pendingBank = 0;
  unsigned m_pendingProgram = 0;
};

}  // namespace ProgDump
}  // namespace Protocol
