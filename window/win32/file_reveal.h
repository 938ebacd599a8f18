#pragma once
// Opens Explorer with one file selected.

#include <windows.h>

#include <shtypes.h>

#include <functional>
#include <optional>
#include <string>

namespace varnok::win32 {

/// Asks the shell to show the folder of the file `item` with it selected; the system's answer.
using ShellReveal = std::function<HRESULT(PCIDLIST_ABSOLUTE item)>;

/// The shell's own: SHOpenFolderAndSelectItems, which Explorer answers.
HRESULT ShowInExplorer(PCIDLIST_ABSOLUTE item);

/// Asks the shell (`reveal`) to show the folder of `filePath` with that file selected. The path is
/// handed over as an item, never on a command line, so no file name can change what runs. When
/// the shell could not, the reason in the system's words.
std::optional<std::string> RevealFile(const std::string& filePath, const ShellReveal& reveal);

}  // namespace varnok::win32
