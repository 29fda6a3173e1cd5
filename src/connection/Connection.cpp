/*
 * Builds the pieces of one drum connection and puts their outcomes into words. Control runs from
 * the port pair to the control client, then the handshake; its result goes through Judge, and a
 * fit verdict is what CreateManager is meant for. Nothing is kept here between calls: the caller
 * owns each stream, client and manager it gets back. The port adapter and the stream refer to each
 * other, so opening and closing follow a fixed order.
 */
#include "connection/Connection.h"

#include "connection/Texts.h"
#include "emulator/BuiltinDevice.h"
#include "ivra/filesystem/PrintableName.h"
#include "ivra/midi/Stream.h"
#include "ivra/midi/StreamSpec.h"
#include "ivra/port/PortMIDI.h"
#include "protocol/Ctrl.h"
#include "transfer/IProgress.h"
#include "transfer/Manager.h"

namespace Connection {

namespace {

// The stream's events carry no identifier of their own here: the adapter
// takes every one.
constexpr int kStreamId = -1;

}  // namespace

void SetUpMIDI() {
  Emulator::InstallBuiltinDevice();
}

std::unique_ptr<Ivra::MIDI::CStream> OpenPortPair(const Ivra::MIDI::CStreamSpec& spec,
                                                  Ivra::Port::CPortMIDI& port) {
  std::unique_ptr<Ivra::MIDI::CStream> stream;
  try {
    stream = std::make_unique<Ivra::MIDI::CStream>(spec, &port, kStreamId);
  } catch (...) {
    // Whatever was thrown ends as null, which GetOpenProblem later words as kSelectPorts.
    return nullptr;
  }
  // The adapter gets a reference while the caller keeps ownership, so the stream has to go through
  // ClosePortPair, not simply be dropped.
  port.SetOutStream(*stream);
  return stream;
}

void ClosePortPair(Ivra::Port::CPortMIDI& port, std::unique_ptr<Ivra::MIDI::CStream>& stream) {
  port.ClearOutStream();
  stream.reset();
}

std::unique_ptr<Protocol::CCtrl> CreateControlClient(Ivra::Port::CPortMIDI& port,
                                                     Protocol::ICtrl& sink,
                                                     const SSettings& settings) {
  return std::make_unique<Protocol::CCtrl>(port, sink, settings.replyTimeout);
}

void StartHandshake(Protocol::CCtrl& ctrl, IProgress& progress) {
  // Set before the query goes out, so that this label cannot overwrite a status shown for the
  // outcome.
  progress.SetStatusLabel(kHandshaking);
  ctrl.HandshakeAsync();
}

SVerdict Judge(Protocol::ICtrl::EResult result, const Protocol::CCtrl& ctrl) {
  SVerdict verdict;
  if (result == Protocol::ICtrl::NoReply) {
    verdict.text = kNoReply;
  } else if (result != Protocol::ICtrl::Success) {
    verdict.text = wxString::Format(kUnableToConnect, Protocol::CCtrl::GetResultString(result));
  } else {
    verdict.answered = true;
    // The match is exact. With kProgDumpVersion at 3, a drum reporting 3 is fit, 4 gets kTooNew,
    // and 2 or no program-dump support gets kTooOld; all of them count as answered.
    verdict.fit = ctrl.ProgDump_IsSupported() && ctrl.ProgDump_GetVersion() == kProgDumpVersion;
    // Only a drum that names a later protocol has the newer software; one
    // that names none, or an earlier one, is behind.
    const bool newer = ctrl.ProgDump_IsSupported() && ctrl.ProgDump_GetVersion() > kProgDumpVersion;
    verdict.text = verdict.fit ? kReady : newer ? kTooNew : kTooOld;
  }
  return verdict;
}

wxString GetDrumSoftwareText(const Protocol::CCtrl& ctrl) {
  // The drum sends both as plain 16-bit numbers; 0xFFFF each when it knows
  // none.
  constexpr int32_t kNone = 0xFFFF;
  if (ctrl.GetVersion() < 0) {
    return wxString();
  }
  // Both numbers must be 0xFFFF: version 291 with build 65535 still reads "291 (build 65535)".
  if (ctrl.GetVersion() == kNone && ctrl.GetBuild() == kNone) {
    return "unknown";
  }
  return wxString::Format("%d (build %d)", static_cast<int>(ctrl.GetVersion()),
                          static_cast<int>(ctrl.GetBuild()));
}

wxString GetOpenProblem(const Ivra::MIDI::CStream* stream) {
  // A recorded failure comes first, even when IsOpen() is true, since it tells more than the
  // general text.
  if (stream && !stream->GetOpenFailure().empty()) {
    return stream->GetOpenFailure();
  }
  if (!stream || !stream->IsOpen()) {
    return kSelectPorts;
  }
  return wxString();
}

wxString GetPortGoneText(bool source, const wxString& name) {
  // Another program's name, shown as names are shown.
  return wxString::Format(source ? "MIDI input \"%s\" is gone." : "MIDI output \"%s\" is gone.",
                          Ivra::FileSystem::PrintableName(name));
}

wxString DescribeConnection(const wxString& software, const Ivra::MIDI::CStreamSpec& spec) {
  wxString text;
  if (!software.empty()) {
    text = "Drum software: " + software + "\n";
  }
  // A direction never chosen reads back as the store's placeholder: none.
  const auto name = [](const wxString& port) {
    return Ivra::MIDI::CStreamSpec::IsPortName(port) ? port : wxString("none");
  };
  text += "MIDI in: " + name(spec.GetInputName()) + "\nMIDI out: " + name(spec.GetOutputName());
  return text;
}

std::unique_ptr<CManager> CreateManager(Ivra::Port::CPortMIDI& port, IProgress& progress,
                                        const SSettings& settings) {
  CManager::SSettings manager;
  // The manager has a settings type of its own; backupsFolder is not passed on to it.
  manager.replyTimeout = settings.replyTimeout;
  manager.workFolderBase = settings.workFolderBase;
  return std::make_unique<CManager>(port, progress, manager);
}

}  // namespace Connection
