#include "window/handler_errors.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>
#include <string_view>

#include "platform/errors.h"
#include "viewer/viewer_window.h"
#include "window/path_text.h"

namespace varnok {

namespace {

ErrorReporter& Reporter() {
    static ErrorReporter reporter;
    return reporter;
}

/// A phrase in the core's words and as the window's English shows it, which is also the source
/// of its translation.
struct Phrase {
    std::string_view core;
    const char* shown;
};

// Every action the core names a failure by.
constexpr Phrase kActions[] = {
    {"cannot open", QT_TRANSLATE_NOOP("Failure", "Cannot open")},
    {"cannot read", QT_TRANSLATE_NOOP("Failure", "Cannot read")},
    {"cannot enter", QT_TRANSLATE_NOOP("Failure", "Cannot enter")},
    {"cannot show", QT_TRANSLATE_NOOP("Failure", "Cannot show")},
    {"cannot create", QT_TRANSLATE_NOOP("Failure", "Cannot create")},
    {"cannot create folder", QT_TRANSLATE_NOOP("Failure", "Cannot create the folder")},
    {"cannot create a temporary file in",
     QT_TRANSLATE_NOOP("Failure", "Cannot create a temporary file in")},
    {"cannot write", QT_TRANSLATE_NOOP("Failure", "Cannot write")},
    {"cannot write the temporary file in",
     QT_TRANSLATE_NOOP("Failure", "Cannot write the temporary file in")},
    {"cannot read the temporary file in",
     QT_TRANSLATE_NOOP("Failure", "Cannot read the temporary file in")},
    {"cannot replace", QT_TRANSLATE_NOOP("Failure", "Cannot replace")},
};

// The core's own reasons, whole. The system's, such as "Is a directory", stay as they are.
constexpr Phrase kReasons[] = {
    {kNotRegularFile, QT_TRANSLATE_NOOP("Failure", "Not a regular file")},
    {"Is a symbolic link", QT_TRANSLATE_NOOP("Failure", "Is a symbolic link")},
    {"File exists", QT_TRANSLATE_NOOP("Failure", "File exists")},
    {"Larger than 64 KiB", QT_TRANSLATE_NOOP("Failure", "Larger than 64 KiB")},
    {"Leads out of the output folder",
     QT_TRANSLATE_NOOP("Failure", "Leads out of the output folder")},
    {"Replaced while it was being opened",
     QT_TRANSLATE_NOOP("Failure", "Replaced while it was being opened")},
};

// The core's own reasons that go on with ": " and what they concern ("time stamp out of range:
// 18446744073709551615").
constexpr Phrase kReasonsWithDetail[] = {
    {"time stamp out of range", QT_TRANSLATE_NOOP("Failure", "time stamp out of range")},
    {"not a hexadecimal number", QT_TRANSLATE_NOOP("Failure", "not a hexadecimal number")},
    {"hexadecimal number out of range",
     QT_TRANSLATE_NOOP("Failure", "hexadecimal number out of range")},
};

QString Translated(const char* shown) {
    return QCoreApplication::translate("Failure", shown);
}

QString ActionText(std::string_view action) {
    for (const Phrase& phrase : kActions) {
        if (phrase.core == action)
            return Translated(phrase.shown);
    }
    // An action the window does not know yet, in the core's words.
    QString text = QString::fromUtf8(action.data(), static_cast<qsizetype>(action.size()));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString ReasonText(std::string_view reason) {
    for (const Phrase& phrase : kReasons) {
        if (phrase.core == reason)
            return Translated(phrase.shown);
    }
    const auto utf8 = [](std::string_view text) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    };
    if (const auto colon = reason.find(": "); colon != std::string_view::npos) {
        for (const Phrase& phrase : kReasonsWithDetail) {
            if (phrase.core == reason.substr(0, colon))
                return Translated(phrase.shown) + utf8(reason.substr(colon));
        }
    }
    return utf8(reason);
}

}  // namespace

QString FailureText(const Failure& failure) {
    const QString reason = ReasonText(failure.reason);
    if (failure.action.empty())
        return reason;
    const QString action = ActionText(failure.action);
    if (failure.path.empty())
        return action + QStringLiteral(": ") + reason;
    return action + QStringLiteral(" \"") + PathToQt(failure.path) + QStringLiteral("\": ") +
           reason;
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
