#include "cli/Inspect.h"

#include <nlohmann/json.hpp>

#include "cli/CliOptions.h"
#include "cli/ConsoleOutput.h"
#include "ivra/filesystem/PrintableName.h"
#include "ivra/filesystem/TempDir.h"
#include "library/LabelStore.h"
#include "library/Program.h"
#include "transfer/BankCheck.h"

namespace Cli {

namespace {

std::string Utf8(const wxString& text) {
  return std::string(text.utf8_str());
}

}  // namespace

int Inspect(const wxString& bankFile, std::FILE* out, std::FILE* err,
            const wxString& workFolderBase, const wxString& libraryPath,
            const std::function<int()>& stopSignal, EInspectFormat format) {
  const bool json = format == EInspectFormat::kJson;
  nlohmann::json entries = nlohmann::json::array();
  nlohmann::json errors = nlohmann::json::array();
  const auto message = [&](const wxString& text) {
    errors.push_back(Utf8(text));
    PutMessage(err, text);
  };
  const auto document = [&](bool ok) {
    if (json) {
      const nlohmann::json whole = {
          {"file", Utf8(bankFile)}, {"ok", ok}, {"programs", entries}, {"errors", errors}};
      PutText(out, whole.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    }
  };
  CTempDir folder(workFolderBase);
  if (!folder.IsOk()) {
    message(folder.GetErrorString());
    document(false);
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
    // A cancelled inspection has no document: what it read is not whole.
    PutMessage(err, "Inspect cancelled");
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
      message(labels.GetErrorString());
    }
  }
  for (const CBankCheck::SProgram& program : check.GetPrograms()) {
    if (stopped(&exit)) {
      return exit;
    }
    // One line per entry whatever its name holds.
    const wxString entry = Ivra::FileSystem::PrintableName(program.entry);
    if (program.read != File::Success) {
      if (json) {
        entries.push_back({{"entry", Utf8(program.entry)}, {"problem", Utf8(program.problem)}});
      } else {
        PutLine(out, entry + "\t" + program.problem);
      }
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
        message(labels.GetErrorString());
        labelled = false;
      }
    }
    // The location as every command takes it: the one shown here is the
    // one to give to --location or FILE:L.
    const int location = static_cast<int>(program.meta.program) + 1;
    const wxString verdict = program.problem.empty() ? wxString("OK") : program.problem;
    if (json) {
      entries.push_back({{"entry", Utf8(program.entry)},
                         {"location", location},
                         {"bank", program.meta.bank},
                         {"extra", program.meta.extra},
                         {"size", program.size},
                         {"verdict", Utf8(verdict)},
                         {"fingerprint", Utf8(fingerprint)},
                         {"label", Utf8(label)}});
      continue;
    }
    PutLine(out, wxString::Format("%s\tlocation %d\tbank 0x%02X\textra %u\tsize %u\t%s\t"
                                  "fingerprint %s\t%s",
                                  entry, location, static_cast<unsigned>(program.meta.bank),
                                  static_cast<unsigned>(program.meta.extra), program.size, verdict,
                                  fingerprint, Ivra::FileSystem::PrintableName(label)));
  }
  if (stopped(&exit)) {
    return exit;
  }
  if (!ok) {
    message(check.GetErrorString());
    document(false);
    return kExitFailure;
  }
  document(true);
  return kExitOK;
}

}  // namespace Cli
