#pragma once

#include <wx/string.h>

#include "file/Result.h"
#include "ivra/zip/Archive.h"

// The texts of what goes wrong with bank files and program files, defined
// once where the failures are found: the window shows them and tamvex-cli
// prints them, word for word. Each names the file (the entry's name inside
// the archive for what was unpacked, never a work folder path alone) and the
// reason. Names are shown through Ivra::FileSystem::PrintableName, and very
// long ones are shortened in the middle.
class CFileTexts {
public:
  // A name or path as it goes into a text.
  [[nodiscard]] static wxString Name(const wxString& name);

  // Unpacking the bank file bankFile into folder failed.
  [[nodiscard]] static wxString UnZipFailure(const wxString& bankFile, const wxString& folder,
                                             const Ivra::Zip::CArchive::SFailure& failure);
  // The bank file unpacked but holds no program file.
  [[nodiscard]] static wxString NoProgramFiles(const wxString& bankFile);
  // Packing into bankFile (from folder) failed, or would fail (CheckWritable).
  [[nodiscard]] static wxString ZipFailure(const wxString& bankFile, const wxString& folder,
                                           const Ivra::Zip::CArchive::SFailure& failure);
  // A program file of a bank, by its entry name, that does not read.
  [[nodiscard]] static wxString ProgramFileFailure(const wxString& entry, File::EResult result);
};
