# Build settings shared by every target: warnings, sanitizers, fuzzing, and the
# helpers that register libraries, tests, fuzz targets and benchmarks.

include_guard(GLOBAL)

add_compile_options(-Wall -Wextra)
if(TAMVEX_WERROR)
  add_compile_options(-Werror)
endif()

if(TAMVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TAMVEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TAMVEX_FUZZ needs clang (CC=clang-14 CXX=clang++-14)")
  endif()
  # Coverage feedback for everything; only the fuzz programs link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# wx::base: strings, events, timers, config, file names, ZIP streams (console and core).
# wx::gui: the GUI libraries on top. Both use the same compile flags, so a header
# compiled into the core and into the GUI means the same thing in both.
function(tamvex_wx_targets)
  find_program(WX_CONFIG NAMES wx-config REQUIRED)
  execute_process(COMMAND ${WX_CONFIG} --cxxflags std,xrc,adv
                  OUTPUT_VARIABLE wx_cxxflags OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${WX_CONFIG} --libs base
                  OUTPUT_VARIABLE wx_base_libs OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${WX_CONFIG} --libs std,xrc,adv
                  OUTPUT_VARIABLE wx_gui_libs OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(wx_cxxflags UNIX_COMMAND "${wx_cxxflags}")
  separate_arguments(wx_base_libs UNIX_COMMAND "${wx_base_libs}")
  separate_arguments(wx_gui_libs UNIX_COMMAND "${wx_gui_libs}")
  set(inc "")
  set(opts "")
  foreach(f IN LISTS wx_cxxflags)
    if(f MATCHES "^-I(.*)")
      list(APPEND inc "${CMAKE_MATCH_1}")
    else()
      list(APPEND opts "${f}")
    endif()
  endforeach()
  # A target that uses wx::gui, directly or through a library, is compiled as
  # a GUI program (TAMVEX_WX_GUI reaches it from wx::gui's interface); every
  # other target as a console one, with wxUSE_GUI=0 as the base library itself.
  add_library(wx::base INTERFACE IMPORTED GLOBAL)
  set_target_properties(wx::base PROPERTIES
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${inc}"
    INTERFACE_INCLUDE_DIRECTORIES "${inc}"
    INTERFACE_COMPILE_OPTIONS "${opts}"
    INTERFACE_COMPILE_DEFINITIONS "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:TAMVEX_WX_GUI>>>:wxUSE_GUI=0>"
    INTERFACE_LINK_LIBRARIES "${wx_base_libs}")
  if(TAMVEX_GUI)
    add_library(wx::gui INTERFACE IMPORTED GLOBAL)
    set_target_properties(wx::gui PROPERTIES
      INTERFACE_TAMVEX_WX_GUI ON
      COMPATIBLE_INTERFACE_BOOL TAMVEX_WX_GUI
      INTERFACE_LINK_LIBRARIES "wx::base;${wx_gui_libs}")
  endif()
  find_program(WXRC_EXECUTABLE NAMES wxrc wxrc-3.2)
  set(WXRC_EXECUTABLE "${WXRC_EXECUTABLE}" PARENT_SCOPE)
endfunction()

# Adds every immediate sub-folder of the current folder that has a CMakeLists.txt,
# in name order. Layers and test folders join the build by existing.
function(tamvex_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# tamvex_check_layer_links(target ...)
# The layers' library targets from the ground up: each may link only those
# before it in the list. A link to a later one stops the configuration with
# both names (scripts/check-layers holds the includes to the same order).
function(tamvex_check_layer_links)
  set(below "")
  foreach(target IN LISTS ARGN)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface)
      if(link IN_LIST ARGN AND NOT link IN_LIST below)
        message(FATAL_ERROR "Layer ${target} links ${link}, which is not below it "
                            "(from the ground up: ${ARGN})")
      endif()
    endforeach()
    list(APPEND below ${target})
  endforeach()
endfunction()

# tamvex_add_gtest(NAME SOURCES a.cpp ... LIBS lib ... LABELS unit|e2e|gui ...
#                  [CONSOLE | GUI] [TIMEOUT s] [ENVIRONMENT VAR=value ...]
#                  [RESOURCES jack display] [SERIAL])
# One GoogleTest executable, registered with CTest as one test per case.
# CONSOLE: main runs inside a console toolkit application (tests/support), so
# posted events and timers work (TamvexTest::RunEventLoopUntil).
# GUI: main starts the application object on the display, with its store and
# resources but without its main window (tests/support/GuiTestMain.cpp).
# RESOURCES: each case takes one of those servers for itself while it runs
# (tests/support/CaseServers.h): jack, a private JACK server (or PipeWire
# daemon) of its own, since the dummy driver of a server whose graph several
# test programs load at once misses cycles; display, an X display of its own,
# for cases that click, type or fill the screen. scripts/test hands them out
# (ctest --resource-spec-file); a ctest run without a spec runs the cases
# beside each other on the one server and display of the environment.
# SERIAL: each case runs alone, with no other test beside it.
function(tamvex_add_gtest name)
  cmake_parse_arguments(T "CONSOLE;GUI;SERIAL" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT;RESOURCES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_CONSOLE)
    set(main_lib tamvex_test_console)
  elseif(T_GUI)
    set(main_lib tamvex_test_gui)
  else()
    set(main_lib GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${main_lib} GTest::gtest Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # The properties go to the discovered cases as one list of names and
  # values: a second label would be read as a property's name and shift every
  # property after it (the resources and the serial flag would be lost).
  list(LENGTH T_LABELS label_count)
  if(NOT label_count EQUAL 1)
    message(FATAL_ERROR "${name}: give exactly one label (LABELS ${T_LABELS})")
  endif()
  # An empty value would vanish from the list and the next word would become
  # the value of the property before it: only what is given is passed.
  set(extra "")
  if(T_ENVIRONMENT)
    list(APPEND extra ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  if(T_RESOURCES)
    # One group of one of each: "jack:1,display:1".
    list(TRANSFORM T_RESOURCES APPEND ":1")
    list(JOIN T_RESOURCES "," groups)
    list(APPEND extra RESOURCE_GROUPS ${groups})
  endif()
  if(T_SERIAL)
    list(APPEND extra RUN_SERIAL TRUE)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT} ${extra})
endfunction()

# tamvex_add_fuzzer(NAME SOURCES a.cpp ... LIBS lib ... CORPUS dir)
# With TAMVEX_FUZZ: a libFuzzer program and a ctest case (label "fuzz") that runs
# it for TAMVEX_FUZZ_SECONDS over a copy of the seed corpus plus the kept
# regression inputs (CORPUS/regressions); any finding fails the case.
# Without it: the same entry point linked with a replay main, and a unit test
# that replays the seed corpus and the regression inputs once.
function(tamvex_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(TAMVEX_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME fuzz.${name}
      COMMAND ${CMAKE_COMMAND}
        -DFUZZER=$<TARGET_FILE:${name}> -DCORPUS=${F_CORPUS}
        -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name}.work
        -DSECONDS=${TAMVEX_FUZZ_SECONDS}
        -P ${PROJECT_SOURCE_DIR}/cmake/RunFuzzer.cmake)
    math(EXPR fuzz_timeout "${TAMVEX_FUZZ_SECONDS} * 3 + 120")
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT ${fuzz_timeout})
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
    add_test(NAME replay.${name} COMMAND ${name} ${F_CORPUS})
    set_tests_properties(replay.${name} PROPERTIES LABELS unit TIMEOUT 300)
  endif()
endfunction()

# tamvex_add_benchmark(NAME SOURCES a.cpp ... LIBS lib ...)
function(tamvex_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# tamvex_add_guest_gtest(NAME SOURCES a.cpp ... LIBS lib ... LABELS label [CONSOLE | GUI] [TIMEOUT s]
#                        [PARTS part=filter ...])
# A Google Test program that needs a real ALSA sequencer: one ctest case that
# runs the whole program inside scripts/alsa-vm's guest (one guest each, so
# that programs run side by side, and a case that unplugs the card touches no
# other program's). Where the guest cannot be made the case is skipped, or
# fails with TAMVEX_TEST_REQUIRE_SERVICES=1. GUI: as tamvex_add_gtest's, on
# an Xvfb display of the guest's own.
function(tamvex_add_guest_gtest name)
  cmake_parse_arguments(T "CONSOLE;GUI" "TIMEOUT" "SOURCES;LIBS;LABELS;PARTS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set(display "")
  if(T_CONSOLE)
    set(main_lib tamvex_test_console)
  elseif(T_GUI)
    set(main_lib tamvex_test_gui)
    set(display ${PROJECT_SOURCE_DIR}/tests/support/with-xvfb.sh)
  else()
    set(main_lib GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${main_lib} GTest::gtest Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  # The guest's own limit comes first, so that a case that hangs still
  # reports what it printed.
  math(EXPR guest_timeout "${T_TIMEOUT} - 60")
  # PARTS part=filter ...: the program's cases in several guests side by
  # side, NAME.part each with the cases of its Google Test filter.
  set(parts "")
  foreach(part ${T_PARTS})
    string(REPLACE "=" ";" pair "${part}")
    list(GET pair 0 suffix)
    list(GET pair 1 filter)
    list(APPEND parts "${name}.${suffix}|--gtest_filter=${filter}")
  endforeach()
  if(NOT parts)
    set(parts "${name}|")
  endif()
  foreach(part ${parts})
    string(REPLACE "|" ";" pair "${part}")
    list(GET pair 0 test_name)
    list(LENGTH pair length)
    set(filter "")
    if(length GREATER 1)
      list(GET pair 1 filter)
    endif()
    add_test(NAME ${test_name}
      COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-in-guest.sh ${CMAKE_BINARY_DIR} ${guest_timeout}
              ${display} $<TARGET_FILE:${name}> ${filter})
    set_tests_properties(${test_name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                         SKIP_RETURN_CODE 77)
  endforeach()
endfunction()
