#include "window/handler_errors.h"

#include <QMessageBox>
#include <QString>

namespace varnok {

void ReportError(QWidget* window, const std::exception& error) {
    // The core's messages carry file names in the system's own encoding.
    QMessageBox::critical(window, QStringLiteral("Varnok"), QString::fromLocal8Bit(error.what()));
}

}  // namespace varnok
