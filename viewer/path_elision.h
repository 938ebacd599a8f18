#pragma once
// How both windows show a path too long for its row: shortened in its middle, so that the start
// of the path and the file's name at its end both stay in sight.

#include <functional>
#include <string>
#include <string_view>

namespace varnok {

/// What stands for the part of a path left out.
inline constexpr std::string_view kPathEllipsis = "\u2026";

/// How wide a window draws a piece of text (UTF-8, as the paths are) in its font, in its units.
using TextWidth = std::function<int(std::string_view text)>;

/// `path` as a row `width` wide shows it, `measure` giving the widths: the whole path when it fits;
/// otherwise its start, kPathEllipsis and its end, where the end is the file's name with the folder
/// it is in when that leaves room for some of the start, else the name alone; when not even the
/// name fits, as much of the path's start as of its end (a path of one long name loses its
/// middle). Both "/" and "\" end a folder's name. The path is cut only between characters, and
/// never before a mark that joins the character before it (an accent, a joiner, a variation or
/// skin tone selector), so that no character is split, in UTF-8 or in UTF-16. When not even
/// kPathEllipsis fits, that is what is shown.
std::string ElidedPath(std::string_view path, int width, const TextWidth& measure);

}  // namespace varnok
