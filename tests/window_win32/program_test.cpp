// The real programs. varnok.exe started as Explorer starts it: with a folder on its command line,
// closed as the user closes it, and what it keeps for the next run; asked for its usage, its
// version or with a mistaken option, answering without its window. Both programs' files as
// Explorer reads them: their icon and version information. The programs are the ones built beside
// the test, or the ones the environment variables VARNOK_PROGRAM and VARNOK_CLI_PROGRAM name.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/config_folder.h"
#include "platform/native_path.h"
#include "platform/windows_system.h"
#include "support/backup_builder.h"
#include "support/environment.h"
#include "support/platform.h"
#include "support/temp_dir.h"
#include "viewer/remembered_state.h"
#include "window/win32/main_window.h"

namespace {

using namespace varnok::testing;

/// Waits until `done` holds; false after a minute, which only a fault takes.
bool WaitUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        Sleep(50);
    }
    return true;
}

/// The top-level window of the process `processId`, if it has made one.
HWND WindowOf(DWORD processId) {
    struct Search {
        DWORD processId;
        HWND found;
    } search{processId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM lParam) {
            auto& search = *reinterpret_cast<Search*>(lParam);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != search.processId || !IsWindowVisible(window))
                return TRUE;
            search.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

/// The program the environment variable `variable` names (the installer's check names the
/// installed ones), otherwise the one built beside the test.
std::string ProgramPath(const char* variable, const char* built) {
    return varnok::PathFromEnvironment(variable).value_or(built);
}

std::string Viewer() {
    return ProgramPath("VARNOK_PROGRAM", VARNOK_PROGRAM);
}

struct ProgramFile {
    const char* fileName;
    const char* variable;
    const char* built;
};

void PrintTo(const ProgramFile& file, std::ostream* out) {
    *out << file.fileName;
}

class ProgramFileTest : public ::testing::TestWithParam<ProgramFile> {};

/// The value `name` of the version information's US English strings, or "" without one.
std::wstring VersionString(std::vector<char>& information, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(information.data(), path.c_str(), &value, &length) || length == 0)
        return {};
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

// What the file's properties show, and the icon of Explorer, the Start menu and the uninstall
// entry.
TEST_P(ProgramFileTest, CarriesTheIconAndTheVersionInformation) {
    const std::wstring path =
        varnok::WideFromUtf8(ProgramPath(GetParam().variable, GetParam().built));
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_GT(size, 0u) << "no version information";
    std::vector<char> information(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, information.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    ASSERT_TRUE(
        VerQueryValueW(information.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedLength));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(VARNOK_VERSION_MINOR, VARNOK_VERSION_MAJOR));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, VARNOK_VERSION_PATCH));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(VersionString(information, L"ProductName"), L"Varnok");
    EXPECT_EQ(VersionString(information, L"ProductVersion"), L"" VARNOK_VERSION);
    EXPECT_EQ(VersionString(information, L"FileVersion"), L"" VARNOK_VERSION);
    EXPECT_EQ(VersionString(information, L"CompanyName"), L"The Varnok developers");
    EXPECT_EQ(VersionString(information, L"OriginalFilename"),
              varnok::WideFromUtf8(GetParam().fileName));
    EXPECT_NE(VersionString(information, L"FileDescription"), L"");
    EXPECT_NE(VersionString(information, L"LegalCopyright").find(L"GNU General Public License"),
              std::wstring::npos);

    HICON largeIcon = nullptr;
    HICON smallIcon = nullptr;
    EXPECT_EQ(ExtractIconExW(path.c_str(), 0, &largeIcon, &smallIcon, 1), 2u) << "no icon";
    for (HICON icon : {largeIcon, smallIcon}) {
        ICONINFO parts{};
        EXPECT_TRUE(icon && GetIconInfo(icon, &parts));
        if (icon) {
            DeleteObject(parts.hbmColor);
            DeleteObject(parts.hbmMask);
            DestroyIcon(icon);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Program, ProgramFileTest,
    ::testing::Values(ProgramFile{"varnok.exe", "VARNOK_PROGRAM", VARNOK_PROGRAM},
                      ProgramFile{"varnok-cli.exe", "VARNOK_CLI_PROGRAM", VARNOK_CLI_PROGRAM}),
    [](const auto& info) {
        return std::string(info.param.fileName) == "varnok.exe" ? "Viewer" : "Cli";
    });

/// Waits for the process to end, a minute at most, and closes its handles; its exit code, or
/// STILL_ACTIVE when it had to be ended.
DWORD ExitCodeOnceEnded(PROCESS_INFORMATION& process) {
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60'000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    if (exitCode == STILL_ACTIVE)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

/// The viewer started with `arguments` after its name, without standard handles unless given.
PROCESS_INFORMATION StartViewer(const std::wstring& arguments, STARTUPINFOW startup = {}) {
    std::wstring commandLine = L"\"" + varnok::WideFromUtf8(Viewer()) + L"\" " + arguments;
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    EXPECT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr,
                               (startup.dwFlags & STARTF_USESTDHANDLES) != 0, 0, nullptr, nullptr,
                               &startup, &process));
    return process;
}

/// What a pipe holds once its writing end is closed.
std::string ReadAll(HANDLE pipe) {
    std::string read;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0)
        read.append(buffer, count);
    return read;
}

struct ReplyCase {
    const char* name;
    const wchar_t* arguments;
    DWORD exitCode;
    const char* outputStart;  // what the standard output starts with; "" for none
    const char* errorStart;   // the same for the standard error
};

