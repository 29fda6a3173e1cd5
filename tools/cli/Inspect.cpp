#include "cli/Inspect.h"

#include "cli/CliOptions.h"
#include "ivra/filesystem/PrintableName.h"
#include "ivra/filesystem/TempDir.h"
#include "library/LabelStore.h"
#include "library/Program.h"
#include "transfer/BankCheck.h"

namespace Cli {

namespace {

void PutLine(std::FILE* to, const wxString& text) {
  std::fprintf(to, "%s\n", static_cast<const char*>(text.utf8_str()));
}

}  // namespace

int Inspect(const wxString& bankFile, std::FILE* out, std::FILE* err,
            const wxString& workFolderBase, const wxString& libraryPath,
            const std::function<int()>& stopSignal) {
  CTempDir folder(workFolderBase);
  if (!folder.IsOk()) {
    PutLine(err, folder.GetErrorString());
    return kExitFailure;
  }
  // The work folder goes with `folder` on every way out of here, a signal's
  // too: the signal is only noted where it lands and acted on at the next
  // step. The unpacking itself is bounded (CArchive's limits), so a signal
  // waits at most for one bank's worth of files.
  auto stopped = [&](int* exit) {
    const int signal = stopSignal ? stopSignal() : 0;
    if (signal == 0) {
      return false;
    }
    PutLine(err, "Inspect cancelled");
    *exit = kExitSignal + signal;
    return true;
  };
  int exit = kExitOK;
  if (stopped(&exit)) {
    return exit;
  }
  // The very check Send Bank makes before it sends: what it calls OK is sent
  // whole.
  CBankCheck check;
  const bool ok = check.Check(bankFile, folder.GetDir());
  Library::CLabelStore labels;
  bool labelled = false;
  if (!check.GetPrograms().empty()) {
    labelled =
        labels.Open(libraryPath.empty() ? Library::CLabelStore::GetDefaultPath() : libraryPath,
                    Library::CLabelStore::EAccess::kReadOnly);
    if (!labelled) {
      PutLine(err, labels.GetErrorString());
    }
  }
  for (const CBankCheck::SProgram& program : check.GetPrograms()) {
    if (stopped(&exit)) {
      return exit;
    }
    // One line per entry whatever its name holds.
    const wxString entry = Ivra::FileSystem::PrintableName(program.entry);
    if (program.read != File::Success) {
      PutLine(out, entry + "\t" + program.problem);
      continue;
    }
    // The fingerprint and the label of what the file holds, whether or not
    // it would be sent.
    Library::ProgramPtr content;
    wxString fingerprint;
    wxString label;
    if (Library::CProgram::ReadFile(program.path, &content) == File::Success) {
      fingerprint = content->GetFingerprint();
      if (labelled && !labels.GetLabel(content->GetHash(), &label)) {
        PutLine(err, labels.GetErrorString());
        labelled = false;
      }
    }
    PutLine(out, wxString::Format("%s\tlocation %d\tbank 0x%02X\textra %u\tsize %u\t%s\t"
                                  "fingerprint %s\t%s",
                                  entry, static_cast<int>(program.meta.program),
                                  static_cast<unsigned>(program.meta.bank),
                                  static_cast<unsigned>(program.meta.extra), program.size,
                                  program.problem.empty() ? wxString("OK") : program.problem,
                                  fingerprint, Ivra::FileSystem::PrintableName(label)));
  }
  if (stopped(&exit)) {
    return exit;
  }
  if (!ok) {
    PutLine(err, check.GetErrorString());
    return kExitFailure;
  }
  return kExitOK;
}

}  // namespace Cli
