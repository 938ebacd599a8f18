#pragma once
// What the viewer's parts (the session, its list of found files) ask of their window alike: a
// turn on its thread for their workers' results, and a report of a failure.

#include <chrono>
#include <exception>
#include <functional>
#include <utility>

#include "platform/errors.h"
#include "viewer/viewer_window.h"

namespace varnok {

/// What the viewer's workers hand their results to: the window's thread, at once.
inline std::function<void(std::function<void()>)> RunOnWindowThread(ViewerWindow& window) {
    return [&window](std::function<void()> task) {
        window.RunOnWindowThread(std::move(task), std::chrono::milliseconds(0));
    };
}

/// Runs `action`; reports a failure that leaves it to `window` and returns false then.
template <typename Action>
bool Reported(ViewerWindow& window, Action&& action) {
    try {
        std::forward<Action>(action)();
        return true;
    } catch (const FileError& error) {
        window.ReportError({error.Action(), error.Path(), error.Reason()});
    } catch (const std::exception& error) {
        window.ReportError({"", "", error.what()});
    }
    return false;
}

}  // namespace varnok
