// Measures the native Windows window on a big folder: the time from opening the folder until the
// list holds every found file and the search has ended, and the longest time the window's
// message loop did not turn meanwhile. Run under wine (or on Windows).
//
// list_bench_win32 FOLDER: FOLDER must exist (bench/cli's bench_cli_make_tree makes one).

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/windows_system.h"
#include "window/win32/main_window.h"

int wmain(int argc, wchar_t* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: list_bench_win32 FOLDER\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    varnok::win32::MainWindow window(GetModuleHandleW(nullptr), std::nullopt);
    window.Show(SW_SHOWNORMAL);
    const HWND list = GetDlgItem(window.Handle(), varnok::win32::kLst2);

    const Clock::time_point start = Clock::now();
    Clock::time_point lastTurn = start;
    Clock::duration longestStall{};
    if (!window.Open(varnok::Utf8FromWide(argv[1])))
        return 1;
    MSG message;
    do {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!window.PreTranslate(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        const Clock::time_point now = Clock::now();
        longestStall = std::max(longestStall, now - lastTurn);
        lastTurn = now;
        if (window.Busy())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    } while (window.Busy());
    const auto ms = [](Clock::duration duration) {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
    };
    std::printf("files listed: %d\n", ListView_GetItemCount(list));
    std::printf("open folder until list complete: %lld ms\n", ms(Clock::now() - start));
    std::printf("longest message loop stall: %lld ms\n", ms(longestStall));
    return 0;
}
