# Installs the build under ROOT as the package does (prefix /usr) and checks
# what lands there: exactly the files listed below, icons of the size their
# folder names, a desktop entry and metainfo that point at installed files,
# and the one version everywhere.
# Takes BUILD_DIR, ROOT, APP_ID and VERSION.

function(read_gzip path out)
  execute_process(COMMAND gzip -dc ${path} OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Fails with the line of TEXT that REGEX matches, or when none matches, and
# gives the first group.
function(match_line text regex what out)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "${what}: no line matches ${regex}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${ROOT})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${ROOT} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  OUTPUT_QUIET
  COMMAND_ERROR_IS_FATAL ANY)

set(icon_sizes 16 24 32 48 64 128 256)
set(expected
  usr/bin/quillix
  usr/bin/quillix-cli
  usr/share/applications/${APP_ID}.desktop
  usr/share/doc/quillix/changelog.gz
  usr/share/doc/quillix/copyright
  usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg
  usr/share/man/man1/quillix-cli.1.gz
  usr/share/man/man1/quillix.1.gz
  usr/share/metainfo/${APP_ID}.metainfo.xml)
foreach(size IN LISTS icon_sizes)
  list(APPEND expected usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${ROOT} ${ROOT}/*)
set(missing ${expected})
set(unexpected ${installed})
if(installed)
  list(REMOVE_ITEM missing ${installed})
endif()
list(REMOVE_ITEM unexpected ${expected})
if(missing OR unexpected)
  list(JOIN missing "\n  " missing)
  list(JOIN unexpected "\n  " unexpected)
  message(FATAL_ERROR "Installed files differ.\nMissing:\n  ${missing}\nUnexpected:\n  ${unexpected}")
endif()

# Width and height are the big-endian words at bytes 16 and 20 of a PNG.
foreach(size IN LISTS icon_sizes)
  set(png ${ROOT}/usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
  file(READ ${png} header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING ${header} 0 8 width)
  string(SUBSTRING ${header} 8 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "${png} is ${width}x${height}")
  endif()
endforeach()

file(READ ${ROOT}/usr/share/applications/${APP_ID}.desktop desktop)
match_line("${desktop}" "\nExec=([^ \n]+)" "desktop entry" command)
match_line("${desktop}" "\nIcon=([^\n]*)" "desktop entry" icon)
if(NOT EXISTS ${ROOT}/usr/bin/${command})
  message(FATAL_ERROR "The desktop entry runs ${command}, which is not installed")
endif()
if(NOT icon STREQUAL APP_ID)
  message(FATAL_ERROR "The desktop entry's icon is ${icon}, not ${APP_ID}")
endif()

file(READ ${ROOT}/usr/share/metainfo/${APP_ID}.metainfo.xml metainfo)
match_line("${metainfo}" "<launchable type=\"desktop-id\">([^<]*)</launchable>" "metainfo" launchable)
if(NOT launchable STREQUAL "${APP_ID}.desktop")
  message(FATAL_ERROR "The metainfo launches ${launchable}, not ${APP_ID}.desktop")
endif()
match_line("${metainfo}" "<release version=\"([^\"]*)\"" "metainfo" release)
read_gzip(${ROOT}/usr/share/doc/quillix/changelog.gz changelog)
match_line("${changelog}" "^quillix \\(([^)]*)\\)" "changelog" changelog_version)
if(NOT release STREQUAL VERSION OR NOT changelog_version STREQUAL VERSION)
  message(FATAL_ERROR "Version ${VERSION}, but the metainfo's release is ${release} and the changelog's ${changelog_version}")
endif()
