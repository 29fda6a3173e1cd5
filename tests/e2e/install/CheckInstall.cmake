# Installs BUILD into PREFIX and checks what lands there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(program tamvex-manager tamvex-cli tamvex-drum)
  if(NOT EXISTS ${PREFIX}/bin/${program} OR IS_DIRECTORY ${PREFIX}/bin/${program})
    message(FATAL_ERROR "missing program: bin/${program}")
  endif()
endforeach()
set(entry ${PREFIX}/share/applications/example.halvik.TamvexManager.desktop)
if(NOT EXISTS ${entry})
  message(FATAL_ERROR "missing desktop entry")
endif()
file(STRINGS ${entry} lines)
foreach(wanted "[Desktop Entry]" "Type=Application" "Name=Tamvex Manager" "Exec=tamvex-manager %f"
               "Icon=tamvex-manager" "MimeType=application/x-tamvex-bank;")
  list(FIND lines "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "desktop entry lacks: ${wanted}")
  endif()
endforeach()
foreach(size 48 128 256)
  set(icon ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/tamvex-manager.png)
  if(NOT EXISTS ${icon})
    message(FATAL_ERROR "missing icon: ${icon}")
  endif()
  # The size in the PNG header is the folder's.
  file(READ ${icon} header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 16 dims)
  math(EXPR expected_hex "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(REPLACE "0x" "" expected_hex "${expected_hex}")
  string(LENGTH "${expected_hex}" len)
  while(len LESS 8)
    string(PREPEND expected_hex "0")
    string(LENGTH "${expected_hex}" len)
  endwhile()
  string(TOLOWER "${expected_hex}${expected_hex}" expected)
  if(NOT dims STREQUAL expected)
    message(FATAL_ERROR "icon ${size}: header says ${dims}")
  endif()
endforeach()
# The scalable icon renders, at the largest size a dock asks for, as a square.
set(svg ${PREFIX}/share/icons/hicolor/scalable/apps/tamvex-manager.svg)
execute_process(COMMAND rsvg-convert -w 512 -o ${PREFIX}/rendered.png ${svg}
                RESULT_VARIABLE result ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the scalable icon does not render: ${out}")
endif()
file(READ ${PREFIX}/rendered.png header LIMIT 24 HEX)
string(SUBSTRING "${header}" 32 16 dims)
if(NOT dims STREQUAL "0000020000000200")
  message(FATAL_ERROR "the scalable icon renders as ${dims}, not 512 x 512")
endif()
file(REMOVE ${PREFIX}/rendered.png)
foreach(file share/metainfo/example.halvik.TamvexManager.metainfo.xml
             share/man/man1/tamvex-manager.1.gz share/man/man1/tamvex-cli.1.gz
             share/man/man1/tamvex-drum.1.gz share/bash-completion/completions/tamvex-cli
             share/doc/tamvex-manager/copyright share/doc/tamvex-manager/changelog.gz
             share/doc/tamvex-cli/copyright share/doc/tamvex-cli/changelog.gz)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "missing: ${file}")
  endif()
endforeach()
# The metadata names the desktop entry that is installed beside it.
file(READ ${PREFIX}/share/metainfo/example.halvik.TamvexManager.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<launchable type=\"desktop-id\">example.halvik.TamvexManager.desktop<")
  message(FATAL_ERROR "the metadata does not launch the installed desktop entry")
endif()
# What software centres, menus and man read is valid for their tools.
set(ENV{LC_ALL} C.UTF-8)
foreach(check
    "appstreamcli;validate;--no-net;${PREFIX}/share/metainfo/example.halvik.TamvexManager.metainfo.xml"
    "desktop-file-validate;${entry}")
  execute_process(COMMAND ${check} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${check}:\n${out}")
  endif()
endforeach()
foreach(program tamvex-manager tamvex-cli tamvex-drum)
  # man reports every groff warning on standard error.
  execute_process(COMMAND man --warnings -E UTF-8 -l ${PREFIX}/share/man/man1/${program}.1.gz
                  OUTPUT_QUIET ERROR_VARIABLE warnings RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "manual page of ${program}: ${warnings}")
  endif()
  # mandoc's linter reads what groff lets pass (such as a date it cannot
  # parse).
  execute_process(COMMAND sh -c "zcat \"$1\" | mandoc -Tlint -W warning" sh
                          ${PREFIX}/share/man/man1/${program}.1.gz
                  OUTPUT_VARIABLE warnings ERROR_VARIABLE warnings RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "mandoc -Tlint, manual page of ${program}: ${warnings}")
  endif()
endforeach()
# The window program answers --help and --version as text, also where there
# is no display to open (over ssh, in a package check).
foreach(option --help -h --version)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          ${PREFIX}/bin/tamvex-manager ${option}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(option STREQUAL "--version")
    set(wanted "^tamvex-manager [0-9]+\\.[0-9]+ \\(build [0-9]+\\)\n$")
  else()
    set(wanted "^Usage: tamvex-manager .*--version.*input file")
  endif()
  if(NOT result EQUAL 0 OR NOT out MATCHES "${wanted}" OR NOT err STREQUAL "")
    message(FATAL_ERROR "tamvex-manager ${option} without a display: ${result}\n${out}${err}")
  endif()
endforeach()
# The bank file's type builds into the prefix's MIME database, as
# shared-mime-info's trigger builds it on a system, with its glob.
set(mime ${PREFIX}/share/mime)
if(NOT EXISTS ${mime}/packages/example.halvik.TamvexManager.xml)
  message(FATAL_ERROR "missing: share/mime/packages/example.halvik.TamvexManager.xml")
endif()
execute_process(COMMAND update-mime-database ${mime} RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT EXISTS ${mime}/application/x-tamvex-bank.xml)
  message(FATAL_ERROR "update-mime-database does not build the bank file's type:\n${out}")
endif()
file(STRINGS ${mime}/globs2 globs REGEX "x-tamvex-bank")
if(NOT globs MATCHES "application/x-tamvex-bank:\\*\\.tvx_bank")
  message(FATAL_ERROR "the bank file's type has no glob: ${globs}")
endif()
message(STATUS "installed: programs, desktop entry, icons, metadata, manual pages, completion")
