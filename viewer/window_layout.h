#pragma once
// Where each of the window's controls stands, for every window that shows the session: the
// places of a window of the starting size, the layout toggle's heights, how the controls grow
// and shrink with the window, and the scale of the screen. The windows keep no places of their
// own, so that they cannot drift apart.

#include "viewer/pixel_geometry.h"

namespace varnok {

/// The window's inner size at the start, and where its frame's corner starts, in pixels at 96 DPI.
inline constexpr PixelSize kStartClientSize{754, 584};
inline constexpr PixelPoint kStartPosition{238, 220};
/// The least inner size, in pixels at 96 DPI: small enough for a 1366 x 768 screen at 150 %, large
/// enough for the tree, the list and the fields to show what they hold, and the search field a
/// count of five-digit numbers beside some of what is typed.
inline constexpr PixelSize kLeastClientSize{700, 400};

/// What the places depend on. Sizes are in the window system's pixels.
struct LayoutInput {
    /// The inner size of the window.
    PixelSize client = kStartClientSize;
    /// The screen's pixels per pixel at 96 DPI: 1, 1.25, 1.5, ...
    double scale = 1;
    /// Whether the tree is the tall one (the layout toggle's state).
    bool tallTreeLayout = true;
    /// Whether the toggle has been used: it puts the toggle 8 pixels higher in the tall layout
    /// than the layout the window starts with.
    bool layoutToggled = false;
    /// Whether the button that shows the message text's next part is shown.
    bool moreTextShown = false;
    /// The width the date field needs for the longest date it shows, frame included.
    int dateFieldWidth = 0;
    /// The size of the count shown at the search field's right end ("N of M"); nothing shown
    /// while zero.
    PixelSize matchCountText;
};

/// Every control's place; the names are the window's controls'.
struct WindowLayout {
    PixelRect tv1;
    /// The switch of the list's views (viewer/list_view.h), the column's width, between the tree
    /// and the search field's row. The views' lists take lst2's place, and the thread of a
    /// conversation mmo1's.
    PixelRect viewSwitch;
    /// The layout toggle, the width of the column: the search field and the order box lie on it,
    /// beside its arrows.
    PixelRect btn3;
    PixelRect edtSearch;
    PixelRect cboOrder;
    PixelRect lst2;
    PixelPoint lbl1, lbl2, lbl3, lbl4, lbl5, lbl6;
    PixelRect edt1, edt2, edt3, edt4, edt5;
    PixelRect mmo1;
    PixelRect btnMoreText;
    /// The count at the search field's right end, within the window like every other place.
    PixelRect lblMatches;
    /// The search field's right margin, which keeps its text clear of the count.
    int searchRightMargin = 0;
};

/// The places for `input`:
/// - at the starting size and scale 1, the places the window has always had;
/// - the toggle swaps the tree's and the list's heights (420 and 121, 150 and 393), the tree
///   giving the switch of the list's views its row;
/// - a wider window widens the left column in proportion, and the fields move right with it;
///   the message text takes the rest; a narrower one narrows the left column alone, so that the
///   fields keep their sizes;
/// - a taller or lower window shares the height it gains or loses between the tree and the list
///   as they share the starting height, so that the tall one stays the tall one;
/// - a size below kLeastClientSize is laid out as that size.
WindowLayout LayOutWindow(const LayoutInput& input);

}  // namespace varnok
