#pragma once

#include <memory>
#include <vector>

#include <wx/string.h>

#include "ivra/port/PortMIDI.h"
#include "protocol/IProgDump.h"
#include "protocol/ProgDump.h"
#include "transfer/BankSend.h"
#include "transfer/DrumSave.h"
#include "transfer/IProgress.h"
#include "transfer/SafetyCopies.h"

class CTempDir;

namespace Queue {
class CQueue;
}

// Get Bank and Send Bank, and the runs built of them: a Send with a safety
// copy of the bank first, a backup of the whole drum into a folder and its
// restore; Get Program and Send Program, the same for one location. Each operation becomes one
// queue of jobs, with one progress and one Cancel; the first job is started at once and each
// following one when the program-dump client reports that a program has arrived or has been stored,
// so nothing ever waits for the drum. Everything runs on the main event loop, and everything the
// user sees goes through the progress sink.
//
// Programs are sent in ascending location order, so a send that stops
// part-way has replaced a leading run of the file's locations; the text of a
// cancelled or failed run that sent anything says what the drum holds then
// and where the safety copy is.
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
  // checked; the programs are sent afterwards. backups: the folder that a
  // safety copy of the bank goes into before the first program is sent (made
  // if missing); empty: no copy. An empty bank has nothing to lose and gets
  // no copy; a copy that cannot be made stops the run before anything is
  // sent.
  void BankDownload(const wxString& file, unsigned bank);
  void BankDownload(const wxString& file, unsigned bank, const wxString& backups);
  // Get Program: fetches location (0-based) of bank into the bank file file,
  // which then holds that one program, written as Get Bank writes a bank
  // file (the program file named for its location, which it keeps). replace
  // as for BankUpload. An empty location fails the run and writes no file.
  // Returns at once; the run ends later.
  void ProgramUpload(unsigned bank, unsigned location, const wxString& file, bool replace);
  // Send Program: one program of the bank file file into location of bank.
  // The file must pass Send Bank's check. The program sent is the file's only
  // one or, when it holds several, the one for location; with from, the one
  // for location from, whatever else the file holds. A file without that
  // program is refused. backups as for BankDownload, the copy being of that
  // one location ("Bank 4 location 7 before send ..."): an empty location
  // gets none, and a copy that cannot be made stops the run before the
  // program is sent. Returns once the file has been checked.
  void ProgramDownload(const wxString& file, unsigned bank, unsigned location,
                       const wxString& backups);
  void ProgramDownload(const wxString& file, unsigned from, unsigned bank, unsigned location,
                       const wxString& backups);

  // Fetches all eight banks and writes one bank file per bank that holds
  // programs into folder ("Bank 1.tvx_bank" ...), all of them once the last
  // bank has come: a backup that stops earlier changes nothing in the
  // folder. replace: bank files there may be replaced (and the file of a
  // bank that is empty now goes); without it the run is refused when any is
  // there. Returns at once; the run ends later.
  void DrumBackup(const wxString& folder, bool replace);
  // Sends every bank file of a backup's folder into its bank, after every
  // one has been checked: a folder with a file that would not send whole
  // changes nothing on the drum. backups as for BankDownload: then a safety
  // copy of each of those banks is made before the first program is sent.
  void DrumRestore(const wxString& folder, const wxString& backups);

  // Whether a run is in progress: begun, and its end not yet reported.
  [[nodiscard]] bool IsRunning() const { return m_queue != nullptr; }
  // Ends the run in progress now, also while a request waits for the drum:
  // an empty reason as a Cancel does ("Get Bank cancelled"), any other as
  // its failure ("Get Bank failed: " and the reason), each followed by what
  // the run left, as when it stops between programs. The request that waits
  // counts as unanswered (a program sent may have been stored), and its
  // reply, should it still come, is ignored. Nothing without a run.
  void Stop(const wxString& reason);

  // Called by the program-dump client on the main event loop.
  void ProgDump_OnData(Protocol::ProgDump::EResult result,
                       const Protocol::ProgDump::IProgDump::SData& data) override;
  void ProgDump_OnDone(Protocol::ProgDump::EResult result) override;
  void ProgDump_OnRepeat(unsigned send, unsigned sends) override;

  [[nodiscard]] Ivra::Port::CPortMIDI& GetPort() const { return m_port; }
  // Requests of the current (or last) run sent again after a lost or damaged
  // reply.
  [[nodiscard]] unsigned GetRepeatCount() const { return m_progDump->GetRepeatCount(); }
  // What the current (or last) run did bank by bank: its sends (Send Bank,
  // Send Program, restore), and a backup's files.
  [[nodiscard]] const std::vector<SBankSend>& GetSends() const { return m_sends; }
  [[nodiscard]] const Queue::CDrumSave::SResult& GetBackupResult() const { return m_saved; }

