#pragma once
// Runs a program as the user's shell would: what reaches its standard streams and its exit
// status, with nothing between the program and the operating system.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/native_path.h"
#include "platform/windows_system.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace varnok::testing {

struct ProgramRun {
    int status = -1;  // -1 when the program could not be started or did not exit
    std::string out;
    std::string err;
};

#ifdef _WIN32

// One argument quoted so that the C runtime's parser gives it back unchanged: backslashes are
// literal except before a quote.
inline std::wstring QuotedArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

inline HANDLE InheritedOutput(const std::string& path) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    return ::CreateFileW(NativePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

#endif

/// Runs `program` with `arguments`, its standard output going to `stdoutPath`, or to a file in
/// `scratchFolder` that is read back when none is given, and its standard error likewise to
/// `stderrPath`.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& scratchFolder, std::string stdoutPath = {},
                             std::string stderrPath = {}) {
    const bool readErrBack = stderrPath.empty();
    const std::string errPath = readErrBack ? scratchFolder + "/stderr" : std::move(stderrPath);
    const bool readBack = stdoutPath.empty();
    if (readBack)
        stdoutPath = scratchFolder + "/stdout";
    ProgramRun run;
#ifdef _WIN32
    std::wstring commandLine = QuotedArgument(WideFromUtf8(program));
    for (const std::string& argument : arguments)
        commandLine += L" " + QuotedArgument(WideFromUtf8(argument));
    const HANDLE out = InheritedOutput(stdoutPath);
    const HANDLE err = InheritedOutput(errPath);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const bool started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &process);
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (!started)
        return run;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    if (::GetExitCodeProcess(process.hProcess, &exitCode))
        run.status = static_cast<int>(exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
#else
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int waitStatus = 0;
    waitpid(pid, &waitStatus, 0);
    run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
#endif
    if (readBack)
        run.out = ReadFile(stdoutPath);
    if (readErrBack)
        run.err = ReadFile(errPath);
    return run;
}

/// varnok-cli itself, run in a temporary folder of the test's own.
class CliProgramTest : public ::testing::Test {
  protected:
    std::string Dir() const { return dir_.Path().string(); }

    /// Runs varnok-cli with `arguments`, its standard streams going where RunProgram sends them.
    ProgramRun Run(const std::vector<std::string>& arguments, std::string stdoutPath = {},
                   std::string stderrPath = {}) const {
        return RunProgram(VARNOK_CLI_BINARY, arguments, Dir(), std::move(stdoutPath),
                          std::move(stderrPath));
    }

    TempDir dir_;
};

}  // namespace varnok::testing
