/*
 * Words a failure as one line of Russian text for a message box. The action is looked up in a
 * fixed table of the core's phrases, the reason and the path are converted from UTF-8, and the
 * parts are joined.
 */
#include "window/win32/failure_text.h"

#include <string_view>

#include "platform/windows_system.h"

namespace varnok::win32 {

namespace {

struct ActionWords {
    std::string_view core;
    std::wstring_view shown;
};

// Every action the core names a failure by.
constexpr ActionWords kActions[] = {
    {"cannot open", L"Не удалось открыть"},
    {"cannot read", L"Не удалось прочитать"},
    {"cannot enter", L"Не удалось войти в папку"},
    {"cannot show", L"Не удалось показать"},
    {"cannot create", L"Не удалось создать"},
    {"cannot create folder", L"Не удалось создать папку"},
    {"cannot create a temporary file in", L"Не удалось создать временный файл в папке"},
    {"cannot write", L"Не удалось записать"},
    {"cannot write the temporary file in", L"Не удалось записать временный файл в папке"},
    {"cannot read the temporary file in", L"Не удалось прочитать временный файл в папке"},
    {"cannot replace", L"Не удалось заменить"},
};

// The whole phrase has to match, so "cannot create" does not catch "cannot create folder".
// Rewording a phrase in the core without its row here brings the untranslated words back.
std::wstring ActionText(std::string_view action) {
    for (const ActionWords& words : kActions) {
        if (words.core == action)
            return std::wstring(words.shown);
    }
    return WideFromUtf8(action);
}

}  // namespace

std::wstring FailureText(const Failure& failure) {
    const std::wstring action = ActionText(failure.action);
    const std::wstring reason = WideFromUtf8(failure.reason);
    // MainWindow::Procedure reports a caught exception with neither action nor path, and then the
    // reason stands alone.
    if (failure.path.empty())
        return action.empty() ? reason : action + L": " + reason;
    return action + L" \"" + WideFromUtf8(failure.path) + L"\": " + reason;
}

}  // namespace varnok::win32
