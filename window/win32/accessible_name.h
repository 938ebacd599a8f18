#pragma once
// Names for screen readers on the controls whose own text does not name them: a field's text is
// what it holds, a drop-down list's is its choice.

#include <windows.h>

#include <string>

namespace varnok::win32 {

/// Makes `control` answer screen readers (IAccessible, through WM_GETOBJECT) with `name` as its
/// name; everything else they ask is answered by the system's own object for the control. Kept
/// until the control is destroyed; once for each control.
void SetAccessibleName(HWND control, std::wstring name);

}  // namespace varnok::win32
