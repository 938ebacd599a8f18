#include "viewer/remembered_state.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "format/conversions.h"
#include "platform/config_folder.h"
#include "platform/errors.h"
#include "platform/file_input.h"
#include "platform/file_output.h"
#include "platform/native_path.h"

namespace varnok {

namespace {

constexpr char kFolderKey[] = "folder";
constexpr char kTallTreeKey[] = "tallTreeLayout";
constexpr char kOrderKey[] = "order";
constexpr char kViewKey[] = "view";
constexpr char kPlacementKey[] = "window";
constexpr char kMaximisedKey[] = "maximised";

constexpr std::pair<ListOrder, std::string_view> kOrderNames[] = {
    {ListOrder::AsFound, "found"}, {ListOrder::ByName, "name"}, {ListOrder::ByDate, "date"}};
constexpr std::pair<ListView, std::string_view> kViewNames[] = {
    {ListView::Files, "files"},
    {ListView::Messages, "messages"},
    {ListView::Conversations, "conversations"}};

// As many links as Linux follows in one path before it takes them for a loop.
constexpr int kMaxLinks = 40;

// The whole content of the state file at `path`; empty when there is none. Throws FileError
// for anything that is not a regular file of at most kMaxStateFileSize bytes.
std::string StateFileContent(const std::string& path) {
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
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

// Where the chain of symbolic links at `path` ends: `path` itself when it is no link.
std::string LinkedFile(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path current = PathFromUtf8(path);
    // The path is tested before each link is followed, so a chain of exactly 40 links still
    // resolves and one of 41 throws.
    for (int followed = 0; followed <= kMaxLinks; ++followed) {
        std::error_code error;
        // A path where nothing exists yet is no link either, so it is returned as the place to
        // create the file.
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

bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// `text` without the ASCII white space at either end.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Window systems hold a window's corner and size in 16 bits (X11's requests, Windows' messages):
// the viewer never kept a placement beyond them.
constexpr int kLargestCoordinate = 32767;

// "LEFT,TOP,WIDTH,HEIGHT" in decimal, the size positive and every number within
// kLargestCoordinate of 0; nothing for anything else.
std::optional<WindowPlacement> ParsePlacement(std::string_view text) {
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::size_t end = i < 3 ? text.find(',') : text.size();
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view number = text.substr(0, end);
        const auto [last, error] =
            std::from_chars(number.data(), number.data() + number.size(), numbers[i]);
        if (error != std::errc() || last != number.data() + number.size())
            return std::nullopt;
        text.remove_prefix(i < 3 ? end + 1 : end);
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    for (const int number : numbers) {
        if (number < -kLargestCoordinate || number > kLargestCoordinate)
            return std::nullopt;
    }
    return WindowPlacement{numbers[0], numbers[1], numbers[2], numbers[3], false};
}

}  // namespace

std::optional<std::string> RememberedStateFile() {
    if (std::optional<std::string> chosen = PathFromEnvironment("VARNOK_STATE_FILE")) {
        // Made absolute now: the current folder follows the folder viewed.
        std::string absolute;
        std::string reason;
        return MakeAbsolute(*chosen, absolute, reason) ? std::optional(absolute) : std::nullopt;
    }
    const std::optional<std::string> settings = UserConfigFolder();
    if (!settings)
        return std::nullopt;
    return JoinPath(JoinPath(*settings, "varnok"), "state");
}

// Line breaks and "%" are among the bytes encoded, so a value stays on one line and decodes to the
// same bytes: "a b%" becomes "a%20b%25".
std::string PercentEncoded(std::string_view bytes) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Unsigned, as a char may be negative from 0x80 on and the shift would then give a
        // negative index. Byte 0xD0 gives digits 13 and 0, "%D0".
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          c == '/';
        if (kept) {
            text += c;
        } else {
            text += '%';
            text += kHexDigits[byte >> 4];
            text += kHexDigits[byte & 0xF];
        }
    }
    return text;
}

// A "%" without two hex digits after it is kept as it stands, so "100%" and "%zz" come back
// unchanged, while "%41" gives 4 << 4 | 1 = 65, "A".
std::string PercentDecoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
        if (low >= 0) {
            bytes += static_cast<char>(high << 4 | low);
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

RememberedState ReadRememberedState(const std::string& file, std::ostream& errors) {
    RememberedState state;
    std::string content;
    try {
        content = StateFileContent(file);
    } catch (const Error& error) {
        errors << "varnok: the remembered folder and layout were not read: " << error.what()
               << '\n';
        return state;
    }
    std::string_view rest = content;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = Trimmed(line.substr(equals + 1));
        if (key == kFolderKey && !value.empty()) {
            state.folder = PercentDecoded(value);
        } else if (key == kTallTreeKey) {
            state.tallTreeLayout = value != "false";
        } else if (key == kOrderKey) {
            for (const auto& [order, name] : kOrderNames) {
                if (value == name)
                    state.order = order;
            }
        } else if (key == kViewKey) {
            for (const auto& [view, name] : kViewNames) {
                if (value == name)
                    state.view = view;
            }
        } else if (key == kPlacementKey) {
            state.placement = ParsePlacement(value);
        } else if (key == kMaximisedKey && state.placement) {
            // Written after the placement it belongs to.
            state.placement->maximised = value == "true";
        }
    }
    return state;
}

void WriteRememberedState(const std::string& file, const RememberedState& state) {
    std::string text;
    if (state.folder)
        text += std::string(kFolderKey) + '=' + PercentEncoded(*state.folder) + '\n';
    text += std::string(kTallTreeKey) + '=' + (state.tallTreeLayout ? "true" : "false") + '\n';
    for (const auto& [order, name] : kOrderNames) {
        if (order == state.order)
            text += std::string(kOrderKey) + '=' + std::string(name) + '\n';
    }
    for (const auto& [view, name] : kViewNames) {
        if (view == state.view)
            text += std::string(kViewKey) + '=' + std::string(name) + '\n';
    }
    if (const std::optional<WindowPlacement>& at = state.placement) {
        text += std::string(kPlacementKey) + '=' + std::to_string(at->left) + ',' +
                std::to_string(at->top) + ',' + std::to_string(at->width) + ',' +
                std::to_string(at->height) + '\n';
        text += std::string(kMaximisedKey) + '=' + (at->maximised ? "true" : "false") + '\n';
    }
    const std::string path = LinkedFile(file);
    CreateFolders(FolderOf(path));
    WriteFileReplacing(path, text);
}

}  // namespace varnok
