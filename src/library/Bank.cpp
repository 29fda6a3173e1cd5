#include "library/Bank.h"

#include <algorithm>

#include <wx/filename.h>

#include "ivra/filesystem/TempDir.h"
#include "transfer/BankCheck.h"
#include "transfer/FileTexts.h"
#include "transfer/FolderZip.h"

namespace Library {

namespace {

// Get returns a reference, so a location outside the bank needs a null pointer that outlives the
// call.
const ProgramPtr kNoProgram;

// Two empty locations are the same. Past the first test neither pointer is null, so a and b can be
// dereferenced.
bool Same(const ProgramPtr& a, const ProgramPtr& b) {
  if (!a || !b) {
    return !a && !b;
  }
  return a == b || a->IsSameAs(*b);
}

}  // namespace

CBank::CBank(uint32_t bankCode)
    : m_bankCode(bankCode), m_savedBankCode(bankCode), m_error("Success") {}

bool CBank::Load(const wxString& bankFile, const wxString& workFolderBase) {
  CTempDir folder(workFolderBase);
  if (!folder.IsOk()) {
    m_error = folder.GetErrorString();
    return false;
  }
  // Send Bank's own check: what loads here is what Send Bank would send, and
  // each location has at most one program.
  CBankCheck check;
  if (!check.Check(bankFile, folder.GetDir())) {
    m_error = check.GetErrorString();
    return false;
  }
  // Collected apart from m_programs, so that a file that fails to read leaves the bank as it was.
  std::array<ProgramPtr, kLocations> programs;
  for (const CBankCheck::SProgram& file : check.GetPrograms()) {
    ProgramPtr program;
    const File::EResult r = CProgram::ReadFile(file.path, &program);
    if (r != File::Success) {
      m_error = CFileTexts::ProgramFileFailure(file.entry, r);
      return false;
    }
    // The subscript is not range-checked here; it relies on the check passing only program numbers
    // below kLocations.
    programs[static_cast<unsigned>(file.meta.program)] = std::move(program);
  }
  m_programs = programs;
  // With programs at 3 and 7, the header of the one at 3 gives the bank code.
  for (const ProgramPtr& program : m_programs) {
    if (program) {
      m_bankCode = program->GetHeader().bank;
      break;
    }
  }
  // After the bank code is set, since the snapshot includes it, and before Notify, so that an
  // observer asking IsModified is told false.
  MarkSaved(bankFile);
  m_error = "Success";
  Notify(kAllLocations);
  return true;
}

bool CBank::Save(const wxString& bankFile, bool replace, const wxString& workFolderBase,
                 const std::function<bool()>& stop) {
  if (IsEmpty()) {
    m_error = "Bank is empty";
    return false;
  }
  CTempDir folder(workFolderBase);
  if (!folder.IsOk()) {
    m_error = folder.GetErrorString();
    return false;
  }
  const auto stopped = [this, &stop] {
    if (stop && stop()) {
      m_error = "Cancelled";
      return true;
    }
    return false;
  };
  for (unsigned location = 0; location < kLocations; ++location) {
    if (!m_programs[location]) {
      continue;
    }
    if (stopped()) {
      return false;
    }
    // The names Get Bank gives; the header, not the name, says where a
    // program goes.
    const wxString path =
        wxString::Format("%s%cProgram %03u.%s", folder.GetDir(), wxFileName::GetPathSeparator(),
                         location, CProgram::kExtension);
    if (!m_programs[location]->WriteFile(path, m_bankCode, location)) {
      m_error = "File write error";
      return false;
    }
  }
  Queue::CFolderZip zip(folder.GetDir(), bankFile, replace);
  zip.SetStop(stop);
  if (stopped()) {
    return false;
  }
  if (zip.Execute() != Queue::Success) {
    m_error = zip.GetResultString();
    return false;
  }
  MarkSaved(bankFile);
  m_error = "Success";
  return true;
}

const ProgramPtr& CBank::Get(unsigned location) const {
  return location < kLocations ? m_programs[location] : kNoProgram;
}

// Observers are told even if the same program was there already. The snapshot is not touched, so
// IsModified sees the difference.
void CBank::Set(unsigned location, ProgramPtr program) {
  if (location >= kLocations) {
    return;
  }
  m_programs[location] = std::move(program);
  Notify(location);
}

unsigned CBank::GetProgramCount() const {
  return static_cast<unsigned>(std::count_if(m_programs.begin(), m_programs.end(),
                                             [](const ProgramPtr& p) { return p != nullptr; }));
}

std::vector<unsigned> CBank::Find(const CContentHash& hash) const {
  std::vector<unsigned> found;
  for (unsigned location = 0; location < kLocations; ++location) {
    if (m_programs[location] && m_programs[location]->GetHash() == hash) {
      found.push_back(location);
    }
  }
  return found;
}

bool CBank::IsModified() const {
  if (m_bankCode != m_savedBankCode) {
    return true;
  }
  for (unsigned location = 0; location < kLocations; ++location) {
    if (!Same(m_programs[location], m_saved[location])) {
      return true;
    }
  }
  return false;
}

// Adding an observer twice has no effect, so it is told once per change and one removal is enough.
void CBank::AddObserver(IBankObserver& observer) {
  if (std::find(m_observers.begin(), m_observers.end(), &observer) == m_observers.end()) {
    m_observers.push_back(&observer);
  }
}

void CBank::RemoveObserver(IBankObserver& observer) {
  m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), &observer),
                    m_observers.end());
}

// Over a copy, and only those still registered: an observer may remove
// itself or another while it is told.
void CBank::Notify(unsigned location) const {
  // The copy keeps the loop valid when an observer changes the list. The lookup comes before the
  // call because a removed observer may no longer exist; one added meanwhile is told from the next
  // change on.
  const std::vector<IBankObserver*> observers = m_observers;
  for (IBankObserver* observer : observers) {
    if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end()) {
      observer->Bank_OnChanged(*this, location);
    }
  }
}

void CBank::MarkSaved(const wxString& file) {
  m_saved = m_programs;
  m_savedBankCode = m_bankCode;
  m_file = file;
}

}  // namespace Library
