/*
 * Checks the reader and writer of program files, which hold a 24-byte header, the payload and a
 * two-byte CRC. Expected bytes are built by hand from a header constant and a checksum helper, so
 * that a mistake shared by writer and reader does not cancel out. The fixture supplies a scratch
 * folder and shortcuts that write a file through the stream or report Init's result for given
 * bytes. On the reading side Init comes before the payload and judges checksum, then header; on
 * the writing side Close completes the file. The one-call functions for whole files are held
 * against the streams, and the plain reader, type codes and error texts come last.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "file/QBINFileStream.h"
#include "quor/CRC.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;
using namespace File;
using TamvexTest::ReadBytes;
using TamvexTest::ToWx;
using TamvexTest::WriteBytes;

namespace {

// Header of bank code 0x42, location 7, reserved FF FF FF FF, extra 0x12345678.
const std::string kHeader42 = std::string("QBIN") + std::string(4, '\0') + "tvxp" +
                              std::string("\x42\x00\x07\x00\xFF\xFF\xFF\xFF\x78\x56\x34\x12", 12);

// Appends the CRC, low byte first, to a body that must already hold header and payload. The CRC
// starts from 0xFFFF and covers the whole body, so any edit to the header has to be made before
// this call.
std::string WithChecksum(const std::string& body) {
  const uint16_t crc =
      Quor::CRC::Get16(reinterpret_cast<const unsigned char*>(body.data()), body.size(), 0xFFFF);
  return body + static_cast<char>(crc & 0xFF) + static_cast<char>(crc >> 8);
}

// Bytes run 3, 10, 17 and so on, wrapping at 256. As 7 is odd, no value repeats within 256 bytes,
// so data shifted by a few bytes shows up. A shorter payload is a prefix of a longer one.
std::string Payload(size_t size) {
  std::string payload(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    payload[i] = static_cast<char>(i * 7 + 3);
  }
  return payload;
}

// The record that matches kHeader42. Reserved is not set here: its default has to be 0xFFFFFFFF
// for the written header to equal the constant.
CFile Meta42() {
  CFile meta;
  meta.bank = 0x42;
  meta.program = 7;
  meta.extra = 0x12345678;
  meta.type = CFile::Ext2Type(wxString("tvxp"));
  return meta;
}

class ProgramFileTest : public testing::Test {
protected:
  fs::path At(const std::string& name) const { return m_scratch.Path() / name; }

  // Writes the payload through the writer; returns Close's result.
  bool Write(const fs::path& path, const CFile& meta, const std::string& payload) {
    // The constructor already opens the file, so its result is checked before anything is written.
    QBINFileOutputStream out(ToWx(path), meta);
    EXPECT_EQ(Success, out.GetResult());
    out.Write(payload.data(), payload.size());
    return out.Close();
  }

  // Init's result for a file holding exactly these bytes.
  EResult InitOf(const std::string& bytes, CFile* meta = nullptr) {
    // The same file is overwritten by each call, so a test that needs two files at once has to
    // write them itself.
    WriteBytes(At("f.tvxp"), bytes);
    CFile scratch;
    QBINFileInputStream in(ToWx(At("f.tvxp")), meta ? meta : &scratch);
    return in.Init();
  }

  TamvexTest::CScratchDir m_scratch;
};

TEST_F(ProgramFileTest, KnownFileOfThreePayloadBytes) {
  // CRC-16/CCITT-FALSE of the 27 bytes before it is 0x431F, stored low byte first.
  const std::string file = kHeader42 + std::string("\x01\x02\x03\x1F\x43", 5);
  // Writing and reading are checked separately against the same 29 bytes: 24 of header, 3 of
  // payload, 2 of checksum.
  ASSERT_TRUE(Write(At("w.tvxp"), Meta42(), "\x01\x02\x03"));
  EXPECT_EQ(file, ReadBytes(At("w.tvxp")));

  WriteBytes(At("r.tvxp"), file);
  CFile meta;
  QBINFileInputStream in(ToWx(At("r.tvxp")), &meta);
  ASSERT_EQ(Success, in.Init());
  EXPECT_EQ(0x42u, meta.bank);
  EXPECT_EQ(7, meta.program);
  EXPECT_EQ(0xFFFFFFFFu, meta.reserved);
  EXPECT_EQ(0x12345678u, meta.extra);
  // The type packs the four tag characters with the first in the highest byte: 't' 74, 'v' 76, 'x'
  // 78, 'p' 70. The other numbers in the file are stored low byte first.
  EXPECT_EQ(0x74767870u, meta.type);
  EXPECT_TRUE(in.Ok());
  EXPECT_EQ(3u, in.GetSize());
  // Larger than the payload on purpose: the read has to stop after 3 bytes, although 2 checksum
  // bytes follow in the file.
  char got[8] = {};
  in.Read(got, sizeof got);
  EXPECT_EQ(3u, in.LastRead());
  EXPECT_EQ(std::string("\x01\x02\x03"), std::string(got, 3));
}

TEST_F(ProgramFileTest, ProgramOf200BytesMakesA226ByteFile) {
  const std::string payload = Payload(200);
  ASSERT_TRUE(Write(At("p.tvxp"), Meta42(), payload));
  const std::string file = ReadBytes(At("p.tvxp"));
  // 24 bytes of header, 200 of payload and 2 of checksum.
  ASSERT_EQ(226u, file.size());
  EXPECT_EQ(WithChecksum(kHeader42 + payload), file);

  CFile meta;
  QBINFileInputStream in(ToWx(At("p.tvxp")), &meta);
  ASSERT_EQ(Success, in.Init());
  EXPECT_EQ(200u, in.GetSize());
  // Init verifies the checksum over the whole file, yet has to leave the position at the first
  // payload byte.
  EXPECT_EQ(0, in.TellI());
  std::vector<char> buffer(1000);
  in.Read(buffer.data(), buffer.size());
  EXPECT_EQ(200u, in.LastRead());
  EXPECT_EQ(payload, std::string(buffer.data(), 200));
  EXPECT_TRUE(in.Eof());
  EXPECT_FALSE(in.CanRead());
  EXPECT_EQ(200, in.TellI());
  // The checksum bytes are never delivered.
  in.Read(buffer.data(), buffer.size());
  EXPECT_EQ(0u, in.LastRead());
}

TEST_F(ProgramFileTest, EmptyPayloadIsAValidFile) {
  // Bank code 0x41, location FF FF; the CRC of the 24 header bytes is 0xEFDA.
  const std::string file =
      std::string("QBIN") + std::string(4, '\0') + "tvxp" +
      std::string("\x41\x00\xFF\xFF\x00\x00\x00\x00\x00\x00\x00\x00\xDA\xEF", 14);
  ASSERT_EQ(26u, file.size());
  WriteBytes(At("e.tvxp"), file);
  CFile meta;
  QBINFileInputStream in(ToWx(At("e.tvxp")), &meta);
  ASSERT_EQ(Success, in.Init());
  EXPECT_EQ(0x41u, meta.bank);
  // The location is a signed 16-bit value, so FF FF reads back as -1.
  EXPECT_EQ(-1, meta.program);
  EXPECT_EQ(0u, in.GetSize());
  EXPECT_FALSE(in.CanRead());
  EXPECT_TRUE(in.Eof());
  // With no payload nothing may be copied, so even a null buffer is not touched.
  in.Read(nullptr, 10);
  EXPECT_EQ(0u, in.LastRead());
  // A seek needs a byte to land on. With a size of 0 not even offset 0 qualifies, and the position
  // stays at 0.
  EXPECT_EQ(wxInvalidOffset, in.SeekI(0));
  EXPECT_EQ(0, in.TellI());

  // Extra is left at its default, which has to be 0 to match the bytes above; reserved defaults to
  // FF FF FF FF and so is cleared by hand.
  CFile written;
  written.bank = 0x41;
  written.program = -1;
  written.reserved = 0;
  written.type = CFile::Ext2Type(wxString("tvxp"));
  ASSERT_TRUE(Write(At("w.tvxp"), written, ""));
  EXPECT_EQ(file, ReadBytes(At("w.tvxp")));
}

TEST_F(ProgramFileTest, AnyChangedByteIsAChecksumError) {
  const std::string good = WithChecksum(kHeader42 + Payload(6));
  ASSERT_EQ(Success, InitOf(good));
  // The loop covers all 32 bytes, the checksum's own two included. Damage to the tag or version
  // also gives ChecksumError, not HeaderError, because the checksum is judged first.
  for (size_t i = 0; i < good.size(); ++i) {
    for (const unsigned char flip : {0x01, 0x80, 0xFF}) {
      std::string bad = good;
      bad[i] = static_cast<char>(bad[i] ^ flip);
      EXPECT_EQ(ChecksumError, InitOf(bad)) << "byte " << i << " flipped with " << int(flip);
    }
  }
}

TEST_F(ProgramFileTest, TruncatedOrMissingFilesAreChecksumErrors) {
  const std::string good = WithChecksum(kHeader42 + Payload(6));
  // Lengths 0 to 31 cut the file inside the checksum, the payload and the header, down to no bytes
  // at all.
  for (size_t length = 0; length < good.size(); ++length) {
    EXPECT_EQ(ChecksumError, InitOf(good.substr(0, length))) << "length " << length;
  }
  CFile meta;
  QBINFileInputStream missing(ToWx(At("missing.tvxp")), &meta);
  // A file that can't be opened gives the same result as a damaged one; Init does not answer
  // FileError here.
  EXPECT_EQ(ChecksumError, missing.Init());
  EXPECT_FALSE(missing.Ok());
  EXPECT_EQ(0u, missing.GetSize());
  char byte;
  missing.Read(&byte, 1);
  EXPECT_EQ(0u, missing.LastRead());
}

// The checksum is right, so the header decides.
TEST_F(ProgramFileTest, WrongTagOrVersionUnderAGoodChecksum) {
  // Init folds both faults into HeaderError, while GetContentTag tells them apart; hence two
  // expected results for one header.
  struct Case {
    const char* name;
    std::string header;
    EResult init;
    EResult contentTag;
  };
  std::string version1 = kHeader42;
  // Index 4 is the low byte of the version, right after the four characters of "QBIN"; index 3
  // below is the last of those characters.
  version1[4] = 1;
  std::string wrongTag = kHeader42;
  wrongTag[3] = 'X';
  const Case cases[] = {
      {"valid", kHeader42, Success, Success},
      {"version 1", version1, HeaderError, VersionError},
      {"tag QBIX", wrongTag, HeaderError, TagError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The checksum is computed after the header was altered, so the file passes that test and
    // reaches the header check.
    WriteBytes(At("h.tvxp"), WithChecksum(c.header + Payload(4)));
    CFile meta;
    QBINFileInputStream in(ToWx(At("h.tvxp")), &meta);
    EXPECT_EQ(c.init, in.Init());
    wxString tag;
    // Asked of the stream even where Init has failed: the tag is delivered only on success and
    // stays empty otherwise.
    EXPECT_EQ(c.contentTag, QBINFileInputStream::GetContentTag(in, tag));
    EXPECT_EQ(c.contentTag == Success ? wxString("tvxp") : wxString(), tag);
    EXPECT_EQ(c.contentTag == Success, QBINFileInputStream::IsBIN(in));
    // The static helpers leave the payload position alone.
    if (c.init == Success) {
      char first;
      in.Read(&first, 1);
      EXPECT_EQ(Payload(1)[0], first);
    }
  }
}

// Files shorter than header and checksum can still carry a matching CRC; they
// hold no payload and are refused rather than given a negative size.
TEST_F(ProgramFileTest, FileShorterThanHeaderAndChecksumIsAHeaderError) {
  // 22 bytes and a checksum make 24, as long as a header alone; 23 make 25, one short of the
  // smallest valid file of 26.
  EXPECT_EQ(HeaderError, InitOf(WithChecksum(kHeader42.substr(0, 22))));
  EXPECT_EQ(HeaderError, InitOf(WithChecksum(kHeader42.substr(0, 23))));
  EXPECT_EQ(HeaderError, InitOf(WithChecksum("QB")));
  WriteBytes(At("s.tvxp"), WithChecksum(kHeader42.substr(0, 22)));
  CFile meta;
  QBINFileInputStream in(ToWx(At("s.tvxp")), &meta);
  // Init has not run here. 24 bytes less the 26 of header and checksum would be -2, a huge number
  // as an unsigned size, so it has to be held at 0.
  EXPECT_EQ(0u, in.GetSize());
}

TEST_F(ProgramFileTest, BankAndLocationAreSixteenBitsLowByteFirst) {
  CFile meta = Meta42();
  // Needs 17 bits: the file keeps the low 16, so 0x10041 is stored as 41 00 and reads back as
  // 0x41.
  meta.bank = 0x10041;
  meta.program = 49;
  meta.reserved = 0x01020304;
  ASSERT_TRUE(Write(At("b.tvxp"), meta, "xy"));
  const std::string file = ReadBytes(At("b.tvxp"));
  // Offset 12 skips "QBIN", the version and the tag. The eight bytes are bank, location (49 is
  // 0x31) and reserved.
  EXPECT_EQ(std::string("\x41\x00\x31\x00\x04\x03\x02\x01", 8), file.substr(12, 8));
  CFile read;
  QBINFileInputStream in(ToWx(At("b.tvxp")), &read);
  ASSERT_EQ(Success, in.Init());
  EXPECT_EQ(0x41u, read.bank);
  EXPECT_EQ(49, read.program);
  EXPECT_EQ(0x01020304u, read.reserved);
}

TEST_F(ProgramFileTest, SeeksCountFromThePayload) {
  const std::string payload = Payload(10);
  WriteBytes(At("s.tvxp"), WithChecksum(kHeader42 + payload));
  CFile meta;
  QBINFileInputStream in(ToWx(At("s.tvxp")), &meta);
  EXPECT_EQ(0, in.TellI());
  ASSERT_EQ(Success, in.Init());
  EXPECT_EQ(0, in.SeekI(0));
  EXPECT_EQ(6, in.SeekI(6));
  // Valid offsets are 0 to 9 for ten bytes. Both refused seeks leave the position at 6.
  EXPECT_EQ(wxInvalidOffset, in.SeekI(10));
  EXPECT_EQ(wxInvalidOffset, in.SeekI(-1));
  EXPECT_EQ(6, in.TellI());
  char rest[16];
  in.Read(rest, sizeof rest);
  EXPECT_EQ(payload.substr(6), std::string(rest, in.LastRead()));
  // The end is the payload's end, not the file's: 10 - 2 is 8, and five back from there is 3.
  EXPECT_EQ(8, in.SeekI(-2, wxFromEnd));
  EXPECT_EQ(3, in.SeekI(-5, wxFromCurrent));
  in.Read(rest, 1);
  EXPECT_EQ(payload[3], rest[0]);
}

TEST_F(ProgramFileTest, WriterPositionsCountFromThePayload) {
  const CFile meta = Meta42();
  {
    QBINFileOutputStream out(ToWx(At("o.tvxp")), meta);
    EXPECT_EQ(0, out.TellO());
    out.Write("abcde", 5);
    EXPECT_EQ(5, out.TellO());
    EXPECT_EQ(1, out.SeekO(1));
    out.Write("B", 1);
    // Writing "B" left the position at 2, so three back would be -1, inside the header.
    EXPECT_EQ(wxInvalidOffset, out.SeekO(-3, wxFromCurrent));
    // Unlike the reader, the writer may stand at the end, where the next byte would be appended.
    EXPECT_EQ(5, out.SeekO(0, wxFromEnd));
    ASSERT_TRUE(out.Close());
  }
  // The checksum has to match the bytes as they finally stand, with 'B' over the earlier 'b', and
  // not the sequence of writes.
  EXPECT_EQ(WithChecksum(kHeader42 + "aBcde"), ReadBytes(At("o.tvxp")));
}

TEST_F(ProgramFileTest, UnfinishedOrFailedWritesLeaveNoValidFile) {
  const CFile meta = Meta42();
  // Never closed: a zero header and no checksum.
  {
    QBINFileOutputStream out(ToWx(At("open.tvxp")), meta);
    out.Write("abc", 3);
  }
  // Space for the header is filled with zeros first and the real header comes only with Close, so
  // an interrupted write can't pass for a finished file.
  EXPECT_EQ(std::string(24, '\0') + "abc", ReadBytes(At("open.tvxp")));
  EXPECT_EQ(ChecksumError, InitOf(ReadBytes(At("open.tvxp"))));

  // The folder is missing.
  QBINFileOutputStream nowhere(ToWx(At("missing/x.tvxp")), meta);
  EXPECT_EQ(FileError, nowhere.GetResult());
  EXPECT_EQ(wxInvalidOffset, nowhere.SeekO(0, wxFromEnd));
  EXPECT_EQ(wxInvalidOffset, nowhere.TellO());
  EXPECT_FALSE(nowhere.Close());
  // A failed open must not create the missing folder as a side effect.
  EXPECT_FALSE(fs::exists(At("missing")));

  // The file vanished before the checksum could be appended.
  QBINFileOutputStream vanished(ToWx(At("gone.tvxp")), meta);
  vanished.Write("abc", 3);
  // Removed by name while the stream is still open. Close has to fail without creating a new file
  // that would hold little more than a checksum.
  fs::remove(At("gone.tvxp"));
  EXPECT_FALSE(vanished.Close());
  EXPECT_FALSE(fs::exists(At("gone.tvxp")));
}

// A disk that takes no data: the write fails, and Close reports it instead of
// sealing a broken file with a good checksum.
TEST_F(ProgramFileTest, FailedPayloadWriteMakesCloseFail) {
  // On Linux this device can be opened, but writes to it fail as on a full disk. Other systems may
  // lack it, so the test is skipped there.
  if (!fs::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full";
  }
  const CFile meta = Meta42();
  QBINFileOutputStream out("/dev/full", meta);
  out.Write("abc", 3);
  EXPECT_EQ(FileError, out.GetResult());
  EXPECT_FALSE(out.Close());
}

// The file written at once holds the stream's bytes exactly, for payloads of
// no bytes up to more than one program, over an older, longer file too.
TEST_F(ProgramFileTest, WholeFileHasTheStreamsBytes) {
  for (const size_t size : {0u, 1u, 245u, 1000u}) {
    SCOPED_TRACE(size);
    CFile meta = Meta42();
    meta.reserved = 0x01020304;
    meta.program = -1;
    const std::string payload = Payload(size);
    ASSERT_TRUE(Write(At("stream.tvxp"), meta, payload));
    // Longer than the largest result, 1026 bytes, so a file that was not truncated would keep a
    // tail of 'x' and differ.
    WriteBytes(At("whole.tvxp"), std::string(2000, 'x'));
    ASSERT_TRUE(QBINFileOutputStream::WriteWhole(
        ToWx(At("whole.tvxp")), meta, reinterpret_cast<const unsigned char*>(payload.data()),
        payload.size()));
    EXPECT_EQ(ReadBytes(At("stream.tvxp")), ReadBytes(At("whole.tvxp")));
    EXPECT_EQ(Success, InitOf(ReadBytes(At("whole.tvxp"))));
  }
}

TEST_F(ProgramFileTest, WholeFileThatCannotBeWrittenFails) {
  const std::string payload = Payload(5);
  const auto* bytes = reinterpret_cast<const unsigned char*>(payload.data());
  EXPECT_FALSE(QBINFileOutputStream::WriteWhole(ToWx(At("missing/x.tvxp")), Meta42(), bytes, 5));
  EXPECT_FALSE(fs::exists(At("missing")));
  if (fs::exists("/dev/full")) {
    // The folder case fails at opening, this one only at writing; WriteWhole has to report both.
    EXPECT_FALSE(QBINFileOutputStream::WriteWhole("/dev/full", Meta42(), bytes, 5));
  }
}

// Read at once, a file gives what the stream gives: the same result, record
// and payload, for sound files and for each kind of broken one.
TEST_F(ProgramFileTest, WholeReadAgreesWithTheStream) {
  const std::string good = WithChecksum(kHeader42 + Payload(245));
  std::string badTag = WithChecksum("QBIX" + kHeader42.substr(4) + "abc");
  std::string badVersion = kHeader42;
  badVersion[4] = 1;
  std::string damaged = good;
  // Changed after the checksum was added, so the two no longer agree. Index 100 is payload byte
  // 76, behind the 24 header bytes.
  damaged[100] ^= 1;
  const struct {
    const char* what;
    std::string bytes;
    EResult result;
  } cases[] = {
      {"sound", good, Success},
      {"no payload", WithChecksum(kHeader42), Success},
      {"damaged payload", damaged, ChecksumError},
      {"wrong tag", badTag, HeaderError},
      {"wrong version", WithChecksum(badVersion + "abc"), HeaderError},
      {"shorter than a header", WithChecksum("QBIN"), HeaderError},
      {"empty", "", ChecksumError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(At("f.tvxp"), c.bytes);
    CFile streamMeta;
    QBINFileInputStream in(ToWx(At("f.tvxp")), &streamMeta);
    ASSERT_EQ(c.result, in.Init());
    CFile wholeMeta;
    std::vector<unsigned char> payload;
    ASSERT_EQ(c.result, QBINFileInputStream::ReadWhole(ToWx(At("f.tvxp")), &wholeMeta, &payload));
    // For broken files only the result has to agree; what record and payload hold then is not
    // compared.
    if (c.result != Success) {
      continue;
    }
    std::vector<unsigned char> streamed(in.GetSize());
    // The case without payload has nothing to read, and data() of an empty vector may be null.
    if (!streamed.empty()) {
      in.Read(streamed.data(), streamed.size());
    }
    EXPECT_EQ(streamed, payload);
    EXPECT_EQ(streamMeta.bank, wholeMeta.bank);
    EXPECT_EQ(streamMeta.program, wholeMeta.program);
    EXPECT_EQ(streamMeta.reserved, wholeMeta.reserved);
    EXPECT_EQ(streamMeta.extra, wholeMeta.extra);
    EXPECT_EQ(streamMeta.type, wholeMeta.type);
  }
  CFile meta;
  std::vector<unsigned char> payload;
  QBINFileInputStream missing(ToWx(At("none.tvxp")), &meta);
  EXPECT_EQ(missing.Init(), QBINFileInputStream::ReadWhole(ToWx(At("none.tvxp")), &meta, &payload));
}

TEST_F(ProgramFileTest, PlainReaderGivesTheDefaultsAndMapsStreamErrors) {
  WriteBytes(At("plain.tvx"), "abc");
  // Starts with values that differ from the defaults, so the checks below show that the reader
  // overwrites them. A plain file has no header to take them from.
  CFile meta = Meta42();
  CVeskFileInputStream in(ToWx(At("plain.tvx")), &meta);
  EXPECT_EQ(ToWx(At("plain.tvx")), in.GetFileName());
  ASSERT_EQ(Success, in.Init());
  EXPECT_EQ(0u, meta.bank);
  EXPECT_EQ(0, meta.program);
  EXPECT_EQ(0xFFFFFFFFu, meta.reserved);
  EXPECT_EQ(0u, meta.extra);
  EXPECT_EQ(CFile::Ext2Type(wxString("tvx")), meta.type);
  EXPECT_TRUE(in.Ok());
  EXPECT_EQ(3u, in.GetSize());
  EXPECT_EQ(Success, in.GetLastError());
  char buffer[8];
  in.Read(buffer, sizeof buffer);
  EXPECT_EQ(3u, in.LastRead());
  // Three bytes were delivered, but eight were asked for, so the stream met its end and reports
  // that as an error.
  EXPECT_EQ(StreamEofError, in.GetLastError());
  EXPECT_TRUE(in.Close());
}

TEST(ProgramFileType, ExtensionsAndTypeCodes) {
  EXPECT_EQ(0x74767870u, CFile::Ext2Type(wxString("tvxp")));
  // Short extensions are filled up with zero bytes at the low end; longer ones, as in the next
  // line, count with their first four characters only.
  EXPECT_EQ(0x61620000u, CFile::Ext2Type(wxString("ab")));
  EXPECT_EQ(0x74767870u, CFile::Ext2Type(wxString("tvxp_bank")));
  EXPECT_EQ(0u, CFile::Ext2Type(wxString()));
  // Passed as a char array, four bytes are taken as they are, with no stop at a zero: 61 00 62 00.
  EXPECT_EQ(0x61006200u, CFile::Ext2Type("a\0b\0"));
  EXPECT_EQ(wxString("tvxp"), CFile::Type2Ext(0x74767870u));
  // The way back stops at the first zero byte, so the 63 behind it ('c') is dropped.
  EXPECT_EQ(wxString("ab"), CFile::Type2Ext(0x61620063u));
  EXPECT_EQ(wxString(), CFile::Type2Ext(0));
  for (const char* ext : {"a", "ab", "abc", "tvxp"}) {
    EXPECT_EQ(wxString(ext), CFile::Type2Ext(CFile::Ext2Type(wxString(ext))));
  }
  _SBINHeader header{};
  // Copied by length because the tag has a zero in the middle, where a string copy would stop.
  // Reading the tag ends at that zero and drops the 'p'.
  std::memcpy(header.contentTag, "tv\0p", 4);
  EXPECT_EQ(wxString("tv"), QBINFileStreamBase::GetBinTag(&header));
  std::memcpy(header.contentTag, "tvxp", 4);
  EXPECT_EQ(wxString("tvxp"), QBINFileStreamBase::GetBinTag(&header));
}

TEST(ProgramFileResult, Texts) {
  const std::pair<EResult, const char*> texts[] = {
      {Success, "Success"},
      {Error, "Error"},
      {HeaderError, "Header error"},
      {ChecksumError, "Checksum error (File seems broken)"},
      {ArgumentError, "Argument error"},
      {FileError, "File error"},
      {InternalError, "Internal error"},
      {TagError, "Tag error"},
      {VersionError, "Version error"},
      {MemoryError, "Memory error"},
      {StreamReadError, "Stream read error"},
      {StreamEofError, "Stream EOF error"},
      {static_cast<EResult>(12), "Undefined error"},
      {static_cast<EResult>(15), "Undefined error"},
  };
  // The last two entries are numbers without a text of their own; they have to give the fallback
  // text and not read past a table or return null.
  for (const auto& [result, text] : texts) {
    EXPECT_STREQ(text, GetErrorString(result)) << result;
  }
}

}  // namespace
