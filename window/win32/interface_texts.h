#pragma once
// The native window's texts in its user's language: the entries of the viewer's text table
// (viewer/interface_texts.h), in English or in the Russian compiled in from the same table as the
// Qt window's (window/win32/russian_texts.h).

#include <initializer_list>
#include <string>
#include <string_view>

#include "viewer/interface_language.h"
#include "viewer/interface_texts.h"
#include "viewer/viewer_window.h"

namespace varnok::win32 {

/// The language the user's Windows asks for, by the viewer's rule (LanguageFor): the first of the
/// user's preferred interface languages (GetUserPreferredUILanguages), or the user's default one
/// where there is no list.
InterfaceLanguage SystemInterfaceLanguage();

/// `text` in `language`, as the system's controls take it.
std::wstring Text(const InterfaceText& text, InterfaceLanguage language);

/// `text` in `language` with "%1", "%2", … standing for `arguments` in turn, as Qt's
/// QString::arg fills them.
std::wstring Text(const InterfaceText& text, InterfaceLanguage language,
                  std::initializer_list<std::wstring_view> arguments);

/// The failure as the window's message box shows it, in `language` (TranslatedFailure):
/// «Не удалось открыть "C:\a\1.sms": reason» in Russian.
std::wstring FailureText(const Failure& failure, InterfaceLanguage language);

}  // namespace varnok::win32
