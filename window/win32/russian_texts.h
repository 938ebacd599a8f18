#pragma once
// The Russian of the viewer's text table, made from window/translations/varnok_ru.ts when the
// window is built (window/translations/text_table.py), so that the program needs no file beside
// it.

#include <span>

namespace varnok::win32 {

/// An entry of the text table (viewer/interface_texts.h) with its Russian, each UTF-8.
struct RussianText {
    const char* context;
    const char* source;
    const char* russian;
};

/// Every entry of viewer/interface_texts.h, with its Russian.
std::span<const RussianText> RussianTexts();

}  // namespace varnok::win32
