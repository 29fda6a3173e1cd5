#pragma once

#include <vector>

#include <wx/string.h>

#include "transfer/BankSend.h"

// The texts of the runs that change or copy the drum's banks, defined once:
// the window shows them and tamvex-cli prints them, word for word. Banks and
// locations are given 0-based and shown from 1, as the drum shows them.
class CRunTexts {
public:
  // "4", "4 and 9", "1, 14 and 28"; a run of three or more as "5 to 50".
  // The values in ascending order, each once.
  [[nodiscard]] static wxString NumberList(const std::vector<unsigned>& values);
  // A request without an answer goes again, its send-th send of sends:
  // "No answer: asking again (2 of 3)".
  [[nodiscard]] static wxString AskingAgain(unsigned send, unsigned sends);
  // "bank 3", "banks 1 and 2", "banks 1 to 7".
  [[nodiscard]] static wxString Banks(const std::vector<unsigned>& banks);
  // An interrupted run's text: its first sentence ("Send Bank cancelled",
  // "Send Bank failed: No reply from drum"), then what it left.
  [[nodiscard]] static wxString Join(const wxString& first, const wxString& more);

  // What a stopped Send of one bank left on the drum.
  [[nodiscard]] static wxString SendState(const SBankSend& send);
  // Where the safety copy of the send's bank went ("Its earlier programs are
  // in '...'."), or that the bank held nothing to keep; empty when no copy
  // was asked for.
  [[nodiscard]] static wxString CopyKept(const SBankSend& send);
  // What a stopped Send Program left at location of the send's bank.
  [[nodiscard]] static wxString ProgramSendState(const SBankSend& send, unsigned location);
  // What a stopped restore left; copies is the folder of the safety copies,
  // empty when none were taken.
  [[nodiscard]] static wxString RestoreState(const std::vector<SBankSend>& sends,
                                             const wxString& copies);
  // A restore that sent every file. sends: one per bank file found. Then
  // RestoreKeeps.
  [[nodiscard]] static wxString RestoreDone(const wxString& folder,
                                            const std::vector<SBankSend>& sends);
  // What a restore cannot give back, per bank: the drum has no erase, so the
  // locations a file has no program for keep what they hold. Of a bank whose
  // safety copy was taken, the ones among them that held a program then
  // (the programs the backup does not have); of any other bank, every one
  // of them. Empty when there are none.
  [[nodiscard]] static wxString RestoreKeeps(const std::vector<SBankSend>& sends);
  // A backup that fetched every bank: saved and empty are the banks with a
  // file and those without; removed, the empty ones whose old file went.
  [[nodiscard]] static wxString BackupDone(const wxString& folder,
                                           const std::vector<unsigned>& saved,
                                           const std::vector<unsigned>& empty,
                                           const std::vector<unsigned>& removed);
  // What a stopped backup left in its folder: the banks whose file it wrote.
  [[nodiscard]] static wxString BackupState(const wxString& folder,
                                            const std::vector<unsigned>& saved);

  // A folder with no bank file of a backup: nothing to restore.
  [[nodiscard]] static wxString NoBankFiles(const wxString& folder);

  // What a bank file would do to a bank: its program count and the
  // locations it leaves as they are.
  [[nodiscard]] static wxString SendPreview(unsigned programs,
                                            const std::vector<unsigned>& untouched);

  // The ends of the single-program runs.
  [[nodiscard]] static wxString ProgramSaved(unsigned bank, unsigned location,
                                             const wxString& name);
  [[nodiscard]] static wxString ProgramSent(unsigned bank, unsigned location);
  // Get Program found no program at the location: no file is written.
  [[nodiscard]] static wxString LocationEmpty(unsigned bank, unsigned location);
  // The bank file named name has no program for location: nothing to send.
  [[nodiscard]] static wxString NoProgramAt(const wxString& name, unsigned location);

  // The step text while a program is fetched or sent.
  [[nodiscard]] static wxString GetProgress(unsigned bank, unsigned location);
  [[nodiscard]] static wxString SendProgress(unsigned bank, unsigned index, unsigned count);
  [[nodiscard]] static wxString CopyProgress(unsigned bank, unsigned location);
  [[nodiscard]] static wxString BackupProgress(unsigned bank, unsigned location);
  [[nodiscard]] static wxString RestoreProgress(unsigned bank, unsigned index, unsigned count);
  // The steps of the single-program runs.
  [[nodiscard]] static wxString GetProgramProgress(unsigned bank, unsigned location);
  [[nodiscard]] static wxString CopyProgramProgress(unsigned bank, unsigned location);
  [[nodiscard]] static wxString SendProgramProgress(unsigned bank, unsigned location);

  // A folder as these texts name it: its own name, without the folders
  // above it.
  [[nodiscard]] static wxString FolderName(const wxString& folder);
};
