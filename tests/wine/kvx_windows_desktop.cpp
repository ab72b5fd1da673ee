// Stands in for the Windows desktop in the Windows tests under Wine.
//
//   kvx_windows_desktop.exe start PROGRAM [ARGUMENTS...]
//       starts PROGRAM with the environment a Windows desktop gives a program:
//       Wine hands every Windows program the variables of the Linux session
//       that started it (DISPLAY, XDG_*, LANG, ...), which no Windows has.
//       Wine's own variables (WINE*) stay, as they are in every program Wine
//       runs, and so do Qt's (QT_*) and the tests' own (KVX_TEST_*), which
//       only a test sets. Waits for the
//       program and ends with its exit code.
//   kvx_windows_desktop.exe environment-of IMAGE
//       prints the environment of the running process whose image is IMAGE
//       (say korvane-riruz.exe), one NAME=VALUE a line, read from its memory.
//   kvx_windows_desktop.exe session-news TITLE lock|suspend
//       tells the shown top-level window whose title holds TITLE that the
//       session was locked or the machine is about to sleep, as Windows does:
//       WM_WTSSESSION_CHANGE to a window registered for the session's news,
//       WM_POWERBROADCAST to every top-level window.
#include <windows.h>
#include <wtsapi32.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

// What Windows itself puts into a desktop program's environment.
const wchar_t* const kWindowsVariables[] = {
    L"ALLUSERSPROFILE", L"APPDATA", L"CLIENTNAME", L"CommonProgramFiles", L"CommonProgramFiles(x86)",
    L"CommonProgramW6432", L"COMPUTERNAME", L"ComSpec", L"DriverData", L"HOMEDRIVE", L"HOMEPATH",
    L"LOCALAPPDATA", L"LOGONSERVER", L"NUMBER_OF_PROCESSORS", L"OneDrive", L"OS", L"Path", L"PATHEXT",
    L"PROCESSOR_ARCHITECTURE", L"PROCESSOR_IDENTIFIER", L"PROCESSOR_LEVEL", L"PROCESSOR_REVISION",
    L"ProgramData", L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"PROMPT", L"PSModulePath",
    L"PUBLIC", L"SESSIONNAME", L"SystemDrive", L"SystemRoot", L"TEMP", L"TMP", L"USERDOMAIN",
    L"USERDOMAIN_ROAMINGPROFILE", L"USERNAME", L"USERPROFILE", L"windir", L"winsysdir"};

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return _wcsnicmp(text.c_str(), prefix, std::wcslen(prefix)) == 0;
}

bool Kept(const std::wstring& name) {
    if (name.empty()) return true;  // "=C:" and the like: the drives' current folders
    if (StartsWith(name, L"WINE") || StartsWith(name, L"QT_") || StartsWith(name, L"KVX_TEST_"))
        return true;
    for (const wchar_t* windows : kWindowsVariables)
        if (_wcsicmp(name.c_str(), windows) == 0) return true;
    return false;
}

void DropSessionVariables() {
    std::vector<std::wstring> dropped;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
        const std::wstring text(entry);
        const std::wstring name = text.substr(0, text.find(L'=', 1));
        if (text[0] != L'=' && !Kept(name)) dropped.push_back(name);
    }
    FreeEnvironmentStringsW(block);
    for (const std::wstring& name : dropped) SetEnvironmentVariableW(name.c_str(), nullptr);
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring Quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

int Start(int count, wchar_t** arguments) {
    std::wstring commandLine;
    for (int i = 0; i < count; ++i) commandLine += (i ? L" " : L"") + Quoted(arguments[i]);
    DropSessionVariables();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fwprintf(stderr, L"cannot start %ls: error %lu\n", commandLine.c_str(), GetLastError());
        return 127;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(code);
}

DWORD ProcessOf(const wchar_t* image) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, image) == 0) found = entry.th32ProcessID;
    CloseHandle(snapshot);
    return found;
}

template <typename Value>
bool Read(HANDLE process, const void* at, Value& value) {
    SIZE_T read = 0;
    return ReadProcessMemory(process, at, &value, sizeof value, &read) && read == sizeof value;
}

// The 64-bit layouts: the process parameters' address in the process
// environment block, and the environment's in the parameters.
constexpr std::size_t kParametersInBlock = 0x20;
constexpr std::size_t kEnvironmentInParameters = 0x80;

int PrintEnvironmentOf(const wchar_t* image) {
    const DWORD id = ProcessOf(image);
    HANDLE process = id ? OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id) : nullptr;
    if (!process) {
        std::fwprintf(stderr, L"no running process %ls\n", image);
        return 1;
    }
    PROCESS_BASIC_INFORMATION basic{};
    const char* parameters = nullptr;
    const wchar_t* environment = nullptr;
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0 ||
        !Read(process, reinterpret_cast<const char*>(basic.PebBaseAddress) + kParametersInBlock, parameters) ||
        !Read(process, parameters + kEnvironmentInParameters, environment)) {
        std::fwprintf(stderr, L"cannot read the environment of %ls\n", image);
        return 1;
    }
    std::wstring line;
    for (wchar_t c = 0;; ++environment) {
        if (!Read(process, environment, c)) return 1;
        if (c) {
            line += c;
            continue;
        }
        if (line.empty()) break;
        std::wprintf(L"%ls\n", line.c_str());
        line.clear();
    }
    CloseHandle(process);
    return 0;
}

HWND WindowTitled(const wchar_t* part) {
    struct Search {
        const wchar_t* part;
        HWND found;
    } search{part, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* search = reinterpret_cast<Search*>(parameter);
            wchar_t title[512] = {};
            GetWindowTextW(window, title, 512);
            if (!IsWindowVisible(window) || !std::wcsstr(title, search->part)) return TRUE;
            search->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int TellSessionNews(const wchar_t* title, const wchar_t* news) {
    const HWND window = WindowTitled(title);
    if (!window) {
        std::fwprintf(stderr, L"no shown window titled like %ls\n", title);
        return 1;
    }
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    DWORD session = 0;
    ProcessIdToSessionId(process, &session);
    DWORD_PTR result = 0;
    const bool lock = std::wcscmp(news, L"lock") == 0;
    const UINT message = lock ? WM_WTSSESSION_CHANGE : WM_POWERBROADCAST;
    const WPARAM what = lock ? WTS_SESSION_LOCK : PBT_APMSUSPEND;
    const LPARAM detail = lock ? LPARAM(session) : 0;
    return SendMessageTimeoutW(window, message, what, detail, SMTO_NORMAL, 10000, &result) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && std::wcscmp(argv[1], L"start") == 0) return Start(argc - 2, argv + 2);
    if (argc == 3 && std::wcscmp(argv[1], L"environment-of") == 0) return PrintEnvironmentOf(argv[2]);
    if (argc == 4 && std::wcscmp(argv[1], L"session-news") == 0) return TellSessionNews(argv[2], argv[3]);
    std::fwprintf(stderr, L"usage: kvx_windows_desktop start PROGRAM [ARGUMENTS...]\n"
                          L"       kvx_windows_desktop environment-of IMAGE\n"
                          L"       kvx_windows_desktop session-news TITLE lock|suspend\n");
    return 2;
}
