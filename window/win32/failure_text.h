#pragma once
// How the native window words a failure for its user.

#include <string>

#include "viewer/viewer_window.h"

namespace varnok::win32 {

/// The failure as the window's message box shows it, in Russian: «Не удалось открыть
/// "C:\a\1.sms": reason». An action the window does not know stays in the core's words; the
/// reason stays as the system or the core gave it.
std::wstring FailureText(const Failure& failure);

}  // namespace varnok::win32
