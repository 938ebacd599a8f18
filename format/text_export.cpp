/*
 * Lays out a message as one-line fields, an empty line and the text with uniform line breaks.
 * ComposeExportLines does this for the caller's encoding and line end; ComposeTextExport passes it
 * the Windows-1251 fields and CR LF.
 */
#include "format/text_export.h"

namespace varnok {

namespace {

// A one-line field: a line break inside it would shift every line after it.
void AppendOneLineField(std::string& out, std::string_view field, std::string_view lineEnd) {
    for (const char c : ShownText(field))
        out += (c == '\r' || c == '\n') ? ' ' : c;
    out += lineEnd;
}

void AppendTextLines(std::string& out, std::string_view text, std::string_view lineEnd) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // A CR takes a following LF with it, so CR LF counts as one break while LF CR counts
            // as two.
            out += lineEnd;
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (text[i] == '\n') {
            out += lineEnd;
        } else {
            out += text[i];
        }
    }
    // Added even after a final break: a text of "a" and LF gives "a" and an empty line.
    out += lineEnd;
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
    // The dot is not replaced: "x.abc" becomes "x.txt".
    path += "txt";
    return path;
}

}  // namespace varnok
