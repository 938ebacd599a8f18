#include "viewer/screen_fit.h"

#include <algorithm>
#include <cstdint>

namespace varnok {

namespace {

/// Whether the window at `placement`, with its frame, lies whole within `area`. In 64 bits: the
/// placement may hold any number the state file does.
bool LiesWithin(const WindowPlacement& placement, PixelSize frame, const PixelRect& area) {
    const std::int64_t right = std::int64_t{placement.left} + placement.width + frame.width;
    const std::int64_t bottom = std::int64_t{placement.top} + placement.height + frame.height;
    return placement.width > 0 && placement.height > 0 && placement.left >= area.left &&
           placement.top >= area.top && right <= std::int64_t{area.left} + area.width &&
           bottom <= std::int64_t{area.top} + area.height;
}

}  // namespace

WindowPlacement PlacementOnScreens(const std::optional<WindowPlacement>& kept,
                                   const WindowPlacement& starting, PixelSize frame,
                                   const std::vector<PixelRect>& workAreas) {
    if (workAreas.empty())
        return kept.value_or(starting);
    if (kept && std::any_of(workAreas.begin(), workAreas.end(), [&](const PixelRect& area) {
            return LiesWithin(*kept, frame, area);
        })) {
        return *kept;
    }
    const PixelRect& area = workAreas.front();
    WindowPlacement fitted = starting;
    fitted.maximised = false;
    if (LiesWithin(fitted, frame, area))
        return fitted;
    fitted.width = std::max(1, std::min(starting.width, area.width - frame.width));
    fitted.height = std::max(1, std::min(starting.height, area.height - frame.height));
    fitted.left = area.left + (area.width - fitted.width - frame.width) / 2;
    fitted.top = area.top + (area.height - fitted.height - frame.height) / 2;
    return fitted;
}

}  // namespace varnok