void PrintTo(const ReplyCase& reply, std::ostream* out) {
    *out << reply.name;
}

class ProgramReplyTest : public ::testing::TestWithParam<ReplyCase> {};

const char kUsageStart[] = "Usage: varnok [OPTION]... [--] [FILE_OR_FOLDER]\n";

// A script's call, or `varnok --help > usage.txt`: the answer goes to the file or pipe given for
// it, and the window does not open.
TEST_P(ProgramReplyTest, AnswersOnTheStandardStreamsItIsGiven) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE outputRead = nullptr, outputWrite = nullptr, errorRead = nullptr, errorWrite = nullptr;
    ASSERT_TRUE(CreatePipe(&outputRead, &outputWrite, &inherited, 1 << 16));
    ASSERT_TRUE(CreatePipe(&errorRead, &errorWrite, &inherited, 1 << 16));
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errorRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = outputWrite;
    startup.hStdError = errorWrite;
    PROCESS_INFORMATION process = StartViewer(GetParam().arguments, startup);
    CloseHandle(outputWrite);
    CloseHandle(errorWrite);
    EXPECT_EQ(ExitCodeOnceEnded(process), GetParam().exitCode);
    const std::string output = ReadAll(outputRead);
    const std::string error = ReadAll(errorRead);
    CloseHandle(outputRead);
    CloseHandle(errorRead);
    EXPECT_TRUE(output.starts_with(GetParam().outputStart)) << output;
    EXPECT_TRUE(error.starts_with(GetParam().errorStart)) << error;
    if (*GetParam().outputStart == '\0') {
        EXPECT_EQ(output, "");
    }
    if (*GetParam().errorStart == '\0') {
        EXPECT_EQ(error, "");
    }
    // The native window takes no options of Qt's, and its usage names none.
    EXPECT_EQ((output + error).find("Qt"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Program, ProgramReplyTest,
    ::testing::Values(ReplyCase{"Help", L"--help", 0, kUsageStart, ""},
                      ReplyCase{"ShortHelp", L"-h", 0, kUsageStart, ""},
                      ReplyCase{"HelpAfterAPath", L"C:\\some\\folder --help", 0, kUsageStart, ""},
                      ReplyCase{"Version", L"--version", 0, "varnok " VARNOK_VERSION "\n", ""},
                      ReplyCase{"UnknownOption", L"--frobnicate", 2, "",
                                "varnok: unknown option \"--frobnicate\"\nUsage: varnok"},
                      ReplyCase{"QtOption", L"-platform offscreen", 2, "",
                                "varnok: unknown option \"-platform\"\nUsage: varnok"}),
    [](const auto& info) { return std::string(info.param.name); });

/// The text of the static control in the message box `box`, where Windows puts its message.
std::wstring MessageOf(HWND box) {
    wchar_t text[4096] = L"";
    GetDlgItemTextW(box, 0xFFFF, text, static_cast<int>(std::size(text)));
    return text;
}

// Started from Explorer or a console, a program of the Windows subsystem has no stream to write
// to: the usage comes in a message box, which OK closes, and the program ends with 0. (Wine, asked
// for no handles, would hand its own on: none are given, as Explorer gives none.)
TEST(Program, ShowsItsUsageInAMessageBoxWithoutStandardStreams) {
    STARTUPINFOW withoutStreams{};
    withoutStreams.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION process = StartViewer(L"--help", withoutStreams);
    HWND box = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (box = WindowOf(process.dwProcessId)) != nullptr; }));
    if (box) {
        wchar_t className[64] = L"";
        GetClassNameW(box, className, static_cast<int>(std::size(className)));
        EXPECT_STREQ(className, L"#32770");
        EXPECT_TRUE(MessageOf(box).starts_with(L"Usage: varnok")) << MessageOf(box);
        // The user presses the space bar on the box's OK button, which has the focus.
        const HWND ok = GetDlgItem(box, IDOK);
        EXPECT_NE(ok, nullptr);
        PostMessageW(ok, WM_KEYDOWN, VK_SPACE, 0);
        PostMessageW(ok, WM_KEYUP, VK_SPACE, 0);
    }
    EXPECT_EQ(ExitCodeOnceEnded(process), 0u);
}

TEST(Program, OpensTheFolderOnItsCommandLineAndKeepsItWhenClosed) {
    TempDir dir;
    const std::string folder = SystemSpelling(varnok::Utf8FromPath(dir.Path() / "a"));
    dir.Write("a/1.sms", BackupSpec{}.Build());
    dir.Write("a/2.sms", BackupSpec{}.Build());
    const std::string stateFile = SystemSpelling(varnok::Utf8FromPath(dir.Path() / "state"));
    const ScopedEnvironmentVariable keptIn("VARNOK_STATE_FILE", stateFile);

    PROCESS_INFORMATION process = StartViewer(L"\"" + varnok::WideFromUtf8(folder) + L"\"");
    HWND window = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (window = WindowOf(process.dwProcessId)) != nullptr; }));
    if (window) {
        const HWND list = GetDlgItem(window, varnok::win32::kLst2);
        EXPECT_TRUE(WaitUntil([&] { return ListView_GetItemCount(list) == 2; }));
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    const DWORD exitCode = ExitCodeOnceEnded(process);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(varnok::ReadRememberedState(stateFile).folder, folder);
}

}  // namespace
