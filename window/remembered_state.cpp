#include "window/remembered_state.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStandardPaths>

#include "reader/file_output.h"
#include "reader/native_path.h"
#include "window/path_text.h"

namespace varnok {

namespace {

constexpr char kFolderKey[] = "folder";
constexpr char kTallTreeKey[] = "tallTreeLayout";

}  // namespace

QString RememberedStateFile() {
    const QString chosen = qEnvironmentVariable("VARNOK_STATE_FILE");
    if (!chosen.isEmpty())
        return chosen;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("state"));
}

RememberedState ReadRememberedState(const QString& file) {
    RememberedState state;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return state;
    for (const QByteArray& line : input.readAll().split('\n')) {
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
    const std::string path = PathFromQt(file);
    CreateFolders(FolderOf(path));
    WriteFileReplacing(path, text.toStdString());
}

}  // namespace varnok
