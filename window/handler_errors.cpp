#include "window/handler_errors.h"

#include <QMessageBox>
#include <QString>

namespace varnok {

namespace {

ErrorReporter& Reporter() {
    static ErrorReporter reporter;
    return reporter;
}

}  // namespace

void ReportError(QWidget* window, const std::exception& error) {
    ReportError(window, std::string(error.what()));
}

void ReportError(QWidget* window, const std::string& text) {
    // The core's messages are UTF-8 (on Linux with the file names' bytes, which Qt reads so).
    const QString shown = QString::fromUtf8(text);
    if (Reporter()) {
        Reporter()(window, shown);
        return;
    }
    QMessageBox::critical(window, QStringLiteral("Varnok"), shown);
}

ErrorReporter SetErrorReporter(ErrorReporter reporter) {
    return std::exchange(Reporter(), std::move(reporter));
}

}  // namespace varnok
