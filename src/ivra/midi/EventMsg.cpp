/*
 * Fills in the short-message event: both constructors give it the type wxEVT_MIDI, by which
 * handlers are matched, and the default one holds three zero bytes.
 */
#include "ivra/midi/EventMsg.h"

namespace Ivra {
namespace MIDI {

CEventMsg::CEventMsg() : wxEvent(-1, wxEVT_MIDI), m_status(0), m_data1(0), m_data2(0) {}

CEventMsg::CEventMsg(char status, char data1, char data2)
    : wxEvent(-1, wxEVT_MIDI), m_status(status), m_data1(data1), m_data2(data2) {}

void CEventMsg::SetMsg(char status, char data1, char data2) {
  m_status = status;
  m_data1 = data1;
  m_data2 = data2;
}

}  // namespace MIDI
}  // namespace Ivra
