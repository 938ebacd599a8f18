/*
 * Picks Russian or English from a locale and looks texts up through Qt's installed translators.
 * SetInterfaceLanguage changes the remembered language and the translators together, so
 * SpokenLanguage and Translated agree.
 */
#include "window/qt/interface_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <string>
#include <vector>

#include "viewer/interface_language.h"

namespace varnok {

bool AsksForRussian(const QLocale& locale) {
    std::vector<std::string> languages;
    for (const QString& language : locale.uiLanguages())
        languages.push_back(language.toStdString());
    return LanguageFor(languages) == InterfaceLanguage::Russian;
}

namespace {

InterfaceLanguage spokenLanguage = InterfaceLanguage::English;

}  // namespace

void SetInterfaceLanguage(const QLocale& locale) {
    // The program's own texts, compiled into its resources, and Qt's (the buttons of a message
    // box, an edit's menu) where the system has them.
    static QTranslator ownTexts;
    static QTranslator qtTexts;
    // Loaded once, at the first call. The program's own texts decide: without them the window
    // stays English, while Qt's may be missing.
    static const bool loaded = [] {
        const bool own = ownTexts.load(QStringLiteral(":/i18n/varnok_ru.qm"));
        (void)qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        return own;
    }();
    // Removed first, so that a switch to English leaves neither installed and a repeated call
    // installs neither twice.
    QCoreApplication::removeTranslator(&ownTexts);
    QCoreApplication::removeTranslator(&qtTexts);
    spokenLanguage =
        loaded && AsksForRussian(locale) ? InterfaceLanguage::Russian : InterfaceLanguage::English;
    if (spokenLanguage == InterfaceLanguage::Russian) {
        QCoreApplication::installTranslator(&qtTexts);
        // Qt asks the translator installed last first, so the program's own texts take precedence.
        QCoreApplication::installTranslator(&ownTexts);
    }
}

InterfaceLanguage SpokenLanguage() {
    return spokenLanguage;
}

QString Translated(const InterfaceText& text) {
    return QCoreApplication::translate(text.context, text.source);
}

}  // namespace varnok
