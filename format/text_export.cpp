#include "format/text_export.h"

namespace varnok {

namespace {

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// A one-line field: a line break inside it would shift every line after it.
void AppendOneLineField(std::string& out, std::string_view field, std::string_view lineEnd) {
    field = ShownText(field);
    const std::size_t at = out.size();
    out += field;
    for (std::size_t i = at; i < out.size(); ++i) {
        if (IsLineBreak(out[i]))
            out[i] = ' ';
    }
    out += lineEnd;
}

// The text's lines, each appended whole rather than a character at a time.
void AppendTextLines(std::string& out, std::string_view text, std::string_view lineEnd) {
    for (std::size_t start = 0;;) {
        std::size_t end = start;
        while (end < text.size() && !IsLineBreak(text[end]))
            ++end;
        out.append(text, start, end - start);
        out += lineEnd;
        if (end == text.size())
            return;
        const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        start = end + (crLf ? 2 : 1);
    }
}

}  // namespace

std::string ComposeExportLines(std::initializer_list<std::string_view> fields,
                               std::string_view text, std::string_view lineEnd) {
    std::string out;
    out.reserve(text.size() + 256);
    AppendExportLines(out, fields, text, lineEnd);
    return out;
}

void AppendExportLines(std::string& out, std::initializer_list<std::string_view> fields,
                       std::string_view text, std::string_view lineEnd) {
    for (const std::string_view field : fields)
        AppendOneLineField(out, field, lineEnd);
    out += lineEnd;
    AppendTextLines(out, ShownText(text), lineEnd);
}

AnsiText ComposeTextExport(const MessageView& view) {
    return ComposeExportLines(
        {view.Folder, view.Kind, view.Sender, view.Recipient, view.DateTime, view.Status},
        view.Text, "\r\n");
}

std::string TextExportPath(std::string_view backupPath) {
    std::string path(backupPath.substr(0, backupPath.size() - 3));
    // The dot is not replaced: "x.abc" becomes "x.txt".
    path += "txt";
    return path;
}

}  // namespace varnok
