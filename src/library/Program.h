#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "file/File.h"
#include "file/Result.h"
#include "library/ContentHash.h"
#include "protocol/IProgDump.h"

namespace Library {

// One program as the drum holds it in a location: its payload and extra
// value, with the header of the program file it came from. Immutable, and
// shared by every bank and undo step that holds it, so a copy costs nothing.
class CProgram {
public:
  // The content type of the program files the manager writes.
  static constexpr const char* kExtension = "tvxp";

  // header: bank code, location, reserved and type as a program file has
  // them; its extra is taken from extra.
  CProgram(std::vector<unsigned char> data, uint32_t extra, const File::CFile& header);

  // A program the drum has just sent (valid only during the client's call,
  // so it is copied here).
  [[nodiscard]] static std::shared_ptr<const CProgram> FromDump(
      const Protocol::ProgDump::IProgDump::SData& dump);
  // Reads a program file through the program-file reader: its checks, its
  // result. *program is set only on Success.
  [[nodiscard]] static File::EResult ReadFile(const wxString& path,
                                              std::shared_ptr<const CProgram>* program);

  // Writes it as a program file for location (0 to 49) of the bank with the
  // code bankCode, as Get Bank writes what the drum sends: the header names
  // that bank and location, the reserved value is kept and the type is
  // "tvxp". False when any part of it could not be written.
  [[nodiscard]] bool WriteFile(const wxString& path, uint32_t bankCode, unsigned location) const;

  [[nodiscard]] const std::vector<unsigned char>& GetData() const { return m_data; }
  [[nodiscard]] uint32_t GetSize() const { return static_cast<uint32_t>(m_data.size()); }
  [[nodiscard]] uint32_t GetExtra() const { return m_header.extra; }
  // The header as read (or as the drum sent it): where the program was.
  [[nodiscard]] const File::CFile& GetHeader() const { return m_header; }
  [[nodiscard]] const CContentHash& GetHash() const { return m_hash; }
  [[nodiscard]] wxString GetFingerprint() const;

  // The same program and the same file content: payload, extra and the
  // reserved value, wherever it came from.
  [[nodiscard]] bool IsSameAs(const CProgram& other) const;

private:
  std::vector<unsigned char> m_data;
  File::CFile m_header;
  CContentHash m_hash;
};

using ProgramPtr = std::shared_ptr<const CProgram>;

}  // namespace Library