private:
  // What the current (or last) run is.
  enum ERun {
    kRunGetBank,
    kRunSendBank,
    kRunBackup,
    kRunRestore,
    kRunGetProgram,
    kRunSendProgram,
  };

  void QueueCreate(const wxString& title, const wxString& completionText);
  void QueueDelete();
  void QueueStart();
  void QueueProcess();
  // summary: the run's text also goes into an information box (the end of
  // a whole drum's run, which the status line alone is too short for).
  void QueueCompleted(const wxString& text, EQueueResult how, bool summary = false);
  // A run whose request the drum left unanswered after every repeat: the
  // sink learns first that the drum is not connected any more.
  void QueueLost(const wxString& text);
  // The end of every run: repeats are those the run made.
  void EndRun(const wxString& text, EQueueResult how, bool summary, bool lost, unsigned repeats);
  void ShowError(const wxString& caption, const wxString& text);
  [[nodiscard]] bool TempDirCreate();
  void TempDirDelete();
  // A new folder in the work folder; empty when it cannot be made (the
  // status line then says why).
  [[nodiscard]] wxString WorkSubfolder(const wxString& name);
  // The backups folder made and writable before anything is fetched; false
  // with the reason in *text.
  [[nodiscard]] bool PrepareBackups(const wxString& backups, const CSafetyCopies::SCopyOf& of,
                                    wxString* text);
  // Appends the jobs of a safety copy of the send's bank: its 50 programs
  // into a folder of their own, then the copy into backups.
  [[nodiscard]] bool AddSafetyCopy(const wxString& backups, SBankSend& send);
  // The same for the one location of a Send Program.
  [[nodiscard]] bool AddLocationCopy(const wxString& backups, SBankSend& send, unsigned location);
  // Send Program; from < 0: the file's only program, else the one for
  // location.
  void ProgramSend(const wxString& file, int from, unsigned bank, unsigned location,
                   const wxString& backups);
  // What a run that stopped left, after its first sentence.
  [[nodiscard]] wxString Interrupted(const wxString& first) const;
  [[nodiscard]] wxString CompletionText() const;

  Ivra::Port::CPortMIDI& m_port;
  IProgress& m_progress;
  wxString m_workFolderBase;
  std::unique_ptr<Protocol::ProgDump::CProgDump> m_progDump;
  std::unique_ptr<Queue::CQueue> m_queue;
  wxString m_title;
  wxString m_completionText;
  std::unique_ptr<CTempDir> m_tempDir;
  ERun m_run = kRunGetBank;
  // The sends of the run, one per bank, in the order they go. The jobs hold
  // pointers into it: it is filled before the first job is made and not
  // changed while they live.
  std::vector<SBankSend> m_sends;
  // The backup's or restore's folder, and the folder of this run's safety
  // copies (empty: none).
  wxString m_folder;
  wxString m_backups;
  Queue::CDrumSave::SResult m_saved;
  // The location of a single-program run.
  unsigned m_location = 0;
};
