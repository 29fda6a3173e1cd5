// Any bytes as a program file: the reader must refuse what is not a valid
// file, and for a valid one deliver exactly the payload and nothing else. The
// same bytes are tried once more with a correct checksum appended, so that the
// header and payload paths are reached as often as the checksum test.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "file/QBINFileStream.h"
#include "quor/CRC.h"
#include "support/ScratchDir.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void Exercise(const std::filesystem::path& path, const std::string& bytes) {
  TamvexTest::WriteBytes(path, bytes);
  const size_t size = bytes.size();
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());

  File::CFile meta;
  File::QBINFileInputStream in(TamvexTest::ToWx(path), &meta);
  const File::EResult result = in.Init();
  if (result == File::Success) {
    Check(size >= 26);
    const uint16_t crc = Quor::CRC::Get16(data, size - 2, 0xFFFF);
    Check(data[size - 2] == (crc & 0xFF) && data[size - 1] == (crc >> 8));
    Check(bytes.compare(0, 4, "QBIN") == 0 && bytes.compare(4, 4, std::string(4, '\0')) == 0);
    Check(in.GetSize() == size - 26 && in.TellI() == 0 && in.Ok());
    Check(meta.program == static_cast<int16_t>(data[14] | data[15] << 8));
    // Odd chunk sizes; the reads together are the payload, exactly.
    std::string payload;
    std::vector<char> chunk(37);
    for (int rounds = 0; rounds <= static_cast<int>(size); ++rounds) {
      in.Read(chunk.data(), chunk.size());
      if (in.LastRead() == 0) {
        break;
      }
      payload.append(chunk.data(), in.LastRead());
    }
    Check(payload == bytes.substr(24, size - 26));
    Check(in.Eof() && !in.CanRead());
    const wxFileOffset payloadSize = static_cast<wxFileOffset>(in.GetSize());
    Check(in.SeekI(payloadSize) == wxInvalidOffset && in.SeekI(-1) == wxInvalidOffset);
    if (payloadSize > 0) {
      Check(in.SeekI(payloadSize - 1) == payloadSize - 1);
      char last = 0;
      in.Read(&last, 1);
      Check(in.LastRead() == 1 && last == bytes[size - 3]);
    }
  } else {
    Check(result == File::ChecksumError || result == File::HeaderError);
  }

  File::CVeskFileInputStream plain(TamvexTest::ToWx(path), &meta);
  wxString tag;
  const File::EResult tagResult = File::QBINFileInputStream::GetContentTag(plain, tag);
  Check(tag.length() <= 4);
  Check(File::QBINFileInputStream::IsBIN(plain) == (tagResult == File::Success));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TamvexTest::CScratchDir scratch;
  const std::filesystem::path path = scratch.Path() / "input.tvxp";
  std::string bytes(reinterpret_cast<const char*>(data), size);
  Exercise(path, bytes);
  const uint16_t crc =
      Quor::CRC::Get16(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0xFFFF);
  bytes += static_cast<char>(crc & 0xFF);
  bytes += static_cast<char>(crc >> 8);
  Exercise(path, bytes);
  return 0;
}
