# Cross-building the Windows program on Debian with MinGW-w64 (posix threads,
# which the static Qt for Windows was built with).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KVX_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KVX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KVX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KVX_MINGW}-windres)

# Libraries and headers come from the MinGW sysroot and the Qt prefix only;
# programs (moc, uic, rcc) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KVX_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
