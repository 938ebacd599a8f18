/*
 * Has the system's "open" command, started as a detached process, select the file in Finder.
 */
#include "window/file_reveal.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include "window/path_text.h"

namespace varnok {

void RevealInFileManager(QObject*, const std::string& filePath) {
    QProcess::startDetached(QStringLiteral("open"), {QStringLiteral("-R"), PathToQt(filePath)});
}

}  // namespace varnok
