# What cmake --install and the Debian package share: the release date of
# PROJECT_VERSION and a rule for files that are installed gzipped.

include_guard(GLOBAL)
include(GNUInstallDirs)

# The day PROJECT_VERSION was released: the AppStream release entry and the
# package's changelog carry it. It changes together with the version.
set(TAMVEX_RELEASE_DATE 2026-12-18)

# The application's id on the desktop, the vendor's reverse domain name: the
# desktop entry, the AppStream metadata and the bank file type are named after
# it, and the window carries it as its app id (Wayland) and class (X11).
set(TAMVEX_DESKTOP_ID example.halvik.TamvexManager)

# What each Debian package holds is an install component: "cli" for the
# tamvex-cli package (the command-line tool alone, no toolkit), "manager" for
# tamvex-manager (the window, the emulated drum and their desktop files).

# tamvex_install_gzipped(SOURCE DESTINATION COMPONENT)
# Installs SOURCE (relative to the current source folder) as SOURCE.gz into
# DESTINATION, as part of COMPONENT. Manual pages and changelogs are read gzipped; -n keeps the
# name and time out of the header, so the same source gives the same bytes.
# The file is compressed when CMake configures (again whenever SOURCE
# changes), so that it is there for cmake --install whichever targets were
# built.
function(tamvex_install_gzipped source destination component)
  get_filename_component(name ${source} NAME)
  set(input ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  if(IS_ABSOLUTE ${source})
    set(input ${source})
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
  execute_process(COMMAND gzip -9n -c ${input} OUTPUT_FILE ${output} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${input}: ${result}")
  endif()
  install(FILES ${output} DESTINATION ${destination} COMPONENT ${component})
endfunction()
