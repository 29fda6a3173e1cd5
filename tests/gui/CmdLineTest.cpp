/*
 * Runs the command-line parser on tables of arguments and compares the flags, summary and file
 * list it fills in. The cases go through one helper, which builds a C-style argument vector and
 * hands back the resulting configuration by value. The last case also reads standard error, where
 * the complaint about an unknown option must appear.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CmdLine.h"
#include "support/GuiTest.h"

namespace {

// The parser reports through the toolkit application's message output.
class CmdLineTest : public TamvexTest::GuiTest {};

// Takes the arguments by value because the program name goes in front and argv needs writable
// characters. The pointers are collected only after the insert, which may move the strings, and
// stay valid until the return.
CCmdLine::SConfig Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "tamvex-manager");
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  // The closing null is not counted in argc: for {"-m"}, argc is 2 and argv holds three pointers.
  argv.push_back(nullptr);
  CCmdLine::SConfig config;
  CCmdLine(static_cast<int>(args.size()), argv.data()).Parse(&config);
  return config;
}

// The summary holds one letter per flag set, so "-a" with "-x" still gives "agr"; "-x" leaves
// multiple alone.
TEST_F(CmdLineTest, SwitchesSetTheirFlagsAndTheSummary) {
  const struct {
    std::vector<std::string> args;
    bool showAll, generic, rate, multiple;
    const char* summary;
  } cases[] = {
      {{}, false, false, false, false, ""},
      {{"-x"}, true, true, true, false, "agr"},
      {{"--expert"}, true, true, true, false, "agr"},
      {{"--rate", "-m"}, false, false, true, true, "rm"},
      {{"-a", "-x"}, true, true, true, false, "agr"},
      {{"-x", "-m"}, true, true, true, true, "agrm"},
      {{"--all"}, true, false, false, false, "a"},
      {{"-g", "--generic"}, false, true, false, false, "g"},  // twice counts once
      {{"-r", "-r"}, false, false, true, false, "r"},
      {{"--multiple"}, false, false, false, true, "m"},
      {{"Bank 1.tvx_bank"}, false, false, false, false, ""},  // files change nothing
      {{"-m", "a.tvx_bank", "b.tvx_bank"}, false, false, false, true, "m"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) {
      line += arg + " ";
    }
    SCOPED_TRACE(line);
    const CCmdLine::SConfig config = Parse(c.args);
    EXPECT_EQ(config.showAll, c.showAll);
    EXPECT_EQ(config.generic, c.generic);
    EXPECT_EQ(config.rate, c.rate);
    EXPECT_EQ(config.multiple, c.multiple);
    EXPECT_EQ(config.summary, c.summary);
  }
}

TEST_F(CmdLineTest, FilesAreKeptInTheirOrderAmongTheSwitches) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> files;
  } cases[] = {
      {{"-x"}, {}},
      {{"Bank 1.tvx_bank"}, {"Bank 1.tvx_bank"}},
      {{"b.tvx_bank", "-m", "/home/u/a.tvx_bank"}, {"b.tvx_bank", "/home/u/a.tvx_bank"}},
      // After "--" a name that starts with a dash is a file too.
      {{"-r", "--", "-odd.tvx_bank"}, {"-odd.tvx_bank"}},
  };
  for (const auto& c : cases) {
    // front() on an empty vector is undefined, hence the test first.
    SCOPED_TRACE(c.args.empty() ? std::string() : c.args.front());
    const CCmdLine::SConfig config = Parse(c.args);
    std::vector<std::string> files;
    for (const wxString& file : config.files) {
      files.push_back(file.utf8_string());
    }
    EXPECT_EQ(files, c.files);
  }
}

TEST_F(CmdLineTest, UnknownOptionIsReportedAndStartUpGoesOn) {
  // Capturing has to begin before the parse, or the report would be missed.
  testing::internal::CaptureStderr();
  const CCmdLine::SConfig config = Parse({"-m", "--bogus"});
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("bogus"), std::string::npos) << report;
  EXPECT_TRUE(config.multiple);
  EXPECT_EQ(config.summary, "m");
}

}  // namespace
