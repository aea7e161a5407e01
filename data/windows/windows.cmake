# What a Windows build adds: where the DLLs the programs load come from, the
# emulator that runs the tests under Wine when cross-compiling, the programs'
# icon and version resources, and the installed tree that the zip and the
# installer are made from (the programs, the DLLs they need, Qt's plugins and
# Chinese translations, the licences).

# The folders holding the DLLs the programs load: Qt's, GMP's and MPFR's,
# and the compiler's runtime (libstdc++, libgcc_s, libwinpthread), which
# lives beside its import libraries.
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT qt_core_dll)
  get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION)
endif()
cmake_path(GET qt_core_dll PARENT_PATH QUILLIX_QT_BIN_DIR)
cmake_path(GET QUILLIX_QT_BIN_DIR PARENT_PATH QUILLIX_QT_PREFIX)
pkg_get_variable(gmp_prefix gmp prefix)
pkg_get_variable(mpfr_prefix mpfr prefix)
set(QUILLIX_WINDOWS_DLL_DIRS ${QUILLIX_QT_BIN_DIR} ${gmp_prefix}/bin ${mpfr_prefix}/bin)
foreach(runtime_dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime_dll}
    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    message(FATAL_ERROR "The compiler does not know where ${runtime_dll} is")
  endif()
  file(REAL_PATH "${found}" found)
  cmake_path(GET found PARENT_PATH folder)
  list(APPEND QUILLIX_WINDOWS_DLL_DIRS ${folder})
endforeach()
list(REMOVE_DUPLICATES QUILLIX_WINDOWS_DLL_DIRS)

if(CMAKE_CROSSCOMPILING)
  # Every test and benchmark runs as a Windows program under wine64, in a
  # Wine prefix of this build's own, with the DLLs found through WINEPATH.
  find_program(QUILLIX_WINE64 wine64 PATHS /usr/lib/wine REQUIRED)
  set(QUILLIX_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix CACHE PATH
    "The Wine prefix the tests run in; made at the first test run")
  set(wine_path)
  foreach(folder IN LISTS QUILLIX_WINDOWS_DLL_DIRS)
    list(APPEND wine_path "Z:${folder}")
  endforeach()
  string(REPLACE "/" "\\" wine_path "${wine_path}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${PROJECT_BINARY_DIR}/wine-run
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
endif()

# Gives a program the application icon and the version information that
# Explorer and the taskbar show.
function(quillix_windows_resources target description)
  set(QUILLIX_FILE_DESCRIPTION "${description}")
  set(QUILLIX_ORIGINAL_FILENAME "${target}.exe")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/quillix.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${QUILLIX_ICO})
endfunction()

# The installed tree, which is what the zip holds and the installer puts in
# place: the programs at its top, beside the DLLs they load; Qt's plugins and
# translations in the folders qt.conf names; the licences in licenses/.
set(QUILLIX_WINDOWS_LICENSES "${QUILLIX_QT_PREFIX}/../licenses" CACHE PATH
  "Licence texts of the libraries shipped with the programs, one folder each")
function(quillix_windows_install)
  install(TARGETS ${ARGN} RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/data/windows/qt.conf DESTINATION .)
  # The platform plugin draws the window; the style gives Windows' own look;
  # the image formats read an icon file (Calc.dat) in ICO, GIF or JPEG as
  # on Linux (PNG and BMP are built into Qt). Qt 6 prints without a plugin.
  set(plugins
    Qt6::QWindowsIntegrationPlugin platforms
    Qt6::QWindowsVistaStylePlugin styles
    Qt6::QICOPlugin imageformats
    Qt6::QGifPlugin imageformats
    Qt6::QJpegPlugin imageformats)
  set(installed)
  foreach(target IN LISTS ARGN)
    list(APPEND installed "\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:${target}>")
  endforeach()
  while(plugins)
    list(POP_FRONT plugins plugin folder)
    get_target_property(location ${plugin} IMPORTED_LOCATION_RELEASE)
    if(NOT location)
      get_target_property(location ${plugin} IMPORTED_LOCATION)
    endif()
    install(FILES ${location} DESTINATION plugins/${folder})
    cmake_path(GET location FILENAME name)
    list(APPEND installed "\${CMAKE_INSTALL_PREFIX}/plugins/${folder}/${name}")
  endwhile()
  # The window speaks Chinese; Qt's own dialogs (colours, printing) come in
  # Simplified and Traditional Chinese.
  foreach(language zh_CN zh_TW)
    install(FILES ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_${language}.qm
      DESTINATION translations)
  endforeach()

  # Links to Qt's DLLs under the lower-case names the dependency scan asks for.
  set(lowercase_dir ${PROJECT_BINARY_DIR}/dll-lowercase)
  file(MAKE_DIRECTORY ${lowercase_dir})
  file(GLOB qt_dlls ${QUILLIX_QT_BIN_DIR}/*.dll)
  foreach(dll IN LISTS qt_dlls)
    cmake_path(GET dll FILENAME name)
    string(TOLOWER "${name}" lower)
    if(NOT lower STREQUAL name)
      file(CREATE_LINK ${dll} ${lowercase_dir}/${lower} SYMBOLIC)
    endif()
  endforeach()
  if(CMAKE_CROSSCOMPILING)
    find_path(QUILLIX_WINDOWS_SYSTEM_DLL_DIR kernel32.dll
      PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows
      NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  else()
    set(QUILLIX_WINDOWS_SYSTEM_DLL_DIR "$ENV{SystemRoot}/System32")
  endif()
  find_program(QUILLIX_OBJDUMP NAMES ${CMAKE_CXX_COMPILER_TARGET}-objdump x86_64-w64-mingw32-objdump objdump REQUIRED)
  install(CODE "
    set(FILES \"${installed}\")
    set(DLL_DIRS \"${QUILLIX_WINDOWS_DLL_DIRS}\")
    set(LOWERCASE_DIR \"${lowercase_dir}\")
    set(SYSTEM_DLL_DIR \"${QUILLIX_WINDOWS_SYSTEM_DLL_DIR}\")
    set(OBJDUMP \"${QUILLIX_OBJDUMP}\")
    set(STRIP \"${CMAKE_STRIP}\")
    include(\"${PROJECT_SOURCE_DIR}/data/windows/deploy_runtime.cmake\")")

  # Licences: Quillix's own, those of Qt, GMP and MPFR and Qt's translations;
  # the compiler's runtime brings its own (see deploy_runtime.cmake).
  install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright DESTINATION licenses/quillix)
  foreach(library qtbase gmp mpfr qt6-translations-l10n)
    if(NOT IS_DIRECTORY ${QUILLIX_WINDOWS_LICENSES}/${library})
      message(FATAL_ERROR "No licence texts for ${library} in ${QUILLIX_WINDOWS_LICENSES}")
    endif()
    install(DIRECTORY ${QUILLIX_WINDOWS_LICENSES}/${library} DESTINATION licenses)
  endforeach()
endfunction()
