#pragma once
// Places and sizes on the screen, in the window system's pixels: of the screens' work areas, of
// the window's frame, and of the controls within the window.

namespace varnok {

/// A top left corner.
struct PixelPoint {
    int left = 0;
    int top = 0;

    bool operator==(const PixelPoint&) const = default;
};

/// A width and a height.
struct PixelSize {
    int width = 0;
    int height = 0;

    bool operator==(const PixelSize&) const = default;
};

/// A rectangle: its top left corner and its size.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    bool operator==(const PixelRect&) const = default;
};

}  // namespace varnok
