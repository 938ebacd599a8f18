#pragma once
// How the window reports a failure: in a message box, in the interface's language.

#include <exception>
#include <functional>
#include <string>
#include <utility>

class QString;
class QWidget;

namespace varnok {

struct Failure;

/// `failure` in the interface's language: `Не удалось открыть "/a/1.sms": No such file or
/// directory` in Russian, `Cannot open "/a/1.sms": …` in English. The core's actions and its own
/// fixed reasons are translated (of a reason such as "time stamp out of range: 1e19" the part
/// before ": "), the system's reasons are kept as the system gives them, and whatever the window
/// does not know is shown in the core's words.
QString FailureText(const Failure& failure);

/// Shows `text` in a modal message box titled "Varnok" with an error icon and an OK button over
/// `window`; the window goes on afterwards.
void ReportError(QWidget* window, const QString& text);

/// Shows `failure` (FailureText) as ReportError shows a text.
void ReportError(QWidget* window, const Failure& failure);

/// Shows `error` as ReportError shows a text; a file's failure (FileError) as a Failure.
void ReportError(QWidget* window, const std::exception& error);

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
