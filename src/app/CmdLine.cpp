/*
 * Turns the process's arguments into the main window's start options. The constructor only keeps
 * the pointers; Parse does the work through the one option table below.
 */
#include "app/CmdLine.h"

#include <wx/cmdline.h>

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

  // Expert mode switches on -a, -g and -r but leaves -m alone: "-x" gives the summary "agr", "-x
  // -m" gives "agrm".
  const bool expert = parser.Found("x");
  config->showAll = parser.Found("a") || expert;
  config->generic = parser.Found("g") || expert;
  config->rate = parser.Found("r") || expert;
  config->multiple = parser.Found("m");
  // The letters keep this order however the options were typed; without options the summary is
  // empty.
  config->summary =
      wxString::Format("%s%s%s%s", config->showAll ? "a" : "", config->generic ? "g" : "",
                       config->rate ? "r" : "", config->multiple ? "m" : "");
}
