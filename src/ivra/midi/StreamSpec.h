#pragma once

#include <wx/string.h>

namespace Ivra {
namespace MIDI {

// The display names of the chosen MIDI input and output (empty: that
// direction stays closed), and the buffer count and size that are kept with
// them but used by nothing in the transport.
class CStreamSpec {
public:
  CStreamSpec() : m_bufferCount(8), m_bufferSize(2048) {}
  CStreamSpec(const char* inputName, const char* outputName, int bufferCount, int bufferSize)
      : m_inputName(wxString::FromUTF8(inputName ? inputName : "")),
        m_outputName(wxString::FromUTF8(outputName ? outputName : "")),
        m_bufferCount(bufferCount),
        m_bufferSize(bufferSize) {}

  const wxString& GetInputName() const { return m_inputName; }
  const wxString& GetOutputName() const { return m_outputName; }
  int GetBufferCount() const { return m_bufferCount; }
  int GetBufferSize() const { return m_bufferSize; }
  // False for a direction left closed: no name, the stored "<no name>" or
  // the port dialog's "<Disabled>".
  static bool IsPortName(const wxString& name);
  void SetInputName(const wxString& name) { m_inputName = name; }
  void SetOutputName(const wxString& name) { m_outputName = name; }
  // The names themselves, for what edits them in place: the port dialog's
  // list validators are bound to them.
  wxString& InputName() { return m_inputName; }
  wxString& OutputName() { return m_outputName; }

  // The stored choice in the application's configuration store (the
  // toolkit's global configuration object), groups "/MIDI/In/" and
  // "/MIDI/Out/". Absent names read as "<no name>", which matches no device.
  // Both leave the store's current group as they found it; without a store,
  // reading gives the defaults and writing does nothing.
  void ConfigRead();
  void ConfigWrite() const;

private:
  wxString m_inputName;
  wxString m_outputName;
  int m_bufferCount;
  int m_bufferSize;
};

}  // namespace MIDI
}  // namespace Ivra
