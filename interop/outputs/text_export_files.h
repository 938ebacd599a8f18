#pragma once
// The text exports as files (NAME.txt for NAME.sms, Windows-1251): where each goes, beside its
// backup file or into an output folder that mirrors the folders beneath the one searched, which
// exports are refused before anything is written, and the words of every refusal. varnok-cli's
// export and the viewer's export of text files alike.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_output.h"

namespace varnok::interop {

/// A backup file to export as text.
struct TextExportSource {
    std::string_view path;  // absolute
    /// Where the part beneath the folder searched begins in `path`; for a file named on its own,
    /// where its name begins. An export into an output folder puts the file at that part.
    std::size_t beneathAt = 0;
};

/// Where the export of a file goes, unless it is refused.
struct TextExportTarget {
    std::string path;
    /// When not empty, the export is refused before the file is read, and this note says why.
    std::string refusal;
};

/// `"path"`, as every note quotes a path.
std::string Quoted(std::string_view path);

/// Works out every file's export path before anything is written, into `outputDir` when given,
/// and refuses every export that would replace a file it must not: a file whose name does not end
/// in ".sms" (the export's name replaces the last three characters, which could make it the
/// backup file itself, or another file the user keeps), and two files whose exports would be one
/// file, of which neither is written, since either would lose the other. Returns the targets, in
/// the order of `sources`; an empty source (nullopt) gets an empty target.
std::vector<TextExportTarget> TextExportTargetsRefusingUnsafe(
    const std::vector<std::optional<TextExportSource>>& sources,
    const std::optional<std::string>& outputDir);

/// Why the export of `backupPath` is refused when its message is neither an SMS nor an MMS.
std::string NotMessageBackupRefusal(const std::string& backupPath);
/// Why the export of `backupPath` to `exportPath` is refused when a file is there and is kept;
/// `howToReplace` ends it ("--overwrite replaces it"), when not empty.
std::string ExportExistsRefusal(const std::string& backupPath, const std::string& exportPath,
                                std::string_view howToReplace);
/// Why the export of `backupPath` to `exportPath` is refused when the run wrote that file already
/// as `earlier`.
std::string WrittenEarlierRefusal(const std::string& backupPath, const std::string& exportPath,
                                  const std::string& earlier);

/// Writes `bytes`, the export of `source`, at `exportPath` with `options`. `lastFolder` holds the
/// folder of the last export written by this thread, open, and is replaced when this one goes
/// elsewhere: the files of one folder come one after another, and writing each relative to its
/// folder spares the system walking its path. With `outputRoot`, the folder beneath it that
/// mirrors the source's folder is made as needed.
void WriteTextExport(std::optional<OutputFolder>& lastFolder, const OutputFolder* outputRoot,
                     const TextExportSource& source, const std::string& exportPath,
                     std::string_view bytes, const WriteOptions& options);

}  // namespace varnok::interop
