#pragma once
// What the viewer keeps from one run to the next: the chosen folder and the layout toggle.

#include <QString>
#include <optional>
#include <string>

namespace varnok {

struct RememberedState {
    /// The folder chosen in the tree when the window was closed, as the system names it.
    std::optional<std::string> folder;
    bool tallTreeLayout = true;
};

/// The file that keeps the state: the environment variable VARNOK_STATE_FILE when it is set,
/// otherwise "state" in the user's configuration folder for Varnok.
QString RememberedStateFile();

/// Reads `file`; a missing or unreadable file, and any line it does not know, leave the
/// defaults. The file holds one "key=value" a line; the folder is percent-encoded, so that any
/// name the system allows survives.
RememberedState ReadRememberedState(const QString& file);

/// Replaces `file` with `state` through the program's one file writer, making its folder first.
/// Throws FileError naming the file and the reason.
void WriteRememberedState(const QString& file, const RememberedState& state);

}  // namespace varnok
