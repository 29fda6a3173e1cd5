#include "emulator/Responder.h"

#include "quor/BitStream.h"
#include "quor/CRC.h"
#include "quor/port/PortMIDIBase.h"
#include "quor/protocol/ctrl/AckSetSerial.h"
#include "quor/protocol/ctrl/CtrlBase.h"
#include "quor/protocol/ctrl/QryProtocol.h"
#include "quor/protocol/ctrl/QryVersion.h"
#include "quor/protocol/ctrl/QryVersionSpec.h"
#include "quor/protocol/ctrl/ReqBoot.h"
#include "quor/protocol/ctrl/ReqReboot.h"
#include "quor/protocol/ctrl/ReqSetSerial.h"
#include "quor/protocol/ctrl/RpyProtocol.h"
#include "quor/protocol/ctrl/RpyVersion.h"
#include "quor/protocol/ctrl/RpyVersionSpec.h"
#include "quor/protocol/progdump/AckPerf_File.h"
#include "quor/protocol/progdump/DtaPatch_EditBuffer.h"
#include "quor/protocol/progdump/DtaPatch_File.h"
#include "quor/protocol/progdump/DtaPerf_EditBuffer.h"
#include "quor/protocol/progdump/DtaPerf_File.h"
#include "quor/protocol/progdump/Header.h"
#include "quor/protocol/progdump/ProgDumpBase.h"
#include "quor/protocol/progdump/QryPatch_EditBuffer.h"
#include "quor/protocol/progdump/QryPatch_File.h"
#include "quor/protocol/progdump/QryPerf_EditBuffer.h"
#include "quor/protocol/progdump/QryPerf_File.h"
#include "quor/protocol/progdump/ReqSendCC.h"

namespace Emulator {

namespace {

namespace Ctrl = Quor::Protocol::Ctrl;
namespace ProgDump = Quor::Protocol::ProgDump;
using Quor::Port::CPortMIDIBase;
using Frame = std::vector<uint8_t>;

// The drum keeps data messages with header bytes 1, 2 and 4, as the manager
// sends them.
constexpr uint32_t kHeaderFlags = ProgDump::kHeaderFlags_Default;
constexpr uint8_t kBankBit = 0x40;
// Large enough for the largest frame: prolog, header, 256 bytes packed, epilog.
constexpr uint32_t kFrameBuffer = 512;

using EFault = SSettings::EFault;

// The faults that change what the drum sends, for the request at hand.
struct SPlan {
  bool ignore = false;  // silence: as if the request never came
  EFault fault = EFault::kNone;
  uint8_t ackCode = 0;  // kAckCode
};

bool Hits(const SSettings::SFault& fault, unsigned request) {
  return fault.kind != EFault::kNone && fault.at != 0 && request >= fault.at &&
         request - fault.at < fault.count;
}

// Cut off after two bytes of its own: the drum begins a message and starts
// over, as after a reset or a merger that switched sources.
const Frame kInterrupted = {0xF0, 0x01, 0x02};

}  // namespace

// The drum's end of the MIDI framing: what its protocols reply is collected.
class CResponder::CPort : public CPortMIDIBase {
public:
  CPort() : CPortMIDIBase(0x7F) {}

  void Send(Quor::Port::CProtocolBase*, const Quor::CBitStreamO& stream) override {
    Collect(stream);
  }
  int SendAsync(Quor::Port::CProtocolBase*, const Quor::CBitStreamO& stream) override {
    Collect(stream);
    return 0;
  }
  void Reply(Quor::Port::CProtocolBase*, const Quor::CBitStreamO& stream) override {
    Collect(stream);
  }
  int ReplyAsync(Quor::Port::CProtocolBase*, const Quor::CBitStreamO& stream) override {
    Collect(stream);
    return 0;
  }
  void ReplyVoid() override {}
  std::string GetNativeErrorString(const Quor::Port::SResult&) override { return std::string(); }

  // Starts one received message; the protocols reach the context through it.
  void Begin(CResponder::SContext& context) {
    m_context = &context;
    m_replies.clear();
  }
  CResponder::SContext& Context() { return *m_context; }
  std::vector<Frame> TakeReplies() { return std::move(m_replies); }

