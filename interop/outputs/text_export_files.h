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

/// The words of the refusals, each a pattern whose %1, %2 and %3 are filled in as each says:
/// English, unless the caller speaks its user's language.
struct TextExportRefusals {
    /// %1 the backup file, %2 the ending it lacks.
    std::string_view nameWithoutSuffix = "cannot export %1: name does not end in \"%2\"";
    /// %1 and %2 the backup files, %3 the export they share.
    std::string_view oneExportOfTwo = "cannot export %1: %2 would be exported to the same file %3";
    /// %1 the backup file.
    std::string_view notMessageBackup =
        "cannot export %1: not a message backup, its kind is neither SMS nor MMS";
    /// %1 the backup file, %2 its export, which is there and kept.
    std::string_view exportExists = "cannot export %1: %2 exists";
    /// %1 the backup file, %2 its export, %3 the name the run wrote that file as.
    std::string_view writtenEarlier =
        "cannot export %1: %2 is the file this run wrote as %3; "
        "names that differ only in letter case are one file there";
};

/// Works out every file's export path before anything is written, into `outputDir` when given,
/// and refuses every export that would replace a file it must not: a file whose name does not end
/// in ".sms" (the export's name replaces the last three characters, which could make it the
/// backup file itself, or another file the user keeps), and two files whose exports would be one
/// file, of which neither is written, since either would lose the other. Returns the targets, in
/// the order of `sources`; an empty source (nullopt) gets an empty target.
std::vector<TextExportTarget> TextExportTargetsRefusingUnsafe(
    const std::vector<std::optional<TextExportSource>>& sources,
    const std::optional<std::string>& outputDir, const TextExportRefusals& words = {});

/// Why the export of `backupPath` is refused when its message is neither an SMS nor an MMS.
std::string NotMessageBackupRefusal(const std::string& backupPath,
                                    const TextExportRefusals& words = {});
/// Why the export of `backupPath` to `exportPath` is refused when a file is there and is kept.
std::string ExportExistsRefusal(const std::string& backupPath, const std::string& exportPath,
                                const TextExportRefusals& words = {});
/// Why the export of `backupPath` to `exportPath` is refused when the run wrote that file already
/// as `earlier`.
std::string WrittenEarlierRefusal(const std::string& backupPath, const std::string& exportPath,
                                  const std::string& earlier, const TextExportRefusals& words = {});

/// Writes `bytes`, the export of `source`, at `exportPath` with `options`. `lastFolder` holds the
/// folder of the last export written by this thread, open, and is replaced when this one goes
/// elsewhere: the files of one folder come one after another, and writing each relative to its
/// folder spares the system walking its path. With `outputRoot`, the folder beneath it that
/// mirrors the source's folder is made as needed.
void WriteTextExport(std::optional<OutputFolder>& lastFolder, const OutputFolder* outputRoot,
                     const TextExportSource& source, const std::string& exportPath,
                     std::string_view bytes, const WriteOptions& options);

}  // namespace varnok::interop
