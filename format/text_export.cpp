#include "format/text_export.h"

namespace varnok {

namespace {

// A one-line field: a line break inside it would shift every line after it.
void AppendOneLineField(std::string& out, std::string_view field, std::string_view lineEnd) {
    field = ShownText(field);
    const std::size_t at = out.size();
    out += field;
    for (std::size_t i = out.find_first_of("\r\n", at); i != std::string::npos;
         i = out.find_first_of("\r\n", i + 1)) {
        out[i] = ' ';
    }
    out += lineEnd;
}

// The text's lines, each appended whole: most texts have a few long lines.
void AppendTextLines(std::string& out, std::string_view text, std::string_view lineEnd) {
    for (;;) {
        const std::size_t end = text.find_first_of("\r\n");
        out += text.substr(0, end);
        out += lineEnd;
        if (end == std::string_view::npos)
            return;
        const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crLf ? 2 : 1));
    }
}

}  // namespace

std::string ComposeExportLines(std::initializer_list<std::string_view> fields,
                               std::string_view text, std::string_view lineEnd) {
    std::string out;
    out.reserve(text.size() + 256);
    for (const std::string_view field : fields)
        AppendOneLineField(out, field, lineEnd);
    out += lineEnd;
    AppendTextLines(out, ShownText(text), lineEnd);
    return out;
}

AnsiText ComposeTextExport(const MessageView& view) {
    return ComposeExportLines(
        {view.Folder, view.Kind, view.Sender, view.Recipient, view.DateTime, view.Status},
        view.Text, "\r\n");
}

std::string TextExportPath(std::string_view backupPath) {
    std::string path(backupPath.substr(0, backupPath.size() - 3));
    path += "txt";
    return path;
}

}  // namespace varnok
