#pragma once

#include <memory>

#include <wx/string.h>

#include "protocol/ICtrl.h"
#include "protocol/TransmitBase.h"

class CManager;
class IProgress;

namespace Ivra {
namespace MIDI {
class CStream;
class CStreamSpec;
}  // namespace MIDI
namespace Port {
class CPortMIDI;
}
}  // namespace Ivra

namespace Protocol {
class CCtrl;
}

// One connection to the drum as the window and tamvex-cli make it: the port
// pair, the handshake over the control client, the judgement whether the drum
// is fit for this program, and, when it is, the transfer manager. Everything
// runs on the main event loop.
namespace Connection {

// The program-dump version this program speaks; a drum with another one,
// newer included, cannot be served (a newer one is told that this program
// needs the update).
inline constexpr int kProgDumpVersion = 3;
// The drum's banks: 0 to 7 inside the program, Bank 1 to Bank 8 for the user.
inline constexpr int kBanks = 8;

// What the clients and the transfer manager of a connection are made with.
struct SSettings {
  // How long each request waits for the drum's answer, in milliseconds.
  unsigned replyTimeout = CTransmitBase::kReplyTimeout;
  // Where the transfers' work folders go; empty: the system's temporary
  // folder.
  wxString workFolderBase;
  // Where the safety copies go; empty: GetBackupsFolder().
  wxString backupsFolder;
};

// The MIDI service as both programs use it: the built-in device ("Tamvex
// Emulator") listed beside the devices of the chosen transport. Called once
// at start, before any MIDI client exists.
void SetUpMIDI();

// Opens the input and output that the stream spec names (a name that matches
// no device leaves that direction closed), with the adapter as the handler of
// their events, and gives the stream to the adapter. Null, and the adapter
// left without a stream, only when opening throws.
std::unique_ptr<Ivra::MIDI::CStream> OpenPortPair(const Ivra::MIDI::CStreamSpec& spec,
                                                  Ivra::Port::CPortMIDI& port);
// The adapter forgets the stream before it goes.
void ClosePortPair(Ivra::Port::CPortMIDI& port, std::unique_ptr<Ivra::MIDI::CStream>& stream);

// The control client on the port, reporting to sink.
std::unique_ptr<Protocol::CCtrl> CreateControlClient(Ivra::Port::CPortMIDI& port,
                                                     Protocol::ICtrl& sink,
                                                     const SSettings& settings);
// Shows "Handshaking..." and sends the first query; the outcome comes through
// the client's sink.
void StartHandshake(Protocol::CCtrl& ctrl, IProgress& progress);

// What a handshake's end means.
struct SVerdict {
  // The drum answered the whole handshake: fit or not, it is known now.
  bool answered = false;
  // It speaks the program-dump protocol in kProgDumpVersion.
  bool fit = false;
  // For the status line.
  wxString text;
};
SVerdict Judge(Protocol::ICtrl::EResult result, const Protocol::CCtrl& ctrl);

// The drum's software as the handshake reported it, for people to read:
// "291 (build 1110)"; "unknown" when the drum named none, empty before the
// version reply came.
wxString GetDrumSoftwareText(const Protocol::CCtrl& ctrl);

// What keeps the stream from serving as a port pair, for the status line:
// why a port it names did not open (naming the port), or "Please select
// MIDI ports to get started" when neither direction is open; empty when the
// pair is open.
wxString GetOpenProblem(const Ivra::MIDI::CStream* stream);

// A chosen port that went away, for the status line and as the reason a run
// ended: "MIDI input "tamvex-drum:out" is gone." (source: an input of ours).
wxString GetPortGoneText(bool source, const wxString& name);

// The connection as its panel's tool tip tells it: the drum's software as
// GetDrumSoftwareText words it (no line when empty), then the port pair.
// "Drum software: 291 (build 1110)\nMIDI in: tamvex-drum:out\nMIDI out:
// tamvex-drum:in"; a direction without a port reads "none".
wxString DescribeConnection(const wxString& software, const Ivra::MIDI::CStreamSpec& spec);

// The transfer manager for a drum found fit.
std::unique_ptr<CManager> CreateManager(Ivra::Port::CPortMIDI& port, IProgress& progress,
                                        const SSettings& settings);

}  // namespace Connection
