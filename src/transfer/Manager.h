#pragma once

#include <memory>

#include <wx/string.h>

#include "ivra/port/PortMIDI.h"
#include "protocol/IProgDump.h"
#include "protocol/ProgDump.h"
#include "transfer/IProgress.h"

class CTempDir;

namespace Queue {
class CQueue;
}

// Get Bank and Send Bank. Each operation becomes a queue of jobs; the first is
// started at once and each following one when the program-dump client reports
// that a program has arrived or has been stored, so nothing ever waits for the
// drum. Everything runs on the main event loop, and everything the user sees
// goes through the progress sink.
class CManager final : public Protocol::ProgDump::IProgDump {
public:
  static constexpr unsigned kPrograms = 50;

  // How a run ended: Completed (done or cancelled: no message box) or Failed
  // (a job or the drum failed: an error box).
  enum EQueueResult {
    Completed = 0,
    Failed = 1,
  };

  // What the manager gives the parts it makes.
  struct SSettings {
    // How long the program-dump client waits for each answer, in ms.
    unsigned replyTimeout = CTransmitBase::kReplyTimeout;
    // Where the transfers' work folders go; empty: the system's temporary
    // folder.
    wxString workFolderBase;
  };

  // With the default settings.
  CManager(Ivra::Port::CPortMIDI& port, IProgress& progress);
  CManager(Ivra::Port::CPortMIDI& port, IProgress& progress, const SSettings& settings);
  // Makes no progress call, also when a run is in progress.
  ~CManager();
  CManager(const CManager&) = delete;
  CManager& operator=(const CManager&) = delete;

  // bank is 0-based, file the full path of the bank file to write. Returns
  // at once; the run ends later. replace: whether what is at file's path when
  // the archive is written may be replaced (the user agreed); without it
  // nothing there is overwritten. The first form replaces only what is there
  // now, which the dialogs have asked the user about.
  void BankUpload(unsigned bank, const wxString& file);
  void BankUpload(unsigned bank, const wxString& file, bool replace);
  // Returns once the archive has been unpacked and every program file in it
  // checked; the programs are sent afterwards.
  void BankDownload(const wxString& file, unsigned bank);

  // Called by the program-dump client on the main event loop.
  void ProgDump_OnData(Protocol::ProgDump::EResult result,
                       const Protocol::ProgDump::IProgDump::SData& data) override;
  void ProgDump_OnDone(Protocol::ProgDump::EResult result) override;

  [[nodiscard]] Ivra::Port::CPortMIDI& GetPort() const { return m_port; }
  // Requests of the current (or last) run sent again after a lost or damaged
  // reply.
  [[nodiscard]] unsigned GetRepeatCount() const { return m_progDump->GetRepeatCount(); }

private:
  // stepTitle and steps: what the progress text says of the run ("Getting
  // bank 3") and how many of its jobs are programs (they come first).
  void QueueCreate(const wxString& title, const wxString& completionText, const wxString& stepTitle,
                   unsigned steps);
  void QueueDelete();
  void QueueStart();
  void QueueProcess();
  void QueueCompleted(const wxString& text, EQueueResult how);
  void ShowError(const wxString& caption, const wxString& text);
  [[nodiscard]] bool TempDirCreate();
  void TempDirDelete();

  Ivra::Port::CPortMIDI& m_port;
  IProgress& m_progress;
  wxString m_workFolderBase;
  std::unique_ptr<Protocol::ProgDump::CProgDump> m_progDump;
  std::unique_ptr<Queue::CQueue> m_queue;
  wxString m_title;
  wxString m_completionText;
  wxString m_stepTitle;
  unsigned m_steps = 0;
  std::unique_ptr<CTempDir> m_tempDir;
};
