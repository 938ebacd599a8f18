#include "format/text_export.h"

namespace varnok {

namespace {

// A one-line field: a line break inside it would shift every line after it. Each run without
// one is copied at once.
void AppendOneLineField(std::string& out, std::string_view field, std::string_view lineEnd) {
    const std::string_view shown = ShownText(field);
    for (std::size_t run = 0;;) {
        const std::size_t lineBreak = shown.find_first_of("\r\n", run);
        if (lineBreak == std::string_view::npos) {
            out.append(shown, run);
            break;
        }
        out.append(shown, run, lineBreak - run);
        out += ' ';
        run = lineBreak + 1;
    }
    out += lineEnd;
}

void AppendTextLines(std::string& out, std::string_view text, std::string_view lineEnd) {
    for (std::size_t run = 0;;) {
        const std::size_t lineBreak = text.find_first_of("\r\n", run);
        if (lineBreak == std::string_view::npos) {
            out.append(text, run);
            break;
        }
        out.append(text, run, lineBreak - run);
        out += lineEnd;
        const bool crLf =
            text[lineBreak] == '\r' && lineBreak + 1 < text.size() && text[lineBreak + 1] == '\n';
        run = lineBreak + (crLf ? 2 : 1);
    }
    out += lineEnd;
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
    path += "txt";
    return path;
}

}  // namespace varnok
