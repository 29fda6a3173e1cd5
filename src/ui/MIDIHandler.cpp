#include "ui/MIDIHandler.h"

#include "ivra/gui/Factory.h"
#include "ivra/midi/Stream.h"
#include "ivra/port/PortMIDI.h"

namespace {

// The stream's events carry no identifier of their own here: the adapter
// takes every one.
constexpr int kStreamId = -1;

}  // namespace

CMIDIHandler::CMIDIHandler()
    : m_factory(&Ivra::MIDI::CFactory::Get()), m_port(std::make_unique<Ivra::Port::CPortMIDI>()) {
  OpenRegistry();
}

// The stream before the adapter it posts to.
CMIDIHandler::~CMIDIHandler() {
  CloseStream();
  m_port.reset();
}

void CMIDIHandler::CloseStream() {
  m_port->ClearOutStream();
  m_stream.reset();
}

void CMIDIHandler::OpenRegistry() {
  CloseStream();
  m_stream = m_factory->OpenRegistry(m_port.get(), kStreamId);
  if (m_stream) {
    m_port->SetOutStream(*m_stream);
  }
}

void CMIDIHandler::OpenDialog() {
  // No stream while the dialog is open: the old devices are closed before
  // the user sees the list, so they can be chosen again.
  CloseStream();
  m_stream = m_factory->OpenDialog(m_port.get(), kStreamId);
  if (m_stream) {
    m_port->SetOutStream(*m_stream);
  } else {
    OpenRegistry();
  }
}

void CMIDIHandler::OnPortSelect() {
  OpenDialog();
}

bool CMIDIHandler::IsPortSelected() const {
  return m_stream && m_stream->IsOpen();
}
