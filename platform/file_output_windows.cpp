#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "platform/errors.h"
#include "platform/file_output.h"
#include "platform/native_path.h"
#include "platform/owned_file.h"
#include "platform/temporary_files.h"
#include "platform/windows_system.h"

namespace varnok {

namespace {

// What stands at the name and making the new file "cannot create"; writing, closing and renaming
// it "cannot write".
const std::string kCreate = "cannot create";
const std::string kWrite = "cannot write";

WrittenFiles::Identity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information) {
    return {information.dwVolumeSerialNumber,
            (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// Refuses a target that is anything but a plain file or nothing: a link or junction (written
// through, it would change a file elsewhere), a folder, a device such as NUL or COM1; and a file
// the options keep. Returns whether a file stands there.
bool CheckTarget(const std::wstring& native, const std::string& path, const WriteOptions& options) {
    const OwnedFile target(::CreateFileW(
        native.c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!target.IsOpen()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return false;
        ThrowLastWindowsError(kCreate, path);
    }
    if (::GetFileType(target.Get()) != FILE_TYPE_DISK)
        throw FileError(kCreate, path, kNotRegularFile);
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(target.Get(), &information))
        ThrowLastWindowsError(kCreate, path);
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        throw FileError(kCreate, path, "Is a symbolic link");
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw FileError(kCreate, path, "Is a directory");
    if (options.written) {
        if (std::optional<std::string> earlier = options.written->Find(IdentityOf(information)))
            throw WrittenEarlierThisRun(path, std::move(*earlier));
    }
    if (options.existing == Existing::Keep)
        throw TargetExists(path);
    // A read-only file is meant to stay as it is, whether or not the system would let it be
    // renamed over; in the words the program gives on Linux.
    if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        throw FileError(kCreate, path,
                        std::make_error_code(std::errc::permission_denied).message());
    return true;
}

// A file this call created beside the target, removed again unless it was put in place.
class TemporaryFile {
  public:
    // Creates a file of a new, short name in the folder of `native` (a long target name plus a
    // suffix could pass the limit of 255 characters a name), one no other program has open.
    TemporaryFile(const std::wstring& native, const std::string& path) {
        const std::wstring folder = native.substr(0, native.find_last_of(L'\\') + 1);
        TemporaryFiles& temporary = TemporaryFiles::Instance();
        for (unsigned attempt = 0;; ++attempt) {
            name_ = folder + L".varnok-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                    std::to_wstring(::GetTickCount64() + attempt) + L".tmp";
            temporary.Enter();
            id_ = temporary.Add([name = name_] { ::DeleteFileW(name.c_str()); });
            file_ = OwnedFile(::CreateFileW(name_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            const DWORD error = ::GetLastError();
            if (!file_.IsOpen())
                temporary.Forget(id_);
            temporary.Leave();
            if (file_.IsOpen())
                return;
            if (error != ERROR_FILE_EXISTS || attempt == 100)
                ThrowWindowsError(kCreate, path, error);
        }
    }
    ~TemporaryFile() {
        file_.Close();
        if (!placed_) {
            TemporaryFiles& temporary = TemporaryFiles::Instance();
            temporary.Enter();
            ::DeleteFileW(name_.c_str());
            temporary.Forget(id_);
            temporary.Leave();
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const OwnedFile& File() const { return file_; }
    bool Close() { return file_.Close(); }

    /// Renames the file to `native`, over what stands there when `replace`. Returns the error.
    DWORD MoveTo(const std::wstring& native, bool replace) {
        TemporaryFiles& temporary = TemporaryFiles::Instance();
        temporary.Enter();
        bool moved = false;
        for (int attempt = 0; !moved; ++attempt) {
            moved =
                ::MoveFileExW(name_.c_str(), native.c_str(),
                              MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0));
            if (!moved && !ShouldRetryHeldFile(attempt, true))
                break;
        }
        const DWORD error = moved ? ERROR_SUCCESS : ::GetLastError();
        if (moved) {
            placed_ = true;
            temporary.Forget(id_);
        }
        temporary.Leave();
        return error;
    }

  private:
    std::wstring name_;
    OwnedFile file_;
    TemporaryFiles::Id id_ = 0;
    bool placed_ = false;
};

}  // namespace

void WriteFileReplacing(const std::string& path, std::string_view bytes,
                        const WriteOptions& options) {
    const std::wstring native = NativePath(path);
    bool replacing = CheckTarget(native, path, options);
    // Written beside the target and then renamed over it, so that the target is either the old
    // file or the whole new one, never a part.
    TemporaryFile file(native, path);
    std::string_view rest = bytes;
    DWORD error = ERROR_SUCCESS;
    while (error == ERROR_SUCCESS && !rest.empty()) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1 << 24));
        DWORD count = 0;
        if (!::WriteFile(file.File().Get(), rest.data(), wanted, &count, nullptr))
            error = ::GetLastError();
        else if (count == 0)
            error = ERROR_WRITE_FAULT;
        rest.remove_prefix(count);
    }
    if (error == ERROR_SUCCESS && !::FlushFileBuffers(file.File().Get()))
        error = ::GetLastError();
    BY_HANDLE_FILE_INFORMATION information{};
    if (error == ERROR_SUCCESS && options.written &&
        !::GetFileInformationByHandle(file.File().Get(), &information)) {
        error = ::GetLastError();
    }
    if (!file.Close() && error == ERROR_SUCCESS)
        error = ::GetLastError();
    if (error != ERROR_SUCCESS)
        ThrowWindowsError(kWrite, path, error);
    if (options.beforeRename)
        options.beforeRename();
    error = file.MoveTo(native, replacing);
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        // Something took the name since it was looked at: look again.
        replacing = CheckTarget(native, path, options);
        error = file.MoveTo(native, replacing);
    }
    if (error != ERROR_SUCCESS)
        ThrowWindowsError(kWrite, path, error);
    if (options.written)
        options.written->Add(IdentityOf(information), path, bytes);
}

// The wide API takes whole paths only; the folder is not held open.
OutputFolder::OutputFolder(std::string folder, WriteRoute route)
    : folder_(std::move(folder)), route_(route) {}

OutputFolder::OutputFolder(const OutputFolder& root, std::string_view relative)
    : folder_(relative.empty() ? root.folder_ : JoinPath(root.folder_, relative)),
      route_(root.route_) {
    CreateFolders(folder_);
}

OutputFolder::~OutputFolder() = default;

void OutputFolder::Write(const std::string& path, std::string_view bytes,
                         const WriteOptions& options) const {
    WriteFileReplacing(path, bytes, options);
}

// A file for the program's own scratch data in the user's temporary folder; sets `folder` to
// that folder.
OwnedFile CreateScratchFile(std::string& folder) {
    const std::string action = "cannot create a temporary file in";
    wchar_t temporary[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temporary);
    if (length == 0 || length > MAX_PATH)
        ThrowLastWindowsError(action, "%TEMP%");
    folder = Utf8FromWide(std::wstring_view(temporary, length));
    if (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    for (unsigned attempt = 0;; ++attempt) {
        const std::string name =
            JoinPath(folder, "varnok-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                 std::to_string(::GetTickCount64()) + "-" +
                                 std::to_string(attempt) + ".tmp");
        // No sharing: no other program opens it; deleted when closed, however the process ends.
        OwnedFile file(::CreateFileW(
            NativePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (file.IsOpen())
            return file;
        if (::GetLastError() != ERROR_FILE_EXISTS || attempt == 100)
            ThrowLastWindowsError(action, folder);
    }
}

}  // namespace varnok
