# Installs the DLLs that the installed programs and Qt plugins load, as read
# from the binaries themselves, with the licence text of each DLL's source.
# Run at install time with:
#   FILES           the installed programs and plugins to read
#   DLL_DIRS        the folders where the DLLs are looked for
#   LOWERCASE_DIR   links to those DLLs under lower-case names (see below)
#   SYSTEM_DLL_DIR  the folder of the system's own DLLs (Wine's, when
#                   cross-building), which a program never carries
#   OBJDUMP         the target's objdump, which reads a PE file's imports
#   STRIP           the target's strip, used for `cmake --install --strip`

# Windows matches DLL names without regard to case, and CMake's scan
# lower-cases them; on Linux's file system a name such as qt6core.dll is then
# found only through a link of that name.
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${OBJDUMP})
set(executables)
set(modules)
foreach(file IN LISTS FILES)
  set(file "$ENV{DESTDIR}${file}")
  if(file MATCHES "\\.exe$")
    list(APPEND executables ${file})
  else()
    list(APPEND modules ${file})
  endif()
endforeach()
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${executables}
  MODULES ${modules}
  DIRECTORIES ${DLL_DIRS} ${LOWERCASE_DIR}
  RESOLVED_DEPENDENCIES_VAR resolved
  UNRESOLVED_DEPENDENCIES_VAR unresolved
  CONFLICTING_DEPENDENCIES_PREFIX conflicting
  # The API sets are names for parts of the system, never files.
  PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-")

if(conflicting_FILENAMES)
  foreach(name IN LISTS conflicting_FILENAMES)
    string(APPEND message "\n  ${name}: ${conflicting_${name}}")
  endforeach()
  message(FATAL_ERROR "DLLs found in more than one folder:${message}")
endif()
# What is not ours to ship must be the system's own.
set(missing)
foreach(name IN LISTS unresolved)
  if(NOT EXISTS "${SYSTEM_DLL_DIR}/${name}")
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "DLLs needed but neither found nor part of the system: ${missing}")
endif()

set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
find_program(DPKG_QUERY dpkg-query)
foreach(dll IN LISTS resolved)
  file(REAL_PATH "${dll}" real)
  file(INSTALL DESTINATION "${destination}" TYPE SHARED_LIBRARY FILES "${real}")
  cmake_path(GET real FILENAME name)
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND ${STRIP} --strip-unneeded "${destination}/${name}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
  # A DLL from a Debian package (the compiler's runtime) ships with that
  # package's copyright file.
  if(DPKG_QUERY AND real MATCHES "^/usr/")
    execute_process(COMMAND ${DPKG_QUERY} --search "${real}"
      OUTPUT_VARIABLE owner RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0)
      string(REGEX REPLACE ":.*" "" package "${owner}")
      file(INSTALL DESTINATION "${destination}/licenses/${package}"
        FILES "/usr/share/doc/${package}/copyright")
    endif()
  endif()
endforeach()
if(CMAKE_INSTALL_DO_STRIP)
  foreach(module IN LISTS modules)
    execute_process(COMMAND ${STRIP} --strip-unneeded "${module}" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
