#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "library/IBankObserver.h"
#include "library/Program.h"

namespace Library {

// One bank as the user composes it: 50 locations, each empty or holding a
// program. It is loaded from a bank file through the same check Send Bank
// makes (a bank that does not pass is refused with its reason), or begins
// empty, and is saved as a bank file in the format Get Bank writes, so that
// a saved bank passes that check and sends whole.
//
// The bank code is the one written into every program file of a saved bank:
// a program copied from another bank takes the code of the bank it is saved
// into, as if the drum had sent it from there. Send Bank does not read it
// (the user picks the drum's bank), but inspect shows it.
class CBank {
public:
  static constexpr unsigned kLocations = 50;
  // Bank 1 as the drum codes it (bank number OR 0x40).
  static constexpr uint32_t kFirstBankCode = 0x40;
  // IBankObserver's location for "all of them".
  static constexpr unsigned kAllLocations = kLocations;

  explicit CBank(uint32_t bankCode = kFirstBankCode);

  CBank(const CBank&) = delete;
  CBank& operator=(const CBank&) = delete;

  // Replaces everything with the programs of bankFile, unpacked in a work
  // folder of its own in workFolderBase (empty: the default base). A bank
  // file that does not pass Send Bank's check leaves the bank as it was:
  // false, with the check's reason. The bank code becomes that of the
  // program at the lowest location. The bank is then unmodified and its file
  // is bankFile. An undo history that held steps of this bank must forget
  // them (CHistory::Forget).
  [[nodiscard]] bool Load(const wxString& bankFile, const wxString& workFolderBase = wxString());

  // Writes the bank as bankFile: "Program %03d.tvxp" for each occupied
  // location, every header naming this bank's code and the location, packed
  // as Get Bank packs. Nothing at bankFile is replaced unless replace is
  // true, also not what appeared there meanwhile; a failure leaves what was
  // there as it was. An empty bank is not saved (no bank file holds no
  // program). On success the bank is unmodified and its file is bankFile.
  // stop is asked between the steps: true ends the save as a failure
  // ("Cancelled") before the file takes its place, and nothing is left.
  [[nodiscard]] bool Save(const wxString& bankFile, bool replace,
                          const wxString& workFolderBase = wxString(),
                          const std::function<bool()>& stop = {});
  // Why the last Load or Save failed, in the words the window and tamvex-cli
  // show; "Success" after one that worked.
  [[nodiscard]] wxString GetErrorString() const { return m_error; }

  // The program at location (0 to 49); null when it is empty or outside the
  // bank.
  [[nodiscard]] const ProgramPtr& Get(unsigned location) const;
  // Puts program (null: nothing) at location, outside any undo history: for
  // building a bank and for the history's own steps. A location outside the
  // bank is ignored.
  void Set(unsigned location, ProgramPtr program);
  [[nodiscard]] unsigned GetProgramCount() const;
  [[nodiscard]] bool IsEmpty() const { return GetProgramCount() == 0; }
  // The locations that hold program (the same program: payload and extra),
  // from the lowest.
  [[nodiscard]] std::vector<unsigned> Find(const CContentHash& hash) const;

  [[nodiscard]] uint32_t GetBankCode() const { return m_bankCode; }
  void SetBankCode(uint32_t bankCode) { m_bankCode = bankCode; }
  // The file last loaded or saved; empty for a new bank.
  [[nodiscard]] const wxString& GetFile() const { return m_file; }
  // Whether the locations differ from what the file holds (for a new bank:
  // whether any program is in it). Undoing back to that state makes it
  // unmodified again.
  [[nodiscard]] bool IsModified() const;

  // Observers are not owned; each must be removed before it goes.
  void AddObserver(IBankObserver& observer);
  void RemoveObserver(IBankObserver& observer);

private:
  void Notify(unsigned location) const;
  void MarkSaved(const wxString& file);

  uint32_t m_bankCode;
  std::array<ProgramPtr, kLocations> m_programs;
  // What the file holds, as last loaded or saved.
  std::array<ProgramPtr, kLocations> m_saved;
  uint32_t m_savedBankCode;
  wxString m_file;
  wxString m_error;
  std::vector<IBankObserver*> m_observers;
};

}  // namespace Library
