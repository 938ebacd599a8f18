// The real program, varnok.exe, started as Explorer starts it: with a folder on its command line,
// closed as the user closes it, and what it keeps for the next run. The program is the one built
// beside the test, or the one the environment variable VARNOK_PROGRAM names.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <functional>
#include <string>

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

TEST(Program, OpensTheFolderOnItsCommandLineAndKeepsItWhenClosed) {
    TempDir dir;
    const std::string folder = SystemSpelling(varnok::Utf8FromPath(dir.Path() / "a"));
    dir.Write("a/1.sms", BackupSpec{}.Build());
    dir.Write("a/2.sms", BackupSpec{}.Build());
    const std::string stateFile = SystemSpelling(varnok::Utf8FromPath(dir.Path() / "state"));
    const ScopedEnvironmentVariable keptIn("VARNOK_STATE_FILE", stateFile);

    // The installer's check points VARNOK_PROGRAM at the installed program.
    const std::string program =
        varnok::PathFromEnvironment("VARNOK_PROGRAM").value_or(VARNOK_PROGRAM);
    std::wstring commandLine =
        L"\"" + varnok::WideFromUtf8(program) + L"\" \"" + varnok::WideFromUtf8(folder) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    HWND window = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (window = WindowOf(process.dwProcessId)) != nullptr; }));
    if (window) {
        const HWND list = GetDlgItem(window, varnok::win32::kFoundList);
        EXPECT_TRUE(WaitUntil([&] { return ListView_GetItemCount(list) == 2; }));
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60'000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    if (exitCode == STILL_ACTIVE)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(varnok::ReadRememberedState(stateFile).folder, folder);
}

}  // namespace
