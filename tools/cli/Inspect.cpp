#include "cli/Inspect.h"

#include <wx/arrstr.h>
#include <wx/filename.h>

#include "cli/CliOptions.h"
#include "file/File.h"
#include "file/QBINFileStream.h"
#include "ivra/filesystem/TempDir.h"
#include "transfer/DestCheck.h"
#include "transfer/FolderUnzip.h"

namespace Cli {

namespace {

void PutLine(std::FILE* to, const wxString& text) {
  std::fprintf(to, "%s\n", static_cast<const char*>(text.utf8_str()));
}

}  // namespace

int Inspect(const wxString& bankFile, std::FILE* out, std::FILE* err,
            const wxString& workFolderBase) {
  CTempDir folder(workFolderBase);
  if (!folder.IsOk()) {
    PutLine(err, "Unable to create temp dir");
    return kExitFailure;
  }
  // The same steps, and so the same verdicts, as Send Bank before it sends.
  Queue::CFolderUnzip unzip(bankFile, folder.GetDir());
  if (unzip.Execute() != Queue::Success) {
    PutLine(err, "Bank archive seems corrupt");
    return kExitFailure;
  }
  wxArrayString files = unzip.GetFiles();
  files.Sort();
  bool invalid = false;
  CDestCheck check;
  wxString checkText;
  for (const wxString& path : files) {
    wxFileName name(path);
    name.MakeRelativeTo(folder.GetDir());
    const wxString entry = name.GetFullPath(wxPATH_UNIX);
    File::CFile meta;
    File::QBINFileInputStream in(path, &meta);
    const File::EResult r = in.Init();
    if (r != File::Success) {
      PutLine(out, entry + "\t" + File::GetErrorString(r));
      invalid = true;
      continue;
    }
    PutLine(out, wxString::Format("%s\tlocation %d\tbank 0x%02X\textra %u\tsize %u\tOK", entry,
                                  meta.program + 1, static_cast<unsigned>(meta.bank),
                                  static_cast<unsigned>(meta.extra),
                                  static_cast<unsigned>(in.GetSize())));
    if (checkText.empty() && !check.AddDest(static_cast<unsigned>(meta.program))) {
      checkText = check.GetErrorString();
    }
  }
  if (files.GetCount() > 50) {
    PutLine(err, wxString::Format("Bank archive contains too many files (%d, max is %d)",
                                  static_cast<int>(files.GetCount()), 50));
    invalid = true;
  }
  if (!checkText.empty()) {
    PutLine(err, "There was a problem with the bank archive:\n\n" + checkText);
    invalid = true;
  }
  return invalid ? kExitFailure : kExitOK;
}

}  // namespace Cli
