#include "transfer/BankCheck.h"

#include <algorithm>
#include <array>

#include <wx/filename.h>

#include "file/QBINFileStream.h"
#include "ivra/zip/Archive.h"
#include "protocol/ProgDump.h"
#include "transfer/DestCheck.h"
#include "transfer/Dummy.h"
#include "transfer/FileTexts.h"
#include "transfer/FolderUnzip.h"

namespace {

constexpr const char* kProblemIntro = "There was a problem with the bank archive:\n\n";

}  // namespace

CBankCheck::CBankCheck() : m_ok(false), m_error("Success") {}

bool CBankCheck::Check(const wxString& bankFile, const wxString& folder) {
  m_ok = false;
  m_programs.clear();
  m_error = "Success";
  Queue::CFolderUnzip unzip(bankFile, folder);
  if (unzip.Execute() != Queue::Success) {
    m_error = unzip.GetResultString();
    return false;
  }
  for (const wxString& path : unzip.GetFiles()) {
    wxFileName name(path);
    name.MakeRelativeTo(folder);
    SProgram program;
    program.entry = name.GetFullPath(wxPATH_UNIX);
    program.path = path;
    m_programs.push_back(program);
  }
  // One order for the check and the inspection, whatever order the folder
  // listing gives: the first problem found is the one reported.
  std::sort(m_programs.begin(), m_programs.end(),
            [](const SProgram& a, const SProgram& b) { return a.entry < b.entry; });
  if (m_programs.size() > kPrograms) {
    SetFirstError(wxString::Format("Bank archive contains too many files (%d, max is %d)",
                                   static_cast<int>(m_programs.size()),
                                   static_cast<int>(kPrograms)));
  }
  CDestCheck destinations;
  for (SProgram& program : m_programs) {
    CheckProgram(program, destinations);
  }
  m_ok = m_error == "Success";
  return m_ok;
}

void CBankCheck::CheckProgram(SProgram& program, CDestCheck& destinations) {
  File::QBINFileInputStream in(program.path, &program.meta);
  program.read = in.Init();
  if (program.read != File::Success) {
    program.problem = File::GetErrorString(program.read);
    SetFirstError(CFileTexts::ProgramFileFailure(program.entry, program.read));
    return;
  }
  program.size = static_cast<unsigned>(in.GetSize());
  // The destination is the location in the file's own header, never its name
  // or its place in the archive; the stored bank is not used. The location is
  // claimed even by a file refused for its size, so that a second file for it
  // is still seen.
  const bool claimed = destinations.AddDest(static_cast<unsigned>(program.meta.program));
  constexpr unsigned kMaxSize = Protocol::ProgDump::CProgDump::kMaxProgramSize;
  if (program.size > kMaxSize) {
    program.problem =
        wxString::Format("Program too large (%u bytes, max is %u)", program.size, kMaxSize);
    SetFirstError(kProblemIntro + CFileTexts::Name(program.entry) + ": " + program.problem);
  } else if (!claimed) {
    program.problem = destinations.GetErrorString();
    SetFirstError(kProblemIntro + program.problem);
  }
}

void CBankCheck::SetFirstError(const wxString& text) {
  if (m_error == "Success") {
    m_error = text;
  }
}

bool CBankCheck::CheckReadable(const wxString& bankFile, wxString& text) {
  Ivra::Zip::CArchive archive(bankFile, Queue::s_dummyProgress);
  if (archive.CheckReadable()) {
    text = "Success";
    return true;
  }
  text = CFileTexts::UnZipFailure(bankFile, wxString(), archive.GetFailure());
  return false;
}

std::vector<unsigned> CBankCheck::GetUntouchedLocations() const {
  std::array<bool, kPrograms> claimed{};
  for (const SProgram& program : m_programs) {
    if (program.problem.empty() && program.meta.program >= 0 &&
        static_cast<unsigned>(program.meta.program) < kPrograms) {
      claimed[static_cast<unsigned>(program.meta.program)] = true;
    }
  }
  std::vector<unsigned> untouched;
  for (unsigned location = 0; location < kPrograms; ++location) {
    if (!claimed[location]) {
      untouched.push_back(location);
    }
  }
  return untouched;
}