  // Counts the request and tells what to do with it.
  SPlan Plan(bool progDump) {
    const SSettings& settings = m_context->settings;
    SPlan plan;
    const unsigned number = ++m_context->requests;
    plan.ignore = settings.silence == SSettings::ESilence::kAll ||
                  (progDump && settings.silence == SSettings::ESilence::kProgDump);
    const SSettings::SFault first{settings.fault, settings.faultAt, settings.faultCount,
                                  settings.faultAckCode};
    const SSettings::SFault* hit = Hits(first, number) ? &first : nullptr;
    for (const SSettings::SFault& fault : settings.moreFaults) {
      if (Hits(fault, number)) {
        hit = &fault;
      }
    }
    if (hit) {
      plan.fault = hit->kind;
      plan.ackCode = hit->ackCode;
    }
    return plan;
  }

  // The reply, or the other message when the plan wants an unexpected one.
  template <typename TReply, typename TOther>
  void Respond(const SPlan& plan, const TReply& reply, const TOther& other) {
    if (plan.ignore) {
      return;
    }
    if (plan.fault == EFault::kUnexpected) {
      Answer(other, plan);
    } else {
      Answer(reply, plan);
    }
  }

  // Writes the message as the reply, spoilt as the plan says.
  template <typename TMessage>
  void Answer(const TMessage& message, const SPlan& plan) {
    if (plan.fault == EFault::kNoReply) {
      return;
    }
    unsigned char buffer[kFrameBuffer];
    Quor::CBitStreamO stream(buffer, kFrameBuffer * 8);
    const uint32_t length = message.Write(&stream);
    if (length == 0) {
      return;
    }
    message.GetProtocol()->Reply(stream);
    Frame& frame = m_replies.back();
    if (plan.fault == EFault::kBadCheck) {
      frame[frame.size() - 2] ^= 0x01;
    } else if (plan.fault == EFault::kBadManufacturer) {
      // Only the manufacturer is wrong: the check byte still fits the frame.
      frame[1] = 0x41;
      frame[frame.size() - 2] =
          CPortMIDIBase::CheckByte(Quor::CRC::Get16(frame.data(), frame.size() - 2, 0xFFFF));
    } else if (plan.fault == EFault::kDuplicate) {
      m_replies.push_back(frame);
    } else if (plan.fault == EFault::kInterrupted) {
      m_replies.insert(m_replies.end() - 1, kInterrupted);
    }
  }

private:
  void Collect(const Quor::CBitStreamO& stream) {
    const unsigned char* bytes = stream.GetBuffer();
    m_replies.emplace_back(bytes, bytes + stream.GetPos() / 8);
  }

  CResponder::SContext* m_context = nullptr;
  std::vector<Frame> m_replies;
};

// The control protocol: version and protocol list, serial number.
class CResponder::CCtrl final : public Ctrl::CCtrlBase {
public:
  CCtrl(CPort& port) : CCtrlBase(port), m_port(port) { port.RegisterProtocol(this); }
  ~CCtrl() { m_port.UnregisterProtocol(this); }

  void OnRequest(const Ctrl::CQryVersion&) override {
    const SSettings& settings = m_port.Context().settings;
    Ctrl::CRpyVersion reply(*this);
    reply.SetMajor(static_cast<uint8_t>(settings.version >> 8));
    reply.SetMinor(static_cast<uint8_t>(settings.version & 0xFF));
    reply.SetBuild(settings.build);
    reply.SetDeviceType(1);
    reply.SetSerial(m_port.Context().serial);
    m_port.Respond(m_port.Plan(false), reply, ProtocolList());
  }

  void OnRequest(const Ctrl::CQryVersionSpec&) override {
    m_port.Respond(m_port.Plan(false), VersionSpec(), ProtocolList());
  }

  void OnRequest(const Ctrl::CQryProtocol&) override {
    m_port.Respond(m_port.Plan(false), ProtocolList(), VersionSpec());
  }

