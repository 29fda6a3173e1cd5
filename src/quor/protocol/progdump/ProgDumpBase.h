#pragma once

#include <atomic>

#include <cstdint>

#include "quor/Array.h"
#include "quor/BitStream.h"
#include "quor/port/Info.h"
#include "quor/port/PortBase.h"
#include "quor/port/ProtocolBase.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

class CReqSendCC;
class CQryPatch_EditBuffer;
class CDtaPatch_EditBuffer;
class CQryPatch_File;
class CDtaPatch_File;
class CQryPerf_EditBuffer;
class CDtaPerf_EditBuffer;
class CQryPerf_File;
class CDtaPerf_File;
class CAckPerf_File;

// The program-dump protocol (identifier 8): queries and data messages for
// patches and performances, in a stored location or in the edit buffer, and
// the acknowledgement of a stored performance. Received frames become message
// objects that live for the duration of one handler call.
//
// Every received data block is unpacked into one buffer shared by all
// instances, of the size the first instance asked for. A data message's data
// stay valid only until the next data message is received: handlers copy what
// they keep. The buffer is one per receiving thread: the application receives
// on its main thread only, but the built-in drum parses on a thread of its own
// in the same process, and the two must not unpack into the same bytes.
class CProgDumpBase : public Port::CProtocolBase {
public:
  static constexpr uint32_t kVersion = 3;
  static constexpr uint32_t kSharedBufferSize = 256;
  static constexpr unsigned kLastMessageID = 9;

  CProgDumpBase(Port::CPortBase& port, uint32_t sharedBufferSize, uint32_t headerFlags,
                uint32_t version);

  // Called by the port's OnReceive, on the thread that receives (the GUI
  // thread). Frames of versions 1 to 3 with identifiers up to 9 are read and
  // handed to their handler; others, and messages whose payload does not hold their
  // fields or whose data block would not fit the shared buffer, reach none.
  void OnReceive(const CBitStreamI& stream, const Port::SInfoI& info) override;
  Port::EProtocolID GetProtocolID() const override { return Port::kProtocolID_ProgDump; }

  virtual void OnRequest(const CReqSendCC& message) = 0;
  virtual void OnQuery(const CQryPatch_EditBuffer& message) = 0;
  virtual void OnData(const CDtaPatch_EditBuffer& message) = 0;
  virtual void OnQuery(const CQryPatch_File& message) = 0;
  virtual void OnData(const CDtaPatch_File& message) = 0;
  virtual void OnQuery(const CQryPerf_EditBuffer& message) = 0;
  virtual void OnData(const CDtaPerf_EditBuffer& message) = 0;
  virtual void OnQuery(const CQryPerf_File& message) = 0;
  virtual void OnData(const CDtaPerf_File& message) = 0;
  virtual void OnAck(const CAckPerf_File& message) = 0;

  uint32_t GetHeaderFlags() const { return m_headerFlags; }
  // The calling thread's buffer; empty before any instance exists.
  static CArray<unsigned char> GetSharedBuffer();

protected:
  ~CProgDumpBase() = default;

private:
  uint32_t m_headerFlags;

  // Set once, by the first instance; read by every receiving thread.
  static std::atomic<uint32_t> s_sharedBufferSize;
};

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
