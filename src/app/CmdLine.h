#pragma once

#include "ui/StartOptions.h"

// The start-up options, parsed from the process's arguments. The record they
// go into is the main window's (SStartOptions), which it passes on to the
// menu handler.
class CCmdLine {
public:
  using SConfig = SStartOptions;

  // Neither is owned: the application passes its own copy of the arguments.
  CCmdLine(int argc, char** argv);

  // Parses the arguments into config. Arguments that do not fit the option
  // table make the parser report them with its usage text; start-up goes on
  // with whatever it recognised.
  void Parse(SConfig* config);

  // --help (or -h) and --version, answered on standard output before the
  // toolkit opens the display, so that they work where there is none (over
  // ssh, in a package check). True when one of them was given and answered:
  // the program then ends, successfully, without a window.
  bool AnswerInfoOption() const;

private:
  int m_argc;
  char** m_argv;
};