  void OnRequest(const Ctrl::CReqSetSerial& request) override {
    const SPlan plan = m_port.Plan(false);
    if (!plan.ignore) {
      m_port.Context().serial = request.GetSerial();
    }
    Ctrl::CAckSetSerial ack(*this);
    ack.SetResult(0);
    m_port.Respond(plan, ack, VersionSpec());
  }

  // Nothing to restart in an emulation; these get no answer.
  void OnRequest(const Ctrl::CReqReboot&) override { Unanswered(); }
  void OnRequest(const Ctrl::CReqBoot&) override { Unanswered(); }

  // Replies are what the drum sends, not what it gets.
  void OnReply(const Ctrl::CRpyVersion&) override {}
  void OnReply(const Ctrl::CRpyProtocol&) override {}
  void OnReply(const Ctrl::CRpyVersionSpec&) override {}
  void OnReply(const Ctrl::CAckSetSerial&) override {}

private:
  void Unanswered() {
    const SPlan plan = m_port.Plan(false);
    if (!plan.ignore && plan.fault == EFault::kUnexpected) {
      m_port.Answer(VersionSpec(), plan);
    }
  }

  Ctrl::CRpyVersionSpec VersionSpec() {
    const SSettings& settings = m_port.Context().settings;
    Ctrl::CRpyVersionSpec reply(*this);
    reply.SetResult(static_cast<Ctrl::EResult>(settings.versionResult));
    reply.SetVersion(settings.version);
    reply.SetBuild(settings.build);
    return reply;
  }

  Ctrl::CRpyProtocol ProtocolList() {
    const SSettings& settings = m_port.Context().settings;
    Ctrl::CRpyProtocol reply(*this);
    reply.SetSupported(Quor::Port::kProtocolID_Ctrl, true);
    reply.SetVersion(Quor::Port::kProtocolID_Ctrl, static_cast<int>(Ctrl::CCtrlBase::kVersion));
    if (settings.progDumpVersion != SSettings::kNoProgDump) {
      reply.SetSupported(Quor::Port::kProtocolID_ProgDump, true);
      reply.SetVersion(Quor::Port::kProtocolID_ProgDump, settings.progDumpVersion);
    }
    return reply;
  }

  CPort& m_port;
};

// The program-dump protocol: performance files in 8 banks of 50 locations.
class CResponder::CProgDump final : public ProgDump::CProgDumpBase {
public:
  CProgDump(CPort& port, uint32_t version)
      : CProgDumpBase(port, kSharedBufferSize, kHeaderFlags, version), m_port(port) {
    port.RegisterProtocol(this);
  }
  ~CProgDump() { m_port.UnregisterProtocol(this); }

  void OnQuery(const ProgDump::CQryPerf_File& query) override {
    const SPlan plan = m_port.Plan(true);
    if (plan.ignore) {
      return;
    }
    const unsigned char bank = query.GetBank();
    const unsigned char location = query.GetLocation();
    if (plan.fault == EFault::kUnexpected) {
      m_port.Answer(Ack(bank, location, ProgDump::kResult_Success), plan);
      return;
    }
    if (plan.fault == EFault::kAckCode) {
      m_port.Answer(Ack(bank, location, plan.ackCode), plan);
      return;
    }
    unsigned index = 0;
    const SProgram* program =
        BankIndex(bank, &index) ? m_port.Context().memory.Get(index, location) : nullptr;
    if (!program) {
      m_port.Answer(Ack(bank, location, ProgDump::kResult_FileDoesNotExist), plan);
      return;
    }
    m_port.Answer(Data(bank, location, *program), plan);
  }

