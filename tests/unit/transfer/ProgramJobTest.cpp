/*
 * Runs the two queue jobs that move a single program between the drum and a file, without a queue
 * and without a drum. Execute goes through a real protocol client to a port that records the
 * frames, so requests are compared byte for byte. For an upload the answer is played by the test,
 * which hands a record to OnData and then reads the written file back. A download does its work in
 * Execute: it reads the file and sends its payload.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file/QBINFileStream.h"
#include "protocol/ProgDump.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchDir.h"
#include "support/protocol/RecordingPortMIDI.h"
#include "support/quor/Frames.h"
#include "transfer/ProgramDownload.h"
#include "transfer/ProgramUpload.h"

namespace {

namespace fs = std::filesystem;
using Protocol::ProgDump::IProgDump;
using TamvexTest::Bytes;
using TamvexTest::ToWx;

// The client needs a receiver for its answers. These tests pass data to the jobs directly, so this
// one has nothing to do.
class CIgnoringSink : public IProgDump {
public:
  void ProgDump_OnData(Protocol::ProgDump::EResult, const SData&) override {}
  void ProgDump_OnDone(Protocol::ProgDump::EResult) override {}
};

class ProgramJobs : public ::testing::Test {
protected:
  // The record only points into the given bytes, so they must outlive its use. A temporary passed
  // inside the OnData call is fine, as it lives until the end of that whole expression.
  IProgDump::SData Record(const Bytes& data) {
    IProgDump::SData record;
    record.bank = 0x42;
    record.program = 7;
    record.extra = 0x33;
    record.size = static_cast<uint32_t>(data.size());
    record.data = data.data();
    return record;
  }

  TamvexTest::CScratchDir m_scratch;
  TamvexTest::CRecordingPortMIDI m_port;
  CIgnoringSink m_sink;
  // Built from the port and the sink, so it is declared after them and destroyed before them.
  Protocol::ProgDump::CProgDump m_client{m_port, m_sink};
  fs::path m_file = m_scratch.Path() / "Program 007.tvxp";
};

TEST_F(ProgramJobs, UploadAsksTheDrumAndWritesWhatArrivesAsAProgramFile) {
  Queue::CProgramUpload job(m_client, 2, 7, ToWx(m_file));
  // The job is not finished when Execute returns; its data comes later through OnData.
  EXPECT_FALSE(job.IsSynchronous());
  ASSERT_EQ(job.Execute(), Queue::Success);
  ASSERT_EQ(m_port.m_sent.size(), 1u);
  // The payload is the bank code and the location: bank 2 of the job goes out as 0x42, followed by
  // 7.
  EXPECT_EQ(m_port.m_sent[0], TamvexTest::MIDIFrame(8, 3, 7, {0x42, 7}));

  const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(job.OnData(Record(data)), Queue::Success);
  File::CFile meta;
  // Init reads the header into meta, so the fields are compared only after it has succeeded.
  File::QBINFileInputStream in(ToWx(m_file), &meta);
  ASSERT_EQ(in.Init(), File::Success);
  EXPECT_EQ(meta.bank, 0x42u);
  EXPECT_EQ(meta.program, 7);
  EXPECT_EQ(meta.extra, 0x33u);
  EXPECT_EQ(meta.type, File::CFile::Ext2Type(wxString("tvxp")));
  EXPECT_EQ(meta.reserved, 0xFFFFFFFFu);
  ASSERT_EQ(in.GetSize(), data.size());
  Bytes payload(data.size());
  in.Read(payload.data(), payload.size());
  EXPECT_EQ(payload, data);
}

TEST_F(ProgramJobs, UploadOfAnEmptyProgramWritesNoFileAndGoesOn) {
  Queue::CProgramUpload job(m_client, 0, 7, ToWx(m_file));
  // Success and not an error, so that one empty location does not end the saving of a bank. The
  // result text is what tells it from a written file.
  EXPECT_EQ(job.OnData(Record({})), Queue::Success);
  EXPECT_EQ(job.GetResultString(), "File was empty");
  EXPECT_FALSE(fs::exists(m_file));
}

TEST_F(ProgramJobs, UploadWhileTheClientIsBusyFails) {
  // This request gets no answer, so the client is still occupied when the job makes its own.
  ASSERT_EQ(m_client.ProgramUploadAsync(0, 0), Protocol::ProgDump::Success);
  Queue::CProgramUpload job(m_client, 0, 7, ToWx(m_file));
  EXPECT_EQ(job.Execute(), Queue::Error);
  EXPECT_EQ(job.GetResultString(), "Get failed: Busy");
}

// A file that cannot be made, whose payload cannot be written whole, or whose
// checksum cannot be appended is a failed job, never a program file in a
// bank reported as saved.
TEST_F(ProgramJobs, UploadFailsWhenTheProgramFileCannotBeWrittenWhole) {
  const Bytes data(200, 0x11);
  // The folder named here is never created, so the file cannot even be opened.
  Queue::CProgramUpload noFolder(m_client, 0, 7,
                                 ToWx(m_scratch.Path() / "gone" / "Program 007.tvxp"));
  EXPECT_EQ(noFolder.OnData(Record(data)), Queue::Error);
  EXPECT_EQ(noFolder.GetResultString(), "File write error");

  struct SCase {
    const char* name;
    rlim_t limit;
  };
  // 24 bytes of header come before the payload. A limit of 124 therefore lets through 100 of the
  // 200 data bytes, while 224 holds header and payload exactly and leaves nothing for the
  // checksum.
  const SCase cases[] = {
      {"payload cut short", 24 + 100},
      {"no room for the checksum", 24 + 200},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the file the one before may have left. Removing a missing file is
    // no error.
    fs::remove(m_file);
    Queue::CProgramUpload job(m_client, 0, 7, ToWx(m_file));
    Queue::EResult result;
    {
      // The limit ends with this block, before the expectations, which may have to write output of
      // their own.
      TamvexTest::CFileSizeLimit limit(c.limit);
      result = job.OnData(Record(data));
    }
    EXPECT_EQ(result, Queue::Error);
    EXPECT_EQ(job.GetResultString(), "File write error");
  }
}

// Returns void because a fatal assertion needs that. Such a failure leaves only this helper, and
// the calling test goes on.
void WriteProgramFile(const fs::path& path, int32_t program, uint32_t extra, const Bytes& data) {
  File::CFile meta;
  meta.bank = 0x45;
  meta.program = program;
  meta.extra = extra;
  meta.type = File::CFile::Ext2Type(wxString("tvxp"));
  File::QBINFileOutputStream out(ToWx(path), meta);
  out.Write(data.data(), data.size());
  ASSERT_TRUE(out.Close());
}

TEST_F(ProgramJobs, DownloadSendsThePayloadWithTheFilesExtraToTheJobsBankAndLocation) {
  const Bytes data = {9, 8, 7, 6, 5, 4, 3};
  WriteProgramFile(m_file, 30, 0x21, data);
  Queue::CProgramDownload job(m_client, ToWx(m_file), 1, 12);
  EXPECT_FALSE(job.IsSynchronous());
  ASSERT_EQ(job.Execute(), Queue::Success);
  ASSERT_EQ(m_port.m_sent.size(), 1u);
  // Bank code 0x41 and location 12 from the job, not 0x45 and 30 from the file.
  Bytes expected = {0x41, 12, 0x21};
  // 56 data bits in 7-bit groups.
  const Bytes packed = {0x04, 0x42, 0x00, 0x70, 0x30, 0x14, 0x08, 0x03};
  // The bytes are read as one stream of bits, highest bit first. 9 is 00001001: its upper seven
  // bits give 0x04, and its last bit followed by the upper six of 8 gives 0x42. Seven bytes fill
  // eight groups exactly, so no padding is needed.
  expected.insert(expected.end(), packed.begin(), packed.end());
  EXPECT_EQ(m_port.m_sent[0], TamvexTest::MIDIFrame(8, 3, 8, expected));
}

TEST_F(ProgramJobs, DownloadFailures) {
  Queue::CProgramDownload missing(m_client, ToWx(m_file), 0, 0);
  EXPECT_EQ(missing.Execute(), Queue::Error);
  EXPECT_EQ(missing.GetResultString(),
            "Unable to open file " + ToWx(m_file) + ": Checksum error (File seems broken)");

  // One byte more than the 245 a program may have. The file itself is sound, so the refusal comes
  // from sending.
  WriteProgramFile(m_file, 3, 0, Bytes(246, 0x01));
  Queue::CProgramDownload tooLarge(m_client, ToWx(m_file), 0, 3);
  EXPECT_EQ(tooLarge.Execute(), Queue::Error);
  EXPECT_EQ(tooLarge.GetResultString(), "Send failed: Error");
  // Has to come before the request below, which puts a frame of its own into the port.
  EXPECT_TRUE(m_port.m_sent.empty());

  // Replaces the file with one that could be sent, which leaves the busy client as the only cause
  // of the failure.
  WriteProgramFile(m_file, 3, 0, Bytes(7, 0x01));
  ASSERT_EQ(m_client.ProgramUploadAsync(0, 0), Protocol::ProgDump::Success);
  Queue::CProgramDownload busy(m_client, ToWx(m_file), 0, 3);
  EXPECT_EQ(busy.Execute(), Queue::Error);
  EXPECT_EQ(busy.GetResultString(), "Send failed: Busy");
}

}  // namespace
