#pragma once
// How the window reports a failure that leaves one of its event handlers.

#include <exception>
#include <utility>

class QWidget;

namespace varnok {

/// Shows `error` in a modal message box with an error icon and an OK button over `window`;
/// the window goes on afterwards.
void ReportError(QWidget* window, const std::exception& error);

/// Runs an event handler so that whatever failure leaves it is reported by ReportError
/// instead of reaching the event loop, which would end the program.
template <typename Handler>
void RunHandler(QWidget* window, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        ReportError(window, error);
    }
}

}  // namespace varnok
