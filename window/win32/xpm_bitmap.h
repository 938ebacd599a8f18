#pragma once
// The window's pictures drawn from the XPM files that window/pictures/draw_pictures.py writes,
// which the Qt window shows too: one source for their pixels.

#include <windows.h>

namespace varnok::win32 {

/// A 32-bit bitmap of the XPM picture `xpm` (the array an .xpm file declares, of one character a
/// pixel, its colours "#RRGGBB" or "None"), with its alpha premultiplied as menus and AlphaBlend
/// take it, "None" fully transparent. Each pixel becomes dpi / 96 of them across and down
/// (nearest). The caller owns the bitmap. Throws std::invalid_argument for a malformed picture.
HBITMAP BitmapFromXpm(const char* const* xpm, UINT dpi);

}  // namespace varnok::win32
