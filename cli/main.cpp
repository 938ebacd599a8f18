#include <iostream>

#include "cli/cli.h"
#include "cli/translation.h"
#include "platform/temporary_files.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/native_path.h"
#include "platform/windows_system.h"

// The arguments arrive in UTF-16, whatever the ANSI code page, and are handed on in UTF-8.
int wmain(int argc, wchar_t** argv) {
    varnok::RemoveTemporaryFilesOnInterrupt();
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(varnok::Utf8FromWide(argv[i]));
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);

    // Output is UTF-8 bytes exactly as composed: no CR added before LF (CSV rows end in CR LF
    // already), and a console is told to show them as UTF-8.
    const auto isConsole = [](std::FILE* stream) {
        return ::GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)))) ==
               FILE_TYPE_CHAR;
    };
    const varnok::cli::Terminals consoles{
        isConsole(stdout), isConsole(stderr), []() -> std::size_t {
            CONSOLE_SCREEN_BUFFER_INFO console;
            if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &console))
                return 0;
            return static_cast<std::size_t>(console.srWindow.Right - console.srWindow.Left + 1);
        }};
    for (std::FILE* stream : {stdout, stderr})
        _setmode(_fileno(stream), _O_BINARY);
    if (consoles.out || consoles.err)
        ::SetConsoleOutputCP(CP_UTF8);
    std::ios::sync_with_stdio(false);
    varnok::cli::ChooseLanguage(varnok::cli::InstalledLocaleFolder());
    return varnok::cli::RunCli(argc, pointers.data(), std::cout, std::cerr, consoles);
}

#else

#include <malloc.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    // First, before any thread starts.
    varnok::RemoveTemporaryFilesOnInterrupt();
    // The C library gives a block of a megabyte or more back to the system when it is freed:
    // left to itself it would keep ever larger ones in the heap of each thread that freed one, and
    // the messages of millions of characters that the threads take in turn, within the pool's
    // bound, would each stay in every thread's heap (a gigabyte on 15 processors).
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // Nothing here mixes stdio and iostreams; unsynchronised streams write in large blocks.
    std::ios::sync_with_stdio(false);
    const auto errColumns = []() -> std::size_t {
        winsize size{};
        return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
    };
    varnok::cli::ChooseLanguage(varnok::cli::InstalledLocaleFolder());
    return varnok::cli::RunCli(
        argc, argv, std::cout, std::cerr,
        {isatty(STDOUT_FILENO) != 0, isatty(STDERR_FILENO) != 0, errColumns});
}

#endif
