#include "app/CmdLine.h"

#include <cstdio>
#include <cstring>

#include <wx/cmdline.h>

#include "Version.h"

namespace {

// SetDesc reads rows until it meets wxCMD_LINE_NONE, so that row has to stay last.
const wxCmdLineEntryDesc kOptions[] = {
    {wxCMD_LINE_SWITCH, "a", "all", "show all partitions (even hidden / native / etc)",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "g", "generic", "enable generic product support", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "r", "rate", "enable transfer rate estimates", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "m", "multiple", "enable multiple device selector (warning: experimental)",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "x", "expert", "enable eXpert mode (-agr) (1337)", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "input file", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

}  // namespace

CCmdLine::CCmdLine(int argc, char** argv) : m_argc(argc), m_argv(argv) {}

void CCmdLine::Parse(SConfig* config) {
  wxCmdLineParser parser(m_argc, m_argv);
  parser.SetDesc(kOptions);
  parser.Parse(true);

  const bool expert = parser.Found("x");
  config->showAll = parser.Found("a") || expert;
  config->generic = parser.Found("g") || expert;
  config->rate = parser.Found("r") || expert;
  config->multiple = parser.Found("m");
  config->summary =
      wxString::Format("%s%s%s%s", config->showAll ? "a" : "", config->generic ? "g" : "",
                       config->rate ? "r" : "", config->multiple ? "m" : "");
  config->files.clear();
  for (size_t i = 0; i < parser.GetParamCount(); ++i) {
    config->files.Add(parser.GetParam(i));
  }
}

bool CCmdLine::AnswerInfoOption() const {
  bool help = false;
  bool version = false;
  for (int i = 1; i < m_argc && m_argv[i]; ++i) {
    const char* arg = m_argv[i];
    if (std::strcmp(arg, "--") == 0) {
      break;  // file names follow
    }
    help = help || std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
    version = version || std::strcmp(arg, "--version") == 0;
  }
  if (help) {
    // The usage of the same table that Parse reads, with the two options
    // answered here.
    wxCmdLineParser parser(m_argc, m_argv);
    parser.SetDesc(kOptions);
    parser.AddSwitch("h", "help", "show this help and exit");
    parser.AddSwitch(wxString(), "version", "show the version and exit");
    std::fputs(parser.GetUsageString().utf8_str(), stdout);
  } else if (version) {
    std::printf("tamvex-manager %s (build %d)\n", Tamvex::kVersion, Tamvex::kBuild);
  }
  std::fflush(stdout);
  return help || version;
}
