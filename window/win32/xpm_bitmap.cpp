#include "window/win32/xpm_bitmap.h"

#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnok::win32 {

namespace {

/// A colour of the picture's palette as a premultiplied BGRA pixel.
std::uint32_t PixelOf(const std::string& value) {
    if (value == "None")
        return 0;
    if (value.size() != 7 || value[0] != '#')
        throw std::invalid_argument("picture colour not of the form #RRGGBB: " + value);
    std::size_t parsed = 0;
    const unsigned long rgb = std::stoul(value.substr(1), &parsed, 16);
    if (parsed != 6)
        throw std::invalid_argument("picture colour not of the form #RRGGBB: " + value);
    return 0xFF000000u | static_cast<std::uint32_t>(rgb);
}

}  // namespace

HBITMAP BitmapFromXpm(const char* const* xpm, UINT dpi) {
    int width = 0;
    int height = 0;
    int colours = 0;
    int charactersPerPixel = 0;
    std::istringstream header(xpm[0]);
    if (!(header >> width >> height >> colours >> charactersPerPixel) || width <= 0 ||
        height <= 0 || colours <= 0 || charactersPerPixel != 1) {
        throw std::invalid_argument(std::string("picture header not understood: ") + xpm[0]);
    }
    // "k c VALUE": the key character, then its colour.
    std::map<char, std::uint32_t> palette;
    for (int colour = 1; colour <= colours; ++colour) {
        const std::string line = xpm[colour];
        if (line.size() < 5 || line.compare(1, 3, " c ") != 0)
            throw std::invalid_argument("picture colour line not understood: " + line);
        palette[line[0]] = PixelOf(line.substr(4));
    }
    std::vector<std::uint32_t> picture;
    picture.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::string row = xpm[1 + colours + y];
        if (row.size() != static_cast<std::size_t>(width))
            throw std::invalid_argument("picture row not of its width: " + row);
        for (const char key : row) {
            const auto colour = palette.find(key);
            if (colour == palette.end())
                throw std::invalid_argument("picture row with a colour not in its palette: " + row);
            picture.push_back(colour->second);
        }
    }

    const int scaledWidth = MulDiv(width, static_cast<int>(dpi), 96);
    const int scaledHeight = MulDiv(height, static_cast<int>(dpi), 96);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = scaledWidth;
    info.bmiHeader.biHeight = -scaledHeight;  // top row first, as the picture's rows come
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        throw std::runtime_error("cannot make a picture's bitmap");
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < scaledHeight; ++y) {
        for (int x = 0; x < scaledWidth; ++x) {
            pixels[y * scaledWidth + x] = picture[static_cast<std::size_t>(
                y * height / scaledHeight * width + x * width / scaledWidth)];
        }
    }
    GdiFlush();
    return bitmap;
}

}  // namespace varnok::win32
