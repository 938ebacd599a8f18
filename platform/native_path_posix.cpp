// Paths on POSIX systems: the file system's own bytes, "/" the one separator.

#include <string>
#include <system_error>

#include "platform/errors.h"
#include "platform/native_path.h"

namespace varnok {

const std::string_view kPathSeparators = "/";

bool MakeAbsolute(const std::string& path, std::string& absolute, std::string& reason,
                  DotSteps steps) {
    if (path.empty()) {
        reason = std::make_error_code(std::errc::no_such_file_or_directory).message();
        return false;
    }
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(PathFromUtf8(path), error);
    if (error) {
        reason = error.message();
        return false;
    }
    if (steps == DotSteps::Resolved) {
        full = full.lexically_normal();
        if (!full.has_filename() && full.has_relative_path())
            full = full.parent_path();  // "a/b/" names the folder "a/b"
    }
    absolute = Utf8FromPath(full);
    return true;
}

PathKind KindOfPath(const std::string& path, std::string& reason) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(PathFromUtf8(path), error);
    if (error) {
        reason = error.message();
        return PathKind::Unreachable;
    }
    return std::filesystem::is_directory(status) ? PathKind::Folder : PathKind::Other;
}

std::string PathComparisonKey(std::string_view path) {
    return std::string(path);
}

// These two are called for every file an export writes: no std::filesystem::path, which would
// split the whole path into its parts.
std::size_t NameStart(std::string_view path) {
    return path.rfind('/') + 1;  // npos + 1 is 0
}

std::string FolderOf(const std::string& path) {
    const std::size_t nameAt = NameStart(path);
    if (nameAt == 0)
        return ".";
    return nameAt == 1 ? "/" : path.substr(0, nameAt - 1);
}

void CreateFolders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(PathFromUtf8(path), error);
    if (error)
        throw FileError("cannot create folder", path, error.message());
}

}  // namespace varnok
