#pragma once

#include <memory>

#include "ivra/midi/Stream.h"
#include "ivra/midi/StreamSpec.h"

class wxEvtHandler;

namespace Ivra {
namespace MIDI {

// Opens MIDI streams: from a pair of port names, from the choice kept in the configuration
// store, or from the port dialog. One for the process.
class CFactory {
public:
  static const CFactory& Get();

  // Null only when opening throws; a stream with neither direction open is
  // still a stream.
  std::unique_ptr<CStream> Open(const CStreamSpec& spec, wxEvtHandler* handler, int id) const;
  // The stored choice (nothing stored: neither direction opens).
  std::unique_ptr<CStream> OpenRegistry(wxEvtHandler* handler, int id) const;
  // The port dialog on the application's top window, showing the stored
  // choice. On OK the chosen pair is opened and, once open, stored (and the
  // store written at once); null when the user cancels, and nothing is
  // stored.
  std::unique_ptr<CStream> OpenDialog(wxEvtHandler* handler, int id) const;

private:
  CFactory() = default;
};

}  // namespace MIDI
}  // namespace Ivra
