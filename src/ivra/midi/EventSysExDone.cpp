/*
 * Builds the event that reports a finished send; by default it holds transaction -1 and null user
 * data, a pointer it carries but never frees.
 */
#include "ivra/midi/EventSysExDone.h"

namespace Ivra {
namespace MIDI {

CEventSysExDone::CEventSysExDone()
    : wxEvent(-1, wxEVT_SYSEX_DONE), m_transactionID(-1), m_userData(nullptr) {}

CEventSysExDone::CEventSysExDone(int transactionID, void* userData)
    : wxEvent(-1, wxEVT_SYSEX_DONE), m_transactionID(transactionID), m_userData(userData) {}

}  // namespace MIDI
}  // namespace Ivra
