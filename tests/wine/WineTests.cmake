# The unit tests as Windows programs under Wine, in a Wine prefix of the
# build's own, headless with Qt's offscreen platform. Every Windows program
# starts through kvx_windows_desktop.exe, with the environment a Windows
# desktop gives it (windows_desktop.sh).
set(KVX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(KVX_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/run_test.sh)

add_executable(kvx_windows_desktop ${CMAKE_CURRENT_LIST_DIR}/kvx_windows_desktop.cpp)
target_link_options(kvx_windows_desktop PRIVATE -municode)
target_link_libraries(kvx_windows_desktop PRIVATE ntdll wtsapi32)
set(KVX_WINDOWS_DESKTOP_ENV "KVX_WINDOWS_DESKTOP=$<TARGET_FILE:kvx_windows_desktop>")

add_test(NAME wine_prefix COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make_prefix.sh ${KVX_WINE_PREFIX})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
# A second prefix whose C:\windows\Fonts holds Wine's own fonts, as a Windows
# user's holds the system's.
set(KVX_WINE_FONTS_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix-fonts)
add_test(NAME wine_prefix_fonts COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make_prefix.sh ${KVX_WINE_FONTS_PREFIX}
         wine-fonts)
set_tests_properties(wine_prefix_fonts PROPERTIES FIXTURES_SETUP wine_fonts TIMEOUT 300)

# Statically linked tests name the platform plugins they run on.
function(kvx_wine_test name)
  qt_import_plugins(${name} INCLUDE Qt6::QOffscreenIntegrationPlugin)
  add_test(NAME ${name} COMMAND bash ${KVX_WINE_RUN} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED wine
                       ENVIRONMENT "WINEPREFIX=${KVX_WINE_PREFIX};${KVX_WINDOWS_DESKTOP_ENV}")
endfunction()

# A test that also runs on Windows' own platform, the one the program uses,
# in an X server of its own at 800x600, in the bare prefix and in the one
# with Wine's fonts; EXPECT is the family every window must resolve to there
# (empty: any family of the program's list).
function(kvx_wine_desktop_test name prefix fixture expect)
  qt_import_plugins(${name} INCLUDE Qt6::QOffscreenIntegrationPlugin Qt6::QWindowsIntegrationPlugin)
  add_test(NAME ${name}_windows_${fixture} COMMAND bash ${KVX_WINE_RUN} $<TARGET_FILE:${name}>)
  set_tests_properties(${name}_windows_${fixture} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED ${fixture}
                       ENVIRONMENT "WINEPREFIX=${prefix};${KVX_WINDOWS_DESKTOP_ENV};KVX_QPA_PLATFORM=windows;KVX_TEST_EXPECT_FAMILY=${expect}")
endfunction()

# The installer people download, installed and uninstalled silently.
add_test(NAME windows_installer COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/installer_test.sh ${KVX_SETUP_FILE}
         $<TARGET_FILE:korvane-riruz>)
set_tests_properties(windows_installer PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED wine
                     ENVIRONMENT "WINEPREFIX=${KVX_WINE_PREFIX};${KVX_WINDOWS_DESKTOP_ENV}")

# The program as a person meets it, on Wine's Windows platform in an X server
# of its own, in a fresh Wine prefix; its record file is read back by the build
# machine's record reader. Skipped where Xvfb, xdotool or xclip is missing.
set(KVX_HOST_DUMP_RECORDS "" CACHE FILEPATH "kvx_dump_records built for the build machine")
add_test(NAME windows_e2e COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e_wine.sh $<TARGET_FILE:korvane-riruz>
         ${KVX_HOST_DUMP_RECORDS})
set_tests_properties(windows_e2e PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77
                     ENVIRONMENT "${KVX_WINDOWS_DESKTOP_ENV}")

# The booted prefix the end-to-end tests below copy, each as its own fresh one.
set(KVX_E2E_PREFIX_TEMPLATE ${CMAKE_BINARY_DIR}/wine-e2e-prefix)
add_test(NAME wine_e2e_prefix COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make_e2e_prefix.sh ${KVX_E2E_PREFIX_TEMPLATE})
set_tests_properties(wine_e2e_prefix PROPERTIES FIXTURES_SETUP wine_e2e TIMEOUT 300)
set(KVX_E2E_ENV "${KVX_WINDOWS_DESKTOP_ENV};KVX_E2E_PREFIX_TEMPLATE=${KVX_E2E_PREFIX_TEMPLATE}")

# The Linux end-to-end steps, run as they are against the Windows program
# under Wine (e2e/x_session.sh starts a .exe there, in a fresh prefix):
# mouse and keyboard mixed on a bare X server, a question answered, a click
# into an empty field while another refuses, NOTE covering the menu, END.
# The held keys, the whole program by keys, the clipboard and the frames
# follow below; where a step cannot hold under Wine, the script leaves it out
# for the Windows program and says why (the core-dump limit and SIGTERM are a
# Linux process's; without a window manager Wine gives its windows no X
# keyboard focus; a window manager's frame stands in for the Windows frame;
# Wine never lowers a window on the X server).
# Not run here: e2e_atspi (AT-SPI is Linux's accessibility bus; Windows
# programs speak UI Automation, which Wine does not bridge to it), e2e_dark (a
# GTK theme, which a Windows program never reads), e2e_away (logind and the
# screen savers' D-Bus signals; the Windows program hears the session's lock
# and sleep as Windows messages, which tst_StepAway sends), package_deb (the
# Debian package) and the core-dump check (gcore dumps Linux processes).
add_test(NAME windows_e2e_focus COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../e2e/e2e_focus.sh
         $<TARGET_FILE:korvane-riruz> ${KVX_HOST_DUMP_RECORDS})
set_tests_properties(windows_e2e_focus PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 FIXTURES_REQUIRED wine_e2e
                     ENVIRONMENT "${KVX_E2E_ENV}")

# Held keys and slow clicks as a real X server sends them, against the
# Windows program, with openbox and without a window manager; the records
# are written by the build machine's record writer.
set(KVX_HOST_WRITE_RECORDS ${CMAKE_BINARY_DIR}/host/tests/kvx_write_records
    CACHE FILEPATH "kvx_write_records built for the build machine")
foreach(manager openbox none)
  add_test(NAME windows_e2e_real_input_${manager} COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../e2e/e2e_real_input.sh
           $<TARGET_FILE:korvane-riruz> ${KVX_HOST_WRITE_RECORDS} ${manager})
  set_tests_properties(windows_e2e_real_input_${manager} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 FIXTURES_REQUIRED wine_e2e
                       ENVIRONMENT "${KVX_E2E_ENV}")
endforeach()

# The user steps away from the amend window with a record looked up: the
# session's lock as Windows tells it, the display affinity read from Wine's
# trace, the program's memory dumped; the password box's Ctrl+C.
add_test(NAME windows_e2e_away COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e_away_wine.sh
         $<TARGET_FILE:korvane-riruz> ${KVX_HOST_WRITE_RECORDS})
set_tests_properties(windows_e2e_away PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 FIXTURES_REQUIRED wine_e2e
                     ENVIRONMENT "${KVX_E2E_ENV}")

# The whole program by keys, as on Linux: three records, the clipboard with
# the formats that keep copies out of clipboard monitors, the browser reached
# through winebrowser, AMEND in place.
add_test(NAME windows_e2e_x11 COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../e2e/e2e_x11.sh
         $<TARGET_FILE:korvane-riruz> ${KVX_HOST_DUMP_RECORDS})
set_tests_properties(windows_e2e_x11 PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 FIXTURES_REQUIRED wine_e2e
                     ENVIRONMENT "${KVX_E2E_ENV}")

# Where the secrets end up in the X session, against the Windows program:
# drags over the lists, the close box, END, another program's newer copy. The
# clipboard manager stand-in is built for the build machine.
set(KVX_HOST_X_PEER ${CMAKE_BINARY_DIR}/host/tests/kvx_x_peer CACHE FILEPATH "kvx_x_peer built for the build machine")
add_test(NAME windows_e2e_clipboard COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../e2e/e2e_clipboard.sh
         $<TARGET_FILE:korvane-riruz> ${KVX_HOST_X_PEER} ${CMAKE_CURRENT_LIST_DIR}/../fixtures/QRDB.txt)
set_tests_properties(windows_e2e_clipboard PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 FIXTURES_REQUIRED wine_e2e
                     ENVIRONMENT "${KVX_E2E_ENV}")

# The windows' frames, the compact window's pixels and T/B stacking, against
# the Windows program, with and without a window manager, on a 16:10 and a
# 16:9 screen.
foreach(manager openbox none)
  foreach(screen 1280x800 1920x1080)
    add_test(NAME windows_e2e_frames_${manager}_${screen} COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../e2e/e2e_frames.sh
             $<TARGET_FILE:korvane-riruz> ${KVX_HOST_WRITE_RECORDS} ${manager} ${screen})
    set_tests_properties(windows_e2e_frames_${manager}_${screen} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 FIXTURES_REQUIRED wine_e2e
                         ENVIRONMENT "${KVX_E2E_ENV}")
  endforeach()
endforeach()
