/*
 * Turns failures into text and sends it through one outlet: the installed reporter or, without
 * one, a modal box. The overloads for a Failure and for an exception both end in the one for a
 * text.
 */
#include "window/qt/handler_errors.h"

#include <QMessageBox>
#include <QString>

#include "platform/errors.h"
#include "viewer/failure_text.h"
#include "viewer/viewer_window.h"
#include "window/qt/interface_language.h"

namespace varnok {

namespace {

// Returned by reference so that SetErrorReporter can exchange the reporter in place.
ErrorReporter& Reporter() {
    static ErrorReporter reporter;
    return reporter;
}

}  // namespace

QString FailureText(const Failure& failure) {
    return QString::fromStdString(TranslatedFailure(
        failure, [](const InterfaceText& text) { return Translated(text).toStdString(); }));
}

void ReportError(QWidget* window, const QString& text) {
    if (Reporter()) {
        Reporter()(window, text);
        return;
    }
    QMessageBox::critical(window, QStringLiteral("Varnok"), text);
}

void ReportError(QWidget* window, const Failure& failure) {
    ReportError(window, FailureText(failure));
}

void ReportError(QWidget* window, const std::exception& error) {
    // A FileError carries its action, path and reason apart, as translation needs them; other
    // exceptions appear in the words of what().
    if (const auto* fileError = dynamic_cast<const FileError*>(&error)) {
        ReportError(window, Failure{fileError->Action(), fileError->Path(), fileError->Reason()});
        return;
    }
    // The core's messages are UTF-8 (on Linux with the file names' bytes, which Qt reads so).
    ReportError(window, QString::fromUtf8(error.what()));
}

ErrorReporter SetErrorReporter(ErrorReporter reporter) {
    return std::exchange(Reporter(), std::move(reporter));
}

}  // namespace varnok
