/*
 * Builds a bank in memory out of programs taken from other bank files, then saves it as one target
 * file. The target's folder and the right to replace it are checked first, then the sources are
 * loaded as the items need them, and Save comes after the last item. The stop signal is asked at
 * the start, before each item, and before and during Save.
 */
#include "cli/Compose.h"

#include <map>
#include <memory>

#include <wx/filename.h>

#include "cli/ConsoleOutput.h"
#include "connection/BankFile.h"
#include "ivra/filesystem/FileSystem.h"
#include "library/Bank.h"
#include "library/Keeper.h"
#include "transfer/FileTexts.h"

namespace Cli {

namespace {

// A relative name is resolved against the current working directory.
wxString Absolute(const std::string& file) {
  wxFileName name(wxString::FromUTF8(file));
  name.MakeAbsolute();
  return name.GetFullPath();
}

}  // namespace

int Compose(const wxString& outFile, const std::vector<SComposeItem>& items, int bank, bool force,
            std::FILE* out, std::FILE* err, const wxString& workFolderBase,
            const std::function<int()>& stopSignal) {
  const auto signal = [&stopSignal] { return stopSignal ? stopSignal() : 0; };
  int exit = kExitOK;
  auto stopped = [&] {
    // The number is asked once, so the one tested is also the one in the exit code: SIGINT, 2,
    // gives 130. A true result has already printed its message, so callers return exit at once.
    const int number = signal();
    if (number == 0) {
      return false;
    }
    PutMessage(err, "Compose cancelled");
    exit = kExitSignal + number;
    return true;
  };
  if (stopped()) {
    return exit;
  }
  wxFileName outName(outFile);
  outName.MakeAbsolute();
  const wxString target = Connection::WithBankExtension(outName.GetFullPath());
  if (!Ivra::FileSystem::Fix_DoesDirExist(wxFileName(target).GetPath())) {
    PutMessage(err, "No such folder: " + wxFileName(target).GetPath());
    return kExitFailure;
  }
  if (Connection::ReplacesAFile(target) && !force) {
    PutMessage(err, Connection::AlreadyExistsText(target) + " Give --force to replace it.");
    return kExitFailure;
  }
  // Each source is read once, whatever the number of its locations taken,
  // and before anything is written: OUT may be one of them.
  std::map<std::string, std::unique_ptr<Library::CBank>> sources;
  // The code counts banks from 0: bank 3 adds 2, and a bank not given (0) adds 0, as bank 1 does.
  const uint32_t bankCode =
      Library::CBank::kFirstBankCode | static_cast<uint32_t>(bank > 0 ? bank - 1 : 0);
  Library::CBank composed(bankCode);
  for (const SComposeItem& item : items) {
    if (stopped()) {
      return exit;
    }
    // The first use of a name makes a null entry, which the load below fills through this
    // reference; later items with the same name find it filled.
    std::unique_ptr<Library::CBank>& source = sources[item.from.file];
    const wxString sourceFile = Absolute(item.from.file);
    if (!source) {
      source = std::make_unique<Library::CBank>();
      if (!source->Load(sourceFile, workFolderBase)) {
        PutMessage(err, source->GetErrorString());
        return kExitFailure;
      }
    }
    const Library::ProgramPtr& program = source->Get(item.from.location);
    if (!program) {
      PutMessage(err, wxString::Format("Location %u of %s is empty", item.from.location + 1,
                                       CFileTexts::Name(sourceFile)));
      return kExitFailure;
    }
    composed.Set(item.to, program);
  }
  // Only --force lets what is at OUT go, also what appeared there meanwhile.
  if (stopped()) {
    return exit;
  }
  // Save gets the plain signal test, as stopped would print the cancel message from inside it.
  // After a false result the signal is asked first, so that a cancel is not reported as a failed
  // save.
  if (!composed.Save(target, force, workFolderBase, [&signal] { return signal() != 0; })) {
    if (stopped()) {
      return exit;
    }
    PutMessage(err, composed.GetErrorString());
    return kExitFailure;
  }
  // The new bank is a place of its programs; not keeping them there fails
  // nothing.
  wxString keepError;
  // From here on the signal is not asked any more: the file is saved, so the command ends with
  // success.
  if (!Library::CKeeper::KeepBankFile(target, nullptr, &keepError, workFolderBase)) {
    PutMessage(err, "Not kept in the programs library: " + keepError);
  }
  const unsigned count = composed.GetProgramCount();
  PutLine(out, wxString::Format("%u program%s saved to file %s.", count, count == 1 ? "" : "s",
                                wxFileName(target).GetName()));
  return kExitOK;
}

}  // namespace Cli
