#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/Inspect.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "support/ZipBytes.h"
#include "support/transfer/BankFiles.h"

namespace {

using TamvexTest::ProgramFileBytes;
using TamvexTest::StoredEntry;
using TamvexTest::ToWx;

struct SResult {
  int exit;
  std::string out;
  std::string err;
};

class InspectBank : public ::testing::Test {
protected:
  SResult Run(const std::vector<TamvexTest::SZipEntry>& entries) {
    const auto bank = m_scratch.Path() / "Bank.tvx_bank";
    TamvexTest::WriteBytes(bank, TamvexTest::BuildZip(entries));
    return RunOn(bank);
  }
  SResult RunOn(const std::filesystem::path& bank) {
    char* outText = nullptr;
    char* errText = nullptr;
    size_t outSize = 0;
    size_t errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    SResult result;
    result.exit = Cli::Inspect(ToWx(bank), out, err);
    std::fclose(out);
    std::fclose(err);
    result.out.assign(outText, outSize);
    result.err.assign(errText, errSize);
    std::free(outText);
    std::free(errText);
    return result;
  }

  TamvexTest::CPrivateTempDir m_temp;
  TamvexTest::CScratchDir m_scratch;
};

TEST_F(InspectBank, OneLinePerProgramInNameOrder) {
  const SResult r =
      Run({StoredEntry("Program 012.tvxp",
                       ProgramFileBytes(0x42, 12, 7, std::vector<unsigned char>(14, 1))),
           StoredEntry("Program 000.tvxp", ProgramFileBytes(0x42, 0, 0, {}))});
  EXPECT_EQ(r.exit, Cli::kExitOK);
  EXPECT_EQ(r.out,
            "Program 000.tvxp\tlocation 1\tbank 0x42\textra 0\tsize 0\tOK\n"
            "Program 012.tvxp\tlocation 13\tbank 0x42\textra 7\tsize 14\tOK\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(InspectBank, InvalidFilesAndDestinationsMakeItFail) {
  std::string broken = ProgramFileBytes(0x40, 2, 0, {1, 2, 3});
  broken[25] = static_cast<char>(broken[25] ^ 0x10);
  const SResult r =
      Run({StoredEntry("a.tvxp", ProgramFileBytes(0x40, 4, 0, {})), StoredEntry("b.tvxp", broken),
           StoredEntry("sub/c.tvxp", ProgramFileBytes(0x40, 4, 0, {}))});
  EXPECT_EQ(r.exit, Cli::kExitFailure);
  EXPECT_EQ(r.out,
            "a.tvxp\tlocation 5\tbank 0x40\textra 0\tsize 0\tOK\n"
            "b.tvxp\tChecksum error (File seems broken)\n"
            "sub/c.tvxp\tlocation 5\tbank 0x40\textra 0\tsize 0\tOK\n");
  EXPECT_EQ(r.err,
            "There was a problem with the bank archive:\n\nSeveral programs want program "
            "destination 5\n");
}

TEST_F(InspectBank, AnArchiveThatDoesNotUnpack) {
  const auto notes = m_scratch.Path() / "notes.txt";
  TamvexTest::WriteBytes(notes, "no archive");
  const SResult r = RunOn(notes);
  EXPECT_EQ(r.exit, Cli::kExitFailure);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Bank archive seems corrupt\n");
}

}  // namespace
