// The viewer for Windows: the native window, opening the path given on the command line.

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <exception>
#include <optional>
#include <string>

#include "platform/windows_system.h"
#include "viewer/remembered_state.h"
#include "window/win32/main_window.h"

// Runs the window from the first message to the last and returns the exit code. The window lives
// inside the try block, so it is destroyed before COM is closed below, also when an exception ends
// it.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    // Explorer, asked to show a file, answers through COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::optional<std::string> path;
    int count = 0;
    if (LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
        // Argument 0 is the program itself; the path is argument 1, and later ones are ignored.
        if (count > 1)
            path = varnok::Utf8FromWide(arguments[1]);
        LocalFree(arguments);
    }
    int exitCode = 0;
    try {
        varnok::win32::MainWindow window(instance, varnok::RememberedStateFile());
        window.Show(show);
        window.OpenAtStart(path);
        MSG message;
        // GetMessageW gives 0 for WM_QUIT and -1 for an error, and both end the loop.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            // Messages that PreTranslate has handled must not be dispatched a second time.
            if (!window.PreTranslate(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        exitCode = static_cast<int>(message.wParam);
    } catch (const std::exception& error) {
        MessageBoxW(nullptr, varnok::WideFromUtf8(error.what()).c_str(), L"Varnok",
                    MB_OK | MB_ICONERROR);
        exitCode = 1;
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return exitCode;
}
