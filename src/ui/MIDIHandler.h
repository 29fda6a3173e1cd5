#pragma once

#include <memory>

namespace Ivra {
namespace MIDI {
class CFactory;
class CStream;
}  // namespace MIDI
namespace Port {
class CPortMIDI;
}
}  // namespace Ivra

// The main window's MIDI side: the port adapter the protocol clients use,
// which lives as long as the window, and the MIDI stream under it, which is
// replaced whenever the user chooses ports.
class CMIDIHandler {
public:
  // Opens the stored choice.
  CMIDIHandler();
  ~CMIDIHandler();
  CMIDIHandler(const CMIDIHandler&) = delete;
  CMIDIHandler& operator=(const CMIDIHandler&) = delete;

  void OpenRegistry();
  // The port dialog; when the user cancels, the stored choice again.
  void OpenDialog();
  void OnPortSelect();

  Ivra::Port::CPortMIDI* GetPort() const { return m_port.get(); }
  // Whether the input or the output (either is enough) is open.
  bool IsPortSelected() const;

private:
  // The adapter forgets the stream before it goes.
  void CloseStream();

  const Ivra::MIDI::CFactory* m_factory;
  std::unique_ptr<Ivra::MIDI::CStream> m_stream;
  std::unique_ptr<Ivra::Port::CPortMIDI> m_port;
};
