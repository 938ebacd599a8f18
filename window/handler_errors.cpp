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
    // The core's messages are UTF-8 (on Linux with the file names' bytes, which Qt reads so).
    const QString text = QString::fromUtf8(error.what());
    if (Reporter()) {
        Reporter()(window, text);
        return;
    }
    QMessageBox::critical(window, QStringLiteral("Varnok"), text);
}

ErrorReporter SetErrorReporter(ErrorReporter reporter) {
    return std::exchange(Reporter(), std::move(reporter));
}

}  // namespace varnok
