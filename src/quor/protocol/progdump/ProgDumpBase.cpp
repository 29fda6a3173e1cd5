/*
 * Turns each received frame into a message object of the type its identifier names, and passes
 * that object to the matching virtual handler. The unpack buffer's size is fixed by the first
 * instance constructed; after that each thread that asks for the buffer allocates its own of that
 * size and gets the same one back on later calls. A frame that cannot be read as its message is
 * reported as damaged instead.
 */
#include "quor/protocol/progdump/ProgDumpBase.h"

#include <memory>

#include "quor/port/ReadAndHandle.h"
#include "quor/protocol/progdump/AckPerf_File.h"
#include "quor/protocol/progdump/DtaPatch_EditBuffer.h"
#include "quor/protocol/progdump/DtaPatch_File.h"
#include "quor/protocol/progdump/DtaPerf_EditBuffer.h"
#include "quor/protocol/progdump/DtaPerf_File.h"
#include "quor/protocol/progdump/QryPatch_EditBuffer.h"
#include "quor/protocol/progdump/QryPatch_File.h"
#include "quor/protocol/progdump/QryPerf_EditBuffer.h"
#include "quor/protocol/progdump/QryPerf_File.h"
#include "quor/protocol/progdump/ReqSendCC.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

CProgDumpBase::CProgDumpBase(Port::CPortBase& port, uint32_t sharedBufferSize, uint32_t headerFlags,
                             uint32_t version)
    : CProtocolBase(&port, version), m_headerFlags(headerFlags) {
  uint32_t unset = 0;
  // Zero means not set yet, so the exchange succeeds only once: after a first instance with 256, a
  // second asking for 1024 leaves 256. A request for 0 is stored as 1, since a stored 0 would
  // still read as unset.
  s_sharedBufferSize.compare_exchange_strong(unset, sharedBufferSize > 0 ? sharedBufferSize : 1);
}

std::atomic<uint32_t> CProgDumpBase::s_sharedBufferSize{0};

CArray<unsigned char> CProgDumpBase::GetSharedBuffer() {
  const uint32_t size = s_sharedBufferSize.load();
  if (size == 0) {
    return {nullptr, 0};
  }
  // Kept until the thread ends: data handed to a handler point into it.
  thread_local std::unique_ptr<unsigned char[]> buffer;
  // Allocated on the thread's first call only. The size never changes once set, so the buffer
  // never has to grow and earlier pointers into it stay good.
  if (!buffer) {
    buffer = std::make_unique<unsigned char[]>(size);
  }
  return {buffer.get(), size};
}

void CProgDumpBase::OnReceive(const CBitStreamI& stream, const Port::SInfoI& info) {
  // Frames outside these ranges are dropped silently; they do not count as damaged.
  if (info.m_version < 1 || info.m_version > 3 || info.m_messageID > kLastMessageID) {
    return;
  }
  // Generic lambdas: the message's static type picks the OnRequest, OnQuery or OnData overload.
  const auto request = [this](const auto& message) { OnRequest(message); };
  const auto query = [this](const auto& message) { OnQuery(message); };
  const auto data = [this](const auto& message) { OnData(message); };
  // Stays true for an identifier without a case, so that is not reported as damage.
  bool read = true;
  switch (info.m_messageID) {
    case CReqSendCC::kID:
      read = Port::ReadAndHandle(CReqSendCC(*this), stream, request);
      break;
    case CQryPatch_EditBuffer::kID:
      read = Port::ReadAndHandle(CQryPatch_EditBuffer(*this), stream, query);
      break;
    case CDtaPatch_EditBuffer::kID:
      // Data messages also take the header flags this instance was constructed with.
      read = Port::ReadAndHandle(CDtaPatch_EditBuffer(*this, m_headerFlags), stream, data);
      break;
    case CQryPatch_File::kID:
      read = Port::ReadAndHandle(CQryPatch_File(*this), stream, query);
      break;
    case CDtaPatch_File::kID:
      read = Port::ReadAndHandle(CDtaPatch_File(*this, m_headerFlags), stream, data);
      break;
    case CQryPerf_EditBuffer::kID:
      read = Port::ReadAndHandle(CQryPerf_EditBuffer(*this), stream, query);
      break;
    case CDtaPerf_EditBuffer::kID:
      read = Port::ReadAndHandle(CDtaPerf_EditBuffer(*this, m_headerFlags), stream, data);
      break;
    case CQryPerf_File::kID:
      read = Port::ReadAndHandle(CQryPerf_File(*this), stream, query);
      break;
    case CDtaPerf_File::kID:
      read = Port::ReadAndHandle(CDtaPerf_File(*this, m_headerFlags), stream, data);
      break;
    case CAckPerf_File::kID:
      read = Port::ReadAndHandle(CAckPerf_File(*this), stream,
                                 [this](const CAckPerf_File& message) { OnAck(message); });
      break;
    default:
      break;
  }
  // The check byte matched, but the frame is too short for its message: it
  // was damaged all the same.
  if (!read) {
    OnDamagedFrame();
  }
}

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
