// Where the window opens, from the placement kept and the screens' work areas.

#include "viewer/screen_fit.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using varnok::PixelRect;
using varnok::PixelSize;
using varnok::PlacementOnScreens;
using varnok::WindowPlacement;

TEST(ScreenFit, AKeptPlacementIsTakenOnlyWhenTheScreensHoldAllOfIt) {
    // The values are left, top, width, height and whether the window is maximised. The size leaves
    // out the frame, so what must fit is 754 + 16 by 584 + 39, or 770 by 623.
    const WindowPlacement starting{238, 220, 754, 584, false};
    const PixelSize frame{16, 39};
    const PixelRect fullHd{0, 0, 1920, 1040};
    // It begins where fullHd ends, so a window from 1500 to 1500 + 800 + 16 = 2316 lies on the two
    // together and on neither alone. That row expects the starting placement.
    const PixelRect rightOfIt{1920, 0, 1280, 984};
    // The starting placement reaches down to 220 + 623 = 843, below this area's 728, and is
    // centred instead: (1366 - 770) / 2 = 298 across, and (728 - 623) / 2 = 52 down, the half
    // pixel dropped.
    const PixelRect small{0, 0, 1366, 728};
    const struct {
        const char* name;
        std::optional<WindowPlacement> kept;
        // The order of the areas counts. With the screen at -1366 first, the window is centred
        // there, although the starting placement would fit on fullHd. An empty list leaves a kept
        // placement as it is.
        std::vector<PixelRect> workAreas;
        WindowPlacement placed;
    } table[] = {
        {"none kept", std::nullopt, {fullHd}, starting},
        {"kept within a screen",
         WindowPlacement{100, 50, 1200, 900, false},
         {fullHd},
         {100, 50, 1200, 900, false}},
        {"kept maximised",
         WindowPlacement{100, 50, 1200, 900, true},
         {fullHd},
         {100, 50, 1200, 900, true}},
        {"kept on the second screen",
         WindowPlacement{2000, 10, 800, 600, false},
         {fullHd, rightOfIt},
         {2000, 10, 800, 600, false}},
        {"the second screen gone", WindowPlacement{2000, 10, 800, 600, false}, {fullHd}, starting},
        {"across two screens",
         WindowPlacement{1500, 10, 800, 600, false},
         {fullHd, rightOfIt},
         starting},
        {"the frame over the edge", WindowPlacement{0, 0, 1920, 1040, false}, {fullHd}, starting},
        {"hostile", WindowPlacement{-99000, -99000, 200000, 200000, false}, {fullHd}, starting},
        {"as large as the window system holds",
         WindowPlacement{0, 0, 32767, 32767, true},
         {fullHd},
         starting},
        {"off the screen's left", WindowPlacement{-5, 10, 800, 600, false}, {fullHd}, starting},
        // Where the starting placement does not fit either, the window is centred and shrunk.
        {"the starting place off a small screen",
         WindowPlacement{5000, 5000, 900, 700, false},
         {small},
         {298, 52, 754, 584, false}},
        {"a screen smaller than the starting size",
         WindowPlacement{5000, 5000, 900, 700, false},
         {{100, 0, 640, 480}},
         {100, 0, 624, 441, false}},
        // The first window, with no placement kept, by the same rule.
        {"none kept, a screen lower than the starting place",
         std::nullopt,
         {small},
         {298, 52, 754, 584, false}},
        {"none kept, a screen smaller than the starting size",
         std::nullopt,
         {{100, 0, 640, 480}},
         {100, 0, 624, 441, false}},
        {"none kept, the screen it opens on first",
         std::nullopt,
         {{-1366, 0, 1366, 728}, fullHd},
         {-1366 + 298, 52, 754, 584, false}},
        {"no screen known",
         WindowPlacement{5000, 5000, 900, 700, false},
         {},
         {5000, 5000, 900, 700, false}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // The whole placement is compared, so a maximised window that is refused must lose its
        // maximised state along with its size. On the 640 by 480 area the expected size is what
        // the frame leaves: 640 - 16 = 624 by 480 - 39 = 441.
        EXPECT_EQ(PlacementOnScreens(row.kept, starting, frame, row.workAreas), row.placed);
    }
}

}  // namespace
