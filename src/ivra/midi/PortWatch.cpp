#include "ivra/midi/PortWatch.h"

namespace Ivra {
namespace MIDI {

struct CPortWatch::SImpl {
  explicit SImpl(wxEvtHandler& handler) : handler(handler) {}
  wxEvtHandler& handler;
};

CPortWatch::CPortWatch(wxEvtHandler& handler) : m_impl(std::make_unique<SImpl>(handler)) {}

CPortWatch::~CPortWatch() = default;

}  // namespace MIDI
}  // namespace Ivra
