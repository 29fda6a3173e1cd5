# The Debian package: what cmake --install puts under the prefix, plus the
# package's copyright and changelog, made by CPack's DEB generator with the
# dependencies that dpkg-shlibdeps reads from the programs. scripts/package
# builds it from a Release tree (cpack -G DEB).

include_guard(GLOBAL)
include(TamvexInstall)

# Every Debian package carries these two under /usr/share/doc/PACKAGE.
set(TAMVEX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tamvex-manager)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${TAMVEX_DOC_DIR})
execute_process(COMMAND date -u -R -d "${TAMVEX_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE TAMVEX_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE date_result)
if(NOT date_result EQUAL 0)
  message(FATAL_ERROR "date cannot read the release date ${TAMVEX_RELEASE_DATE}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog
               @ONLY)
tamvex_install_gzipped(${PROJECT_BINARY_DIR}/packaging/changelog ${TAMVEX_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamvex-manager)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Halvik)
set(CPACK_PACKAGE_CONTACT "Halvik <support@halvik.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://www.halvik.example/tamvex-manager/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "manager for the Tamvex MIDI drum module")
# Lines of at most 80 characters, as the package tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Tamvex Manager gets whole banks of programs from the Tamvex MIDI drum"
  "module into bank files and sends bank files back into the drum, over any"
  "MIDI interface on ALSA or JACK. The drum speaks only System Exclusive"
  "messages of its maker's protocol."
  ""
  "This package holds the desktop program tamvex-manager, the command-line"
  "tool tamvex-cli for scripted backups, and tamvex-drum, an emulated drum on"
  "virtual MIDI ports to try both without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
