# The unit tests as Windows programs under Wine, in a Wine prefix of the
# build's own, headless with Qt's offscreen platform.
set(KVX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(KVX_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/run_test.sh)

add_test(NAME wine_prefix COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make_prefix.sh ${KVX_WINE_PREFIX})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)

# Statically linked tests name the platform plugins they run on.
function(kvx_wine_test name)
  qt_import_plugins(${name} INCLUDE Qt6::QOffscreenIntegrationPlugin)
  add_test(NAME ${name} COMMAND bash ${KVX_WINE_RUN} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED wine
                       ENVIRONMENT "WINEPREFIX=${KVX_WINE_PREFIX}")
endfunction()

# The installer people download, installed and uninstalled silently.
add_test(NAME windows_installer COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/installer_test.sh ${KVX_SETUP_FILE}
         $<TARGET_FILE:korvane-riruz>)
set_tests_properties(windows_installer PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED wine
                     ENVIRONMENT "WINEPREFIX=${KVX_WINE_PREFIX}")

# The program as a person meets it, on Wine's Windows platform in an X server
# of its own, in a fresh Wine prefix; its record file is read back by the build
# machine's record reader. Skipped where Xvfb, xdotool or xclip is missing.
set(KVX_HOST_DUMP_RECORDS "" CACHE FILEPATH "kvx_dump_records built for the build machine")
add_test(NAME windows_e2e COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e_wine.sh $<TARGET_FILE:korvane-riruz>
         ${KVX_HOST_DUMP_RECORDS})
set_tests_properties(windows_e2e PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
