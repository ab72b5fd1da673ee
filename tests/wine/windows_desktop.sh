# Sourced by the Windows tests. Wine copies the Unix environment it is started
# with into every Windows program's, so Wine itself gets only what it needs
# (HOME, PATH, which Windows programs never see, a UTF-8 locale for file
# names, the prefix, the display it draws on, the test's Qt settings as
# WINEQT_* and its own as KVX_TEST_*), and each Windows program starts through
# kvx_windows_desktop.exe, which leaves it the environment a Windows desktop
# gives a program: nothing of a Linux session (DISPLAY, XDG_*, LANG). Wine
# itself keeps its own copy of the display for drawing.
# Needs WINEPREFIX and KVX_WINDOWS_DESKTOP (the launcher, built with the tests).

export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="

# wine_env COMMAND...: runs a command of Wine's with that environment alone.
wine_env() {
  local keep=(HOME="$HOME" PATH="$PATH" LANG=C.UTF-8 WINEPREFIX="$WINEPREFIX"
              WINEDEBUG="$WINEDEBUG" WINEDLLOVERRIDES="$WINEDLLOVERRIDES")
  [ -n "${DISPLAY:-}" ] && keep+=(DISPLAY="$DISPLAY")
  local name
  for name in ${!WINEQT_*} ${!KVX_TEST_*}; do keep+=("$name=${!name}"); done
  env -i "${keep[@]}" "$@"
}

# windows_path UNIX-PATH: the path as a Windows program names it.
windows_path() { wine_env winepath -w "$1" 2>/dev/null | tr -d '\r'; }

# windows_start PROGRAM [ARGUMENTS...]: as a desktop starts a program; ends
# with the program's exit code.
windows_start() {
  : "${KVX_WINDOWS_DESKTOP:?the launcher kvx_windows_desktop.exe}"
  local program
  program=$(windows_path "$1") || return 127
  shift
  wine_env wine "$KVX_WINDOWS_DESKTOP" start "$program" "$@"
}

# windows_environment_of IMAGE: the environment of the running program IMAGE
# (say korvane-riruz.exe), one NAME=VALUE a line, read from its memory.
windows_environment_of() { wine_env wine "$KVX_WINDOWS_DESKTOP" environment-of "$1" 2>/dev/null | tr -d '\r'; }

# Names in a program's environment that no Windows desktop sets: Wine's own
# (WINE*) are in every program Wine runs, and its Direct3D layer sets VKD3D_*
# inside the program as it loads; Qt's (QT_*) and the tests' own (KVX_TEST_*)
# are there only where a test sets them.
linux_only_names() {  # linux_only_names < ENVIRONMENT
  cut -d= -f1 | grep -v '^$' | grep -viE '^(WINE|VKD3D_|QT_|KVX_TEST_)' |
    grep -vixE 'ALLUSERSPROFILE|APPDATA|CLIENTNAME|CommonProgramFiles|CommonProgramFiles\(x86\)|CommonProgramW6432|COMPUTERNAME|ComSpec|DriverData|HOMEDRIVE|HOMEPATH|LOCALAPPDATA|LOGONSERVER|NUMBER_OF_PROCESSORS|OneDrive|OS|Path|PATHEXT|PROCESSOR_ARCHITECTURE|PROCESSOR_IDENTIFIER|PROCESSOR_LEVEL|PROCESSOR_REVISION|ProgramData|ProgramFiles|ProgramFiles\(x86\)|ProgramW6432|PROMPT|PSModulePath|PUBLIC|SESSIONNAME|SystemDrive|SystemRoot|TEMP|TMP|USERDOMAIN|USERDOMAIN_ROAMINGPROFILE|USERNAME|USERPROFILE|windir|winsysdir'
}
