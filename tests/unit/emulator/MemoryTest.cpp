/*
 * Fills program memories, saves them and loads them back, checking what is accepted and what is
 * refused whole. The plain tests work on a CMemory alone. The fixture tests share one file path in
 * a fresh temporary directory: one memory or drum writes the file, another must read back the same
 * content, and damaged forms of it must load nothing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "emulator/Drum.h"
#include "emulator/Memory.h"

namespace {

using Emulator::CMemory;
using Emulator::SProgram;

TEST(CMemory, DemonstrationContentIsFixedAndFitsTheWire) {
  CMemory memory;
  memory.LoadDemoContent();
  unsigned empty = 0;
  for (unsigned bank = 0; bank < CMemory::kBanks; ++bank) {
    for (unsigned location = 0; location < CMemory::kLocations; ++location) {
      const SProgram* program = memory.Get(bank, location);
      // The indices are zero-based, so bank 7 is the one the message calls bank 8.
      if (bank == 7) {
        EXPECT_EQ(nullptr, program) << "bank 8 is empty";
        continue;
      }
      if (!program) {
        ++empty;
        continue;
      }
      EXPECT_EQ(0u, program->data.size() % 7);
      EXPECT_GE(program->data.size(), 7u);
      EXPECT_LE(program->data.size(), 245u);
      EXPECT_LT(program->extra, 0x80) << "header bytes travel AND 0x7F";
      // Building the program a second time must give equal content; other tests rely on this to
      // know what a drum holds.
      SProgram again;
      ASSERT_TRUE(CMemory::MakeDemoProgram(bank, location, &again));
      EXPECT_EQ(again, *program);
    }
  }
  EXPECT_GT(empty, 0u);
  // The limit is 7 * 50 / 5 = 70 empty locations out of the 350 in the seven filled banks.
  EXPECT_LT(empty, 7u * 50u / 5u) << "most locations hold a program";
  SProgram first;
  SProgram second;
  ASSERT_TRUE(CMemory::MakeDemoProgram(0, 0, &first));
  ASSERT_TRUE(CMemory::MakeDemoProgram(0, 1, &second));
  EXPECT_NE(first.data, second.data);
}

TEST(CMemory, RefusesWhatDoesNotFit) {
  CMemory memory;
  SProgram program;
  // 256 bytes is the largest program accepted; the byte added below makes 257, which Set refuses.
  program.data.assign(256, 1);
  EXPECT_TRUE(memory.Set(0, 0, program));
  program.data.push_back(1);
  EXPECT_FALSE(memory.Set(0, 1, program));
  EXPECT_FALSE(memory.Set(8, 0, program));
  EXPECT_FALSE(memory.Set(0, 50, program));
  EXPECT_EQ(nullptr, memory.Get(8, 0));
  EXPECT_EQ(1u, memory.CountPrograms());
}

class CStateFile : public testing::Test {
protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/tamvex-drum-state-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_dir = pattern;
    m_path = m_dir + "/banks.tvxdrum";
  }
  void TearDown() override {
    std::remove(m_path.c_str());
    // rmdir removes only an empty directory, so the file has to go first.
    rmdir(m_dir.c_str());
  }

  std::string m_dir;
  std::string m_path;
};

TEST_F(CStateFile, BanksSurviveTheDrum) {
  SProgram program;
  program.extra = 9;
  program.data = {1, 2, 3, 4, 5, 6, 7};
  {
    Emulator::CDrum drum;
    // Starting from an empty memory makes the program set below the only one, hence the count of 1
    // after reloading.
    drum.SetMemory(CMemory());
    // No file exists at the path yet, and that must count as success.
    ASSERT_TRUE(drum.UseStateFile(m_path));
    ASSERT_TRUE(drum.SetProgram(4, 20, program));
  }
  Emulator::CDrum drum;
  ASSERT_TRUE(drum.UseStateFile(m_path));
  EXPECT_EQ(1u, drum.GetMemory().CountPrograms()) << "the demonstration content is replaced";
  ASSERT_TRUE(drum.GetProgram(4, 20));
  EXPECT_EQ(program, *drum.GetProgram(4, 20));
}

TEST_F(CStateFile, DamagedFileIsRefusedWhole) {
  CMemory memory;
  memory.LoadDemoContent();
  ASSERT_TRUE(memory.Save(m_path));
  std::string bytes;
  {
    std::ifstream in(m_path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (size_t cut :
       {size_t(0), size_t(5), size_t(8), size_t(9), bytes.size() / 2, bytes.size() - 1}) {
    // The temporary stream is closed at the end of the statement, so the shortened file is on disk
    // before Load reads it.
    std::ofstream(m_path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(cut));
    CMemory loaded;
    EXPECT_FALSE(loaded.Load(m_path)) << cut;
    EXPECT_EQ(0u, loaded.CountPrograms());
  }
  std::ofstream(m_path, std::ios::binary | std::ios::trunc) << bytes << "x";
  CMemory loaded;
  EXPECT_FALSE(loaded.Load(m_path)) << "trailing bytes";
  std::ofstream(m_path, std::ios::binary | std::ios::trunc) << bytes;
  // The same object refused the file with the extra byte just before; a refusal must not spoil a
  // later load.
  EXPECT_TRUE(loaded.Load(m_path));
  EXPECT_EQ(memory.CountPrograms(), loaded.CountPrograms());
  Emulator::CDrum drum;
  std::ofstream(m_path, std::ios::binary | std::ios::trunc) << "not a state file";
  EXPECT_FALSE(drum.UseStateFile(m_path));
}

}  // namespace
