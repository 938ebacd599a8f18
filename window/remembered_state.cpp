#include "window/remembered_state.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QStandardPaths>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/errors.h"
#include "platform/file_input.h"
#include "platform/file_output.h"
#include "platform/native_path.h"
#include "window/path_text.h"

namespace varnok {

namespace {

constexpr char kFolderKey[] = "folder";
constexpr char kTallTreeKey[] = "tallTreeLayout";

// As many links as Linux follows in one path before it takes them for a loop.
constexpr int kMaxLinks = 40;

// The whole content of the state file at `path`; empty when there is none. Throws FileError
// for anything that is not a regular file of at most kMaxStateFileSize bytes.
QByteArray StateFileContent(const std::string& path) {
    std::error_code error;
    if (std::filesystem::status(PathFromUtf8(path), error).type() ==
        std::filesystem::file_type::not_found) {
        return {};  // the first run, or a link to a file not written yet
    }
    // One byte more than is allowed tells a file of the largest size allowed from a larger one.
    std::vector<std::uint8_t> bytes(kMaxStateFileSize + 1);
    const std::size_t length = ReadFileStart(path, bytes.data(), bytes.size());
    if (length > kMaxStateFileSize)
        throw FileError("cannot read", path, "Larger than 64 KiB");
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(length));
}

// Where the chain of symbolic links at `path` ends: `path` itself when it is no link.
std::string LinkedFile(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path current = PathFromUtf8(path);
    for (int followed = 0; followed <= kMaxLinks; ++followed) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error)))
            return Utf8FromPath(current);
        const fs::path target = fs::read_symlink(current, error);
        if (error)
            throw FileError("cannot create", Utf8FromPath(current), error.message());
        // A relative link leads on from the link's folder; an absolute one replaces the path.
        current = current.parent_path() / target;
    }
    throw FileError("cannot create", path,
                    std::make_error_code(std::errc::too_many_symbolic_link_levels).message());
}

}  // namespace

QString RememberedStateFile() {
    const QString chosen = qEnvironmentVariable("VARNOK_STATE_FILE");
    if (!chosen.isEmpty())
        return chosen;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("state"));
}

RememberedState ReadRememberedState(const QString& file, std::ostream& errors) {
    RememberedState state;
    QByteArray content;
    try {
        content = StateFileContent(PathFromQt(file));
    } catch (const Error& error) {
        errors << "varnok: the remembered folder and layout were not read: " << error.what()
               << '\n';
        return state;
    }
    for (const QByteArray& line : content.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == kFolderKey && !value.isEmpty()) {
            state.folder = QByteArray::fromPercentEncoding(value).toStdString();
        } else if (key == kTallTreeKey) {
            state.tallTreeLayout = value != "false";
        }
    }
    return state;
}

void WriteRememberedState(const QString& file, const RememberedState& state) {
    QByteArray text;
    if (state.folder) {
        text += QByteArray(kFolderKey) + '=' +
                QByteArray::fromStdString(*state.folder).toPercentEncoding("/") + '\n';
    }
    text += QByteArray(kTallTreeKey) + '=' + (state.tallTreeLayout ? "true" : "false") + '\n';
    const std::string path = LinkedFile(PathFromQt(file));
    CreateFolders(FolderOf(path));
    WriteFileReplacing(path, text.toStdString());
}

}  // namespace varnok
