#include "transfer/SafetyCopy.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/filename.h>

#include "ivra/zip/Archive.h"
#include "transfer/Dummy.h"
#include "transfer/FileTexts.h"
#include "transfer/FolderFiles.h"
#include "transfer/SafetyCopies.h"

namespace Queue {

namespace {

// Names that another send took in the same second are passed over; a few
// such races in a row mean something else is wrong.
constexpr int kAttempts = 5;

// The locations of the program files fetched, by their names ("Program
// 007.tvxp"), ascending: an empty location gave no file.
std::vector<unsigned> HeldLocations(const wxArrayString& files) {
  std::vector<unsigned> held;
  for (const wxString& file : files) {
    const wxString name = wxFileName(file).GetName();
    unsigned long location = 0;
    if (name.StartsWith("Program ") && name.Mid(8).ToULong(&location)) {
      held.push_back(static_cast<unsigned>(location));
    }
  }
  std::sort(held.begin(), held.end());
  held.erase(std::unique(held.begin(), held.end()), held.end());
  return held;
}

}  // namespace

CSafetyCopy::CSafetyCopy(const wxString& folder, const wxString& backups, SBankSend& send)
    : m_folder(folder), m_backups(backups), m_send(send) {}

CSafetyCopy::CSafetyCopy(const wxString& folder, const wxString& backups, SBankSend& send,
                         unsigned location)
    : m_folder(folder), m_backups(backups), m_send(send), m_location(static_cast<int>(location)) {}

EResult CSafetyCopy::Execute() {
  wxArrayString files;
  ListFolderFiles(m_folder, files);
  if (m_location < 0) {
    m_send.held = HeldLocations(files);
    m_send.heldKnown = true;
  }
  if (files.IsEmpty()) {
    m_send.wasEmpty = true;
    return Success;
  }
  const CSafetyCopies::SCopyOf of =
      m_location < 0 ? CSafetyCopies::SCopyOf(m_send.bank)
                     : CSafetyCopies::SCopyOf(m_send.bank, static_cast<unsigned>(m_location));
  const wxDateTime now = wxDateTime::Now();
  wxString path;
  Ivra::Zip::CArchive::SFailure failure;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    path = CSafetyCopies::FreePath(m_backups, of, now);
    Ivra::Zip::CArchive archive(path, s_dummyProgress);
    // Never over an earlier copy, also not one that appeared just now.
    archive.SetReplace(false);
    if (archive.Zip(files, m_folder) == 0) {
      m_send.copy = path;
      CSafetyCopies::Prune(m_backups, of, CSafetyCopies::kKept, path);
      return Success;
    }
    failure = archive.GetFailure();
    if (failure.where != Ivra::Zip::CArchive::kArchiveFile || failure.error != EEXIST) {
      break;
    }
  }
  SetResultString(CFileTexts::ZipFailure(path, m_folder, failure));
  return Error;
}

}  // namespace Queue
