// The viewer for Windows: the native window, opening the path given on the command line, or the
// viewer's answer to --help, --version or a mistaken option instead.

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows_system.h"
#include "viewer/command_line.h"
#include "viewer/remembered_state.h"
#include "viewer/worker_threads.h"
#include "window/win32/main_window.h"

namespace {

/// The command line as UTF-8 arguments, the program's name first.
std::vector<std::string> Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            arguments.push_back(varnok::Utf8FromWide(wide[i]));
        LocalFree(wide);
    }
    return arguments;
}

/// Shows the viewer's answer as Windows programs without a console do: written to the standard
/// output or error when the caller gave a file or a pipe for it (a script, `varnok --help >
/// usage.txt`), otherwise in a message box. A program started from a console is not waited for,
/// so writing into that console would come out after its next prompt.
void Show(const varnok::ReplyWithoutWindow& reply) {
    const HANDLE stream = GetStdHandle(reply.isError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    const DWORD type =
        stream && stream != INVALID_HANDLE_VALUE ? GetFileType(stream) : FILE_TYPE_UNKNOWN;
    if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) {
        DWORD written = 0;
        WriteFile(stream, reply.text.data(), static_cast<DWORD>(reply.text.size()), &written,
                  nullptr);
        return;
    }
    MessageBoxW(nullptr, varnok::WideFromUtf8(reply.text).c_str(), L"Varnok",
                MB_OK | (reply.isError ? MB_ICONERROR : MB_ICONINFORMATION));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    std::vector<std::string> arguments = Arguments();
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    const varnok::CommandLine commandLine = varnok::ReadCommandLine(
        static_cast<int>(argv.size()), argv.data(), varnok::WindowToolkit::Win32);
    if (const auto reply =
            varnok::ReplyInsteadOfWindow(commandLine, varnok::WindowToolkit::Win32)) {
        Show(*reply);
        return reply->exitCode;
    }
    // Explorer, asked to show a file, answers through COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    int exitCode = 0;
    try {
        varnok::win32::MainWindow window(instance, varnok::RememberedStateFile());
        window.Show(show);
        window.OpenAtStart(commandLine.path);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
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
    exitCode = varnok::StatusOnceWorkerThreadsEnd(exitCode);
    if (SUCCEEDED(com))
        CoUninitialize();
    return exitCode;
}
