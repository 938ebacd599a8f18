#pragma once
// Opens the system's file manager with one file selected.

#include <string>

class QObject;

namespace varnok {

/// Asks the file manager to show the folder of `filePath` with that file selected. The path is
/// handed over as data, never through a shell, so no file name can change what runs; it is
/// taken byte for byte as the system names the file, so a name that is not valid UTF-8 is
/// revealed too. Answers that arrive later are handled while `context` lives.
void RevealInFileManager(QObject* context, const std::string& filePath);

}  // namespace varnok
