#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

// Builds ZIP archives byte by byte, so that tests and fuzz seeds can hold what
// no well-behaved writer produces: wrong sizes and checksums, odd names, odd
// flags and methods. Link ZLIB::ZLIB.
namespace TamvexTest {

struct SZipEntry {
  std::string name;   // raw bytes, in the local and the central header
  std::string data;   // bytes as stored (compressed for method 8)
  uint32_t crc = 0;   // declared CRC-32 of the unpacked data
  uint32_t size = 0;  // declared unpacked size
  uint16_t method = 0;
  uint16_t flags = 0;
  uint16_t dosTime = 0x5200;  // 10:16:00
  uint16_t dosDate = 0x5861;  // 2024-03-01
  std::string centralExtra;
};

inline uint32_t Crc32(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

inline SZipEntry StoredEntry(const std::string& name, const std::string& data) {
  SZipEntry entry;
  entry.name = name;
  entry.data = data;
  entry.crc = Crc32(data);
  entry.size = static_cast<uint32_t>(data.size());
  return entry;
}

// Raw deflate, as ZIP stores it.
inline std::string Deflate(const std::string& plain) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, static_cast<uLong>(plain.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

inline SZipEntry DeflatedEntry(const std::string& name, const std::string& plain) {
  SZipEntry entry = StoredEntry(name, plain);
  entry.data = Deflate(plain);
  entry.method = 8;
  return entry;
}

namespace Detail {
inline void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
inline void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
}  // namespace Detail

// Local headers with data, the central directory, the end record with the
// archive comment.
inline std::string BuildZip(const std::vector<SZipEntry>& entries,
                            const std::string& comment = std::string()) {
  using Detail::Put16;
  using Detail::Put32;
  std::string zip;
  std::vector<uint32_t> offsets;
  for (const SZipEntry& e : entries) {
    offsets.push_back(static_cast<uint32_t>(zip.size()));
    Put32(zip, 0x04034b50);
    Put16(zip, 20);
    Put16(zip, e.flags);
    Put16(zip, e.method);
    Put16(zip, e.dosTime);
    Put16(zip, e.dosDate);
    Put32(zip, e.crc);
    Put32(zip, static_cast<uint32_t>(e.data.size()));
    Put32(zip, e.size);
    Put16(zip, static_cast<uint32_t>(e.name.size()));
    Put16(zip, 0);
    zip += e.name;
    zip += e.data;
  }
  const uint32_t central = static_cast<uint32_t>(zip.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const SZipEntry& e = entries[i];
    Put32(zip, 0x02014b50);
    Put16(zip, 20);
    Put16(zip, 20);
    Put16(zip, e.flags);
    Put16(zip, e.method);
    Put16(zip, e.dosTime);
    Put16(zip, e.dosDate);
    Put32(zip, e.crc);
    Put32(zip, static_cast<uint32_t>(e.data.size()));
    Put32(zip, e.size);
    Put16(zip, static_cast<uint32_t>(e.name.size()));
    Put16(zip, static_cast<uint32_t>(e.centralExtra.size()));
    Put16(zip, 0);  // comment
    Put16(zip, 0);  // disk
    Put16(zip, 0);  // internal attributes
    Put32(zip, 0);  // external attributes
    Put32(zip, offsets[i]);
    zip += e.name;
    zip += e.centralExtra;
  }
  const uint32_t centralSize = static_cast<uint32_t>(zip.size()) - central;
  Put32(zip, 0x06054b50);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, static_cast<uint32_t>(entries.size()));
  Put16(zip, static_cast<uint32_t>(entries.size()));
  Put32(zip, centralSize);
  Put32(zip, central);
  Put16(zip, static_cast<uint32_t>(comment.size()));
  zip += comment;
  return zip;
}

}  // namespace TamvexTest
