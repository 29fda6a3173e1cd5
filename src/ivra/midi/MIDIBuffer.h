#pragma once

#include <memory>

#include "ivra/midi/MIDIHeader.h"

namespace Ivra {
namespace MIDI {

// A send request that owns a copy of the bytes it sends.
class CMIDIBuffer : public CMIDIHeader {
public:
  explicit CMIDIBuffer(int size);
  ~CMIDIBuffer();
  CMIDIBuffer(const CMIDIBuffer&) = delete;
  CMIDIBuffer& operator=(const CMIDIBuffer&) = delete;

  unsigned char* GetData() const { return m_data.get(); }
  int GetSize() const { return m_size; }
  void SetUserData(void* userData) { m_userData = userData; }
  void* GetUserData() const { return m_userData; }
  void SetTransactionID(int transactionID) { m_transactionID = transactionID; }
  int GetTransactionID() const { return m_transactionID; }
  // Whether the stream's handler hears of this request's completion.
  void SetReportDone(bool reportDone) { m_reportDone = reportDone; }
  bool GetReportDone() const { return m_reportDone; }

private:
  std::unique_ptr<unsigned char[]> m_data;
  int m_size;
  void* m_userData = nullptr;
  int m_transactionID = -1;
  bool m_reportDone = true;
};

}  // namespace MIDI
}  // namespace Ivra
