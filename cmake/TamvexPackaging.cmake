# The Debian packages, one per install component, made by CPack's DEB
# generator with the dependencies that dpkg-shlibdeps reads from the programs:
#   tamvex-cli      the command-line tool, its manual page and its completion;
#                   no toolkit, so a machine without a desktop can take it alone
#   tamvex-manager  the window and the emulated drum, their manual pages, the
#                   desktop entry, the icons, the bank file's type and the
#                   AppStream metadata; it depends on tamvex-cli, which the
#                   metadata and the manual pages offer with it
# Each carries the copyright and the changelog under /usr/share/doc/PACKAGE.
# scripts/package builds them from a Release tree (cpack -G DEB), with
# SOURCE_DATE_EPOCH set so that the same commit gives the same bytes.

include_guard(GLOBAL)
include(TamvexInstall)

execute_process(COMMAND date -u -R -d "${TAMVEX_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE TAMVEX_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE date_result)
if(NOT date_result EQUAL 0)
  message(FATAL_ERROR "date cannot read the release date ${TAMVEX_RELEASE_DATE}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog
               @ONLY)
foreach(package cli manager)
  set(doc ${CMAKE_INSTALL_DATADIR}/doc/tamvex-${package})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${doc} COMPONENT ${package})
  tamvex_install_gzipped(${PROJECT_BINARY_DIR}/packaging/changelog ${doc} ${package})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamvex-manager)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Halvik)
set(CPACK_PACKAGE_CONTACT "Halvik <support@halvik.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://www.halvik.example/tamvex-manager/)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
configure_file(${CMAKE_CURRENT_LIST_DIR}/TamvexPackageStrip.cmake.in
               ${PROJECT_BINARY_DIR}/packaging/TamvexPackageStrip.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/packaging/TamvexPackageStrip.cmake)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli manager)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE tamvex-manager)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME tamvex-cli)
# The first line is the summary; the others at most 80 characters, as the
# package tools show them.
string(JOIN "\n" CPACK_DEBIAN_CLI_DESCRIPTION
  "back up and restore the Tamvex MIDI drum on the command line"
  "tamvex-cli gets whole banks of programs from the Tamvex MIDI drum module"
  "into bank files and sends bank files back into the drum, over any MIDI"
  "interface on ALSA or JACK; it composes banks from the programs of others,"
  "labels programs and lists what a bank file holds. It needs no desktop, so"
  "it suits scripted backups on a machine without one."
  ""
  "The desktop program is in the package tamvex-manager.")

set(CPACK_DEBIAN_MANAGER_PACKAGE_NAME tamvex-manager)
set(CPACK_DEBIAN_MANAGER_PACKAGE_DEPENDS "tamvex-cli (= ${PROJECT_VERSION})")
string(JOIN "\n" CPACK_DEBIAN_MANAGER_DESCRIPTION
  "manager for the Tamvex MIDI drum module"
  "Tamvex Manager gets whole banks of programs from the Tamvex MIDI drum"
  "module into bank files and sends bank files back into the drum, over any"
  "MIDI interface on ALSA or JACK. The drum speaks only System Exclusive"
  "messages of its maker's protocol."
  ""
  "This package holds the desktop program tamvex-manager and tamvex-drum, an"
  "emulated drum on virtual MIDI ports to try it without hardware. The"
  "command-line tool tamvex-cli comes with it, from its own package.")
include(CPack)
