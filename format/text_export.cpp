#include "format/text_export.h"

namespace varnok {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A one-line field: a line break inside it would shift every line after it.
void AppendOneLineField(AnsiText& out, std::string_view field) {
    for (const char c : ShownText(field))
        out += (c == '\r' || c == '\n') ? ' ' : c;
    out += kLineEnd;
}

void AppendTextWithCrLf(AnsiText& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += kLineEnd;
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (text[i] == '\n') {
            out += kLineEnd;
        } else {
            out += text[i];
        }
    }
    out += kLineEnd;
}

}  // namespace

AnsiText ComposeTextExport(const MessageView& view) {
    AnsiText out;
    out.reserve(view.Text.size() + 256);
    for (const AnsiText* field :
         {&view.Folder, &view.Kind, &view.Sender, &view.Recipient, &view.DateTime, &view.Status}) {
        AppendOneLineField(out, *field);
    }
    out += kLineEnd;
    AppendTextWithCrLf(out, ShownText(view.Text));
    return out;
}

std::string TextExportPath(std::string_view backupPath) {
    std::string path(backupPath.substr(0, backupPath.size() - 3));
    path += "txt";
    return path;
}

}  // namespace varnok
