#pragma once
// The classes of the native window's own top-level windows: the main window and the export's
// progress window, drawn on the dialog colour with the arrow cursor.

#include <windows.h>

namespace varnok::win32 {

/// Registers the class `name` whose windows `procedure` answers; true also when it is registered
/// already (by an earlier window of this process), false when it cannot be.
bool RegisterWindowClass(HINSTANCE instance, WNDPROC procedure, const wchar_t* name);

}  // namespace varnok::win32
