#include "viewer/text_part.h"

#include <algorithm>

namespace varnok {

namespace {

bool ContinuesCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::size_t CharacterEnd(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    if (static_cast<unsigned char>(text[at]) < 0xC0)
        return end;
    while (end < text.size() && end - at < 4 && ContinuesCharacter(text[end]))
        ++end;
    return end;
}

TextPart TextPartFrom(std::string_view text, std::size_t begin, TextPartSize size) {
    TextPart part;
    part.begin = std::min(begin, text.size());
    part.end = part.begin;
    std::size_t ofLine = 0;
    for (std::size_t taken = 0;
         taken < size.characters && ofLine < size.lineCharacters && part.end < text.size();
         ++taken) {
        ofLine = text[part.end] == '\n' ? 0 : ofLine + 1;
        part.end = CharacterEnd(text, part.end);
    }
    for (std::size_t at = part.end; at < text.size(); at = CharacterEnd(text, at))
        ++part.moreCharacters;
    return part;
}

std::string WithNewlines(std::string_view text) {
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            lines += text[i];
            continue;
        }
        lines += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return lines;
}

}  // namespace varnok
