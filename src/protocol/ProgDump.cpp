#include "protocol/ProgDump.h"

#include "ivra/port/PortMIDI.h"
#include "quor/protocol/progdump/AckPerf_File.h"
#include "quor/protocol/progdump/DtaPerf_File.h"
#include "quor/protocol/progdump/QryPerf_File.h"
#include "quor/protocol/progdump/Result.h"

namespace Protocol {
namespace ProgDump {

namespace Wire = Quor::Protocol::ProgDump;

CProgDump::CProgDump(Ivra::Port::CPortMIDI& port, IProgDump& sink, unsigned replyTimeout)
    : CTransmitBase(replyTimeout),
      CProgDumpBase(port, kBufferSize, kHeaderFlags, kVersion),
      m_state(kIdle),
      m_sink(sink) {
  port.RegisterProtocol(this);
}

CProgDump::~CProgDump() {
  StopTimer();
  GetPort()->UnregisterProtocol(this);
}

EResult CProgDump::ProgramUploadAsync(unsigned bank, unsigned program) {
  if (m_state != kIdle) {
    return Busy;
  }
  Send_QryPerfFile(bank, program);
  m_state = kUpload;
  m_pendingBank = TranslateBank(bank);
  m_pendingProgram = program;
  return Success;
}

EResult CProgDump::ProgramDownloadAsync(const unsigned char* data, unsigned size, unsigned extra,
                                        unsigned bank, unsigned program) {
  if (m_state != kIdle) {
    return Busy;
  }
  if (size > kMaxProgramSize) {
    // Refused before anything is written: the frame would not fit, and a
    // request that never went out must not wait for an answer.
    m_detail = wxString::Format("Program too large (%u bytes, max is %u)", size, kMaxProgramSize);
    return Error;
  }
  Send_DtaPerfFile(data, size, extra, bank, program);
  m_state = kDownload;
  m_pendingBank = TranslateBank(bank);
  m_pendingProgram = program;
  return Success;
}

void CProgDump::Send_QryPerfFile(unsigned bank, unsigned program) {
  Wire::CQryPerf_File query(*this);
  query.SetBank(static_cast<unsigned char>(TranslateBank(bank)));
  query.SetLocation(static_cast<unsigned char>(program));
  SendAsyncTimeout(query);
}

void CProgDump::Send_DtaPerfFile(const unsigned char* data, unsigned size, unsigned extra,
                                 unsigned bank, unsigned program) {
  Wire::CDtaPerf_File message(*this, kHeaderFlags);
  message.SetHeader1(static_cast<unsigned char>(TranslateBank(bank)));
  message.SetHeader2(static_cast<unsigned char>(program));
  message.SetHeader4(static_cast<unsigned char>(extra));
  message.SetData(data, size);
  SendAsyncTimeout(message);
}

unsigned CProgDump::TranslateBank(unsigned bank) {
  return (bank & 0xFF) | 0x40;
}

wxString CProgDump::GetResultString(EResult result) {
  switch (result) {
    case Success:
      return "Success";
    case NoReply:
      return "No reply";
    case Busy:
      return "Busy";
    default:
      return "Error";
  }
}

wxString CProgDump::GetProtocolResultString(Wire::EResult result) {
  switch (result) {
    case Wire::kResult_Success:
      return "Success";
    case Wire::kResult_FileDoesNotExist:
      return "File does not exist";
    case Wire::kResult_MemoryProtected:
      return "Memory is protected";
    case Wire::kResult_ChecksumError:
      return "Checksum error";
    case Wire::kResult_WriteError:
      return "Write error";
    case Wire::kResult_ReadError:
      return "Read error";
  }
  return "Unknown error";
}

wxString CProgDump::GetDetailedResultString() const {
  return m_detail;
}

void CProgDump::OnTimeout() {
  if (RepeatAfterTimeout()) {
    m_sink.ProgDump_OnRepeat(GetSendCount(), kMaxRepeats + 1);
    return;
  }
  m_detail = "No reply from drum";
  const EState pending = m_state;
  m_state = kIdle;
  if (pending == kUpload) {
    m_sink.ProgDump_OnData(NoReply, IProgDump::SData());
  } else {
    m_sink.ProgDump_OnDone(NoReply);
  }
}

int CProgDump::SendAsync(const Quor::CBitStreamO& stream) {
  return CProgDumpBase::SendAsync(stream);
}

// A repeated store writes the same data into the same location again, so a
// download may go again as safely as an upload.
void CProgDump::OnDamagedFrame() {
  if (m_state != kIdle) {
    (void)RepeatAfterDamage();
  }
}

// The fields travel 7-bit-safe, as the request wrote them.
bool CProgDump::IsAnswer(unsigned bankCode, unsigned location) const {
  return bankCode == (m_pendingBank & 0x7F) && location == (m_pendingProgram & 0x7F);
}

// A message that answers no pending request (none of its kind is pending, or
// it is about another location, such as the late answer to a request that
// timed out) is dropped without touching the reply timer: the pending
// operation still ends by its own answer or its time-out, and no program is
// taken for the wrong location.
void CProgDump::OnData(const Wire::CDtaPerf_File& message) {
  if (m_state != kUpload || !IsAnswer(message.GetHeader1(), message.GetHeader2())) {
    return;
  }
  StopTimer();
  RequestAnswered();
  m_state = kIdle;
  IProgDump::SData record;
  record.bank = message.GetHeader1();
  record.program = message.GetHeader2();
  record.extra = message.GetHeader4();
  record.size = message.GetLength();
  record.data = message.GetData();
  m_sink.ProgDump_OnData(Success, record);
}

void CProgDump::OnAck(const Wire::CAckPerf_File& message) {
  if (m_state == kIdle || !IsAnswer(message.GetBank(), message.GetLocation())) {
    return;
  }
  StopTimer();
  RequestAnswered();
  const EState pending = m_state;
  m_state = kIdle;
  const Wire::EResult r = message.GetResult();
  if (pending == kDownload) {
    if (r == Wire::kResult_Success) {
      m_sink.ProgDump_OnDone(Success);
      return;
    }
    m_detail = GetProtocolResultString(r);
    m_sink.ProgDump_OnDone(Error);
    return;
  }
  // An upload: an empty location is acknowledged with "File does not exist"
  // and ends the upload without data.
  if (r == Wire::kResult_FileDoesNotExist) {
    m_sink.ProgDump_OnDone(Success);
    return;
  }
  if (r != Wire::kResult_Success) {
    m_detail = GetProtocolResultString(r);
  }
  m_sink.ProgDump_OnDone(Error);
}

}  // namespace ProgDump
}  // namespace Protocol
