#pragma once
// The language the window speaks: Russian for a Russian user, English for every other one
// (viewer/interface_language.h), with the texts of the viewer's text table
// (viewer/interface_texts.h).

#include <QString>

#include "viewer/interface_language.h"
#include "viewer/interface_texts.h"

class QLocale;

namespace varnok {

/// Whether `locale` asks for Russian: the first of its languages for the user interface is.
bool AsksForRussian(const QLocale& locale);

/// Speaks Russian when `locale` asks for it (AsksForRussian), English otherwise, in every window
/// from now on: each window puts its texts anew on the LanguageChange event this sends. Needs the
/// application object.
void SetInterfaceLanguage(const QLocale& locale);

/// The language the windows speak now: the one SetInterfaceLanguage chose last, English before.
InterfaceLanguage SpokenLanguage();

/// `text` in the language the window speaks now.
QString Translated(const InterfaceText& text);

}  // namespace varnok
