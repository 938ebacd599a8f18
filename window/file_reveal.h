#pragma once
// Opens the system's file manager with one file selected.

class QObject;
class QString;

namespace varnok {

/// Asks the file manager to show the folder of `filePath` with that file selected. The path is
/// handed over as data, never through a shell, so no file name can change what runs. Answers
/// that arrive later are handled while `context` lives.
void RevealInFileManager(QObject* context, const QString& filePath);

}  // namespace varnok