  void OnData(const ProgDump::CDtaPerf_File& data) override {
    const SPlan plan = m_port.Plan(true);
    if (plan.ignore) {
      return;
    }
    SContext& context = m_port.Context();
    const unsigned char bank = data.GetHeader1();
    const unsigned char location = data.GetHeader2();
    uint32_t result = ProgDump::kResult_Success;
    if (plan.fault == EFault::kAckCode) {
      result = plan.ackCode;
    } else if (context.settings.memoryProtected) {
      result = ProgDump::kResult_MemoryProtected;
    }
    if (result == ProgDump::kResult_Success) {
      // The data live in the protocol's shared buffer until the next data
      // message: the memory keeps a copy.
      SProgram program;
      program.extra = data.GetHeader4();
      program.data.assign(data.GetData(), data.GetData() + data.GetLength());
      unsigned index = 0;
      if (BankIndex(bank, &index) && context.memory.Set(index, location, program)) {
        context.stored = true;
      } else {
        result = ProgDump::kResult_WriteError;
      }
    }
    if (plan.fault == EFault::kUnexpected) {
      unsigned index = 0;
      const SProgram* stored =
          BankIndex(bank, &index) ? context.memory.Get(index, location) : nullptr;
      m_port.Answer(Data(bank, location, stored ? *stored : SProgram()), plan);
      return;
    }
    m_port.Answer(Ack(bank, location, result), plan);
  }

  // The manager uses none of these; the drum takes them and does not answer.
  void OnRequest(const ProgDump::CReqSendCC&) override { Unanswered(); }
  void OnQuery(const ProgDump::CQryPatch_EditBuffer&) override { Unanswered(); }
  void OnData(const ProgDump::CDtaPatch_EditBuffer&) override { Unanswered(); }
  void OnQuery(const ProgDump::CQryPatch_File&) override { Unanswered(); }
  void OnData(const ProgDump::CDtaPatch_File&) override { Unanswered(); }
  void OnQuery(const ProgDump::CQryPerf_EditBuffer&) override { Unanswered(); }
  void OnData(const ProgDump::CDtaPerf_EditBuffer&) override { Unanswered(); }
  // Acknowledgements are what the drum sends.
  void OnAck(const ProgDump::CAckPerf_File&) override {}

private:
  void Unanswered() {
    const SPlan plan = m_port.Plan(true);
    if (plan.ignore) {
      return;
    }
    if (plan.fault == EFault::kUnexpected) {
      m_port.Answer(Ack(kBankBit, 0, ProgDump::kResult_Success), plan);
    } else if (plan.fault == EFault::kAckCode) {
      m_port.Answer(Ack(kBankBit, 0, plan.ackCode), plan);
    }
  }

  // Bank codes are the bank number OR 0x40.
  static bool BankIndex(unsigned char code, unsigned* bank) {
    if ((code & kBankBit) == 0 || (code & ~kBankBit) >= CMemory::kBanks) {
      return false;
    }
    *bank = code & ~kBankBit;
    return true;
  }

  ProgDump::CAckPerf_File Ack(unsigned char bank, unsigned char location, uint32_t result) {
    ProgDump::CAckPerf_File ack(*this);
    ack.SetBank(bank);
    ack.SetLocation(location);
    ack.SetResult(static_cast<ProgDump::EResult>(result));
    return ack;
  }

  // The message borrows the program's bytes; it is written before they go.
  ProgDump::CDtaPerf_File Data(unsigned char bank, unsigned char location,
                               const SProgram& program) {
    ProgDump::CDtaPerf_File data(*this, kHeaderFlags);
    data.SetHeader1(bank);
    data.SetHeader2(location);
    data.SetHeader4(program.extra);
    data.SetData(program.data.data(), static_cast<uint32_t>(program.data.size()));
    return data;
  }

  CPort& m_port;
};

CResponder::CResponder(const SSettings& settings) : m_port(std::make_unique<CPort>()) {
  m_ctrl = std::make_unique<CCtrl>(*m_port);
  if (settings.progDumpVersion != SSettings::kNoProgDump) {
    m_progDump =
        std::make_unique<CProgDump>(*m_port, static_cast<uint32_t>(settings.progDumpVersion));
  }
}

CResponder::~CResponder() {
  m_progDump.reset();
  m_ctrl.reset();
}

std::vector<std::vector<uint8_t>> CResponder::Handle(const uint8_t* message, size_t length,
                                                     SContext& context) {
  m_port->Begin(context);
  const Quor::CBitStreamI stream(message, static_cast<uint32_t>(length * 8));
  // A frame that fails the checks reaches no protocol: no reply, not counted.
  (void)m_port->OnReceive(stream);
  return m_port->TakeReplies();
}

}  // namespace Emulator
