#pragma once
// What the viewer keeps from one run to the next: the chosen folder, the list's order and view,
// the layout toggle and where the window stood.

#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/list_order.h"
#include "viewer/list_view.h"

namespace varnok {

/// Where the window stood on the screen, in the window system's coordinates: the frame's
/// top-left corner and the inner size, as it is when not maximised.
struct WindowPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool maximised = false;

    bool operator==(const WindowPlacement&) const = default;
};

struct RememberedState {
    /// The folder chosen when the window was closed, as the system names it.
    std::optional<std::string> folder;
    bool tallTreeLayout = true;
    ListOrder order = ListOrder::AsFound;
    std::optional<WindowPlacement> placement;
    ListView view = ListView::Files;

    bool operator==(const RememberedState&) const = default;
};

/// The most a state file holds; the program writes well under 1 KiB.
inline constexpr std::size_t kMaxStateFileSize = 64 * 1024;

/// The file that keeps the state: the environment variable VARNOK_STATE_FILE when it is set and
/// not empty, made absolute against the current folder of the moment, otherwise "state" in the
/// folder "varnok" of the user's configuration folder (on Linux $XDG_CONFIG_HOME/varnok/state or
/// ~/.config/varnok/state, on Windows %LOCALAPPDATA%\varnok\state), where the viewer has always
/// kept it. Nothing when the system names no configuration folder.
std::optional<std::string> RememberedStateFile();

/// Reads `file`; a missing file, and any line it does not know or whose value it cannot read,
/// leave the defaults. The file holds one "key=value" a line; the folder is percent-encoded, so
/// that any name the system allows survives.
///
/// Only a regular file (a link to one too) of at most kMaxStateFileSize bytes is read, never
/// waited on. Anything else at `file` (a pipe, a device, a folder, a larger file), and a file that
/// cannot be read, leaves the defaults and is reported to `errors` in one line naming the file and
/// the reason.
RememberedState ReadRememberedState(const std::string& file, std::ostream& errors = std::cerr);

/// Replaces `file` with `state` through the program's one file writer, making its folder first.
/// When `file` is a symbolic link (a dotfile manager makes these), the links are followed, each
/// relative one from its own folder, and the file the last one names is replaced whole, or made
/// when it does not exist yet; the links stay as they are. Throws FileError naming the file and
/// the reason, also for a chain of more than 40 links, which is taken for a loop.
void WriteRememberedState(const std::string& file, const RememberedState& state);

/// `bytes` with every byte but the letters A-Z and a-z, the digits, "-", ".", "_", "~" and "/"
/// written as "%" and two upper-case hexadecimal digits: the state files of every version of the
/// viewer hold the folder so.
std::string PercentEncoded(std::string_view bytes);

/// `text` with every "%" followed by two hexadecimal digits (of either case) replaced by the byte
/// they give; anything else, a "%" without two such digits too, is kept as it stands.
std::string PercentDecoded(std::string_view text);

}  // namespace varnok
