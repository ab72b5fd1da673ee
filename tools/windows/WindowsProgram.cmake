# The Windows program: a GUI program without a console, its icon and version
# information as resources, and the zip and per-user installer people download
# (target kvx_dist, into dist/). Included by the top-level CMakeLists.txt.

set_target_properties(korvane-riruz PROPERTIES WIN32_EXECUTABLE ON)
# The program people download carries no symbol tables (half its size).
target_link_options(korvane-riruz PRIVATE $<$<NOT:$<CONFIG:Debug,RelWithDebInfo>>:-s>)
# Qt is linked statically, so its plugins are named here: the Windows
# platform and the native look.
qt_import_plugins(korvane-riruz INCLUDE Qt6::QWindowsIntegrationPlugin Qt6::QWindowsVistaStylePlugin)

set(KVX_ICO ${CMAKE_BINARY_DIR}/korvane-riruz.ico)
add_custom_command(OUTPUT ${KVX_ICO}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:kvx_make_icons>
          --ico ${KVX_ICO} 16 20 24 32 40 48 64 256
  DEPENDS ${KVX_HOST_MAKE_ICONS}
  COMMENT "Drawing the icon")

set(KVX_RC ${CMAKE_BINARY_DIR}/korvane-riruz.rc)
configure_file(${CMAKE_SOURCE_DIR}/data/windows/korvane-riruz.rc.in ${KVX_RC} @ONLY)
set_source_files_properties(${KVX_RC} PROPERTIES OBJECT_DEPENDS ${KVX_ICO})
target_sources(korvane-riruz PRIVATE ${KVX_RC})

# The packages people download.
find_program(KVX_MAKENSIS makensis REQUIRED)
find_program(KVX_ZIP zip REQUIRED)
set(KVX_DIST ${CMAKE_BINARY_DIR}/dist)
set(KVX_ZIP_FILE ${KVX_DIST}/korvane-riruz-${PROJECT_VERSION}-windows-x64.zip)
set(KVX_SETUP_FILE ${KVX_DIST}/korvane-riruz-${PROJECT_VERSION}-setup.exe)
set(KVX_ZIP_STAGE ${CMAKE_BINARY_DIR}/zip/korvane-riruz-${PROJECT_VERSION})
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/zip)
set(KVX_README_TXT ${CMAKE_SOURCE_DIR}/data/windows/README.txt)
# The packing step runs in this folder, so it must be there before the step's
# own commands can make anything.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/zip)
set(KVX_NSI ${CMAKE_SOURCE_DIR}/data/windows/installer.nsi)
add_custom_command(OUTPUT ${KVX_ZIP_FILE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KVX_ZIP_STAGE} ${KVX_ZIP_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KVX_ZIP_STAGE} ${KVX_DIST}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:korvane-riruz> ${KVX_ZIP_STAGE}
  # Windows' own readers want CRLF in a text file.
  COMMAND ${CMAKE_COMMAND} -DIN=${KVX_README_TXT} -DOUT=${KVX_ZIP_STAGE}/README.txt -P ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake
  COMMAND ${KVX_ZIP} -q -X -r ${KVX_ZIP_FILE} korvane-riruz-${PROJECT_VERSION}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/zip
  DEPENDS korvane-riruz ${KVX_README_TXT}
  COMMENT "Packing the zip")
add_custom_command(OUTPUT ${KVX_SETUP_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KVX_DIST}
  COMMAND ${KVX_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DPROGRAM=$<TARGET_FILE:korvane-riruz>
          -DICON=${KVX_ICO} -DREADME=${KVX_ZIP_STAGE}/README.txt -DOUTFILE=${KVX_SETUP_FILE} ${KVX_NSI}
  DEPENDS korvane-riruz ${KVX_NSI} ${KVX_ICO} ${KVX_ZIP_FILE}
  COMMENT "Making the installer")
add_custom_target(kvx_dist DEPENDS ${KVX_ZIP_FILE} ${KVX_SETUP_FILE})

# The start-up benchmark's floor (bench/windows_startup.sh): a bare window,
# built and linked like the program.
add_executable(kvx_baseline_window ${CMAKE_SOURCE_DIR}/bench/baseline_window.cpp)
target_link_libraries(kvx_baseline_window PRIVATE kvx_ui)
set_target_properties(kvx_baseline_window PROPERTIES WIN32_EXECUTABLE ON)
target_link_options(kvx_baseline_window PRIVATE $<$<NOT:$<CONFIG:Debug,RelWithDebInfo>>:-s>)
qt_import_plugins(kvx_baseline_window INCLUDE Qt6::QWindowsIntegrationPlugin Qt6::QWindowsVistaStylePlugin)
