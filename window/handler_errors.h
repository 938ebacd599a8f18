#pragma once
// How the window reports a failure that leaves one of its event handlers.

#include <exception>
#include <functional>
#include <string>
#include <utility>

class QString;
class QWidget;

namespace varnok {

/// Shows `error` in a modal message box with an error icon and an OK button over `window`;
/// the window goes on afterwards.
void ReportError(QWidget* window, const std::exception& error);

/// Shows `text`, UTF-8 and complete as it stands, as ReportError shows a failure.
void ReportError(QWidget* window, const std::string& text);

/// Receives the text of each reported error instead of the message box.
using ErrorReporter = std::function<void(QWidget* window, const QString& text)>;

/// Replaces the message box by `reporter` (an empty one brings the box back) and returns the
/// reporter it replaces. Lets tests read what the window reports without answering a modal box.
ErrorReporter SetErrorReporter(ErrorReporter reporter);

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
