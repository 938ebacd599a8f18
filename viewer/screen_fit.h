#pragma once
// Where the window opens: where it stood when the state was kept, only while the screens still
// hold the whole of it; a window placed off every screen, or larger than them, would be out of
// reach, and one of any size the state file names would take the memory of its size.

#include <optional>
#include <vector>

#include "viewer/pixel_geometry.h"
#include "viewer/remembered_state.h"

namespace varnok {

/// Where the window opens, given the placement kept from the last run (none for the first window),
/// the window's own starting placement, what its frame adds, and the work area of each screen, the
/// one it opens on first:
/// - the kept placement, when its frame lies whole within one work area;
/// - otherwise the starting placement, when it lies whole within the first work area;
/// - otherwise the starting size, shrunk to the first work area where it is larger, centred in it.
/// With no work area known, the kept placement or else the starting one. A maximised placement
/// keeps its flag only where it is taken whole.
WindowPlacement PlacementOnScreens(const std::optional<WindowPlacement>& kept,
                                   const WindowPlacement& starting, PixelSize frame,
                                   const std::vector<PixelRect>& workAreas);

}  // namespace varnok
