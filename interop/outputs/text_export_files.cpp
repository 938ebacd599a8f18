#include "interop/outputs/text_export_files.h"

#include <unordered_map>

#include "format/backup_reader.h"
#include "format/text_export.h"
#include "platform/native_path.h"

namespace varnok::interop {

namespace {

std::string_view BeneathSearched(const TextExportSource& source) {
    return source.path.substr(source.beneathAt);
}

std::string ExportPathOf(const TextExportSource& source,
                         const std::optional<std::string>& outputDir) {
    if (!outputDir)
        return TextExportPath(source.path);
    return TextExportPath(JoinPath(*outputDir, BeneathSearched(source)));
}

}  // namespace

std::string Quoted(std::string_view path) {
    std::string quoted;
    quoted.reserve(path.size() + 2);
    quoted += '"';
    quoted += path;
    quoted += '"';
    return quoted;
}

std::vector<TextExportTarget> TextExportTargetsRefusingUnsafe(
    const std::vector<std::optional<TextExportSource>>& sources,
    const std::optional<std::string>& outputDir) {
    std::vector<TextExportTarget> targets(sources.size());
    std::unordered_map<std::string, std::size_t> firstWithExport;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i])
            continue;
        const TextExportSource& source = *sources[i];
        TextExportTarget& target = targets[i];
        if (!source.path.ends_with(kBackupFileSuffix)) {
            target.refusal = "cannot export " + Quoted(source.path) + ": name does not end in \"" +
                             kBackupFileSuffix + "\"";
            continue;
        }
        const std::string& exportPath = target.path = ExportPathOf(source, outputDir);
        const auto [first, isFirst] = firstWithExport.try_emplace(PathComparisonKey(exportPath), i);
        if (isFirst)
            continue;
        const TextExportSource& other = *sources[first->second];
        TextExportTarget& otherTarget = targets[first->second];
        const auto sharedWith = [&exportPath](const TextExportSource& with) {
            return ": " + Quoted(with.path) + " would be exported to the same file " +
                   Quoted(exportPath);
        };
        if (otherTarget.refusal.empty())
            otherTarget.refusal = "cannot export " + Quoted(other.path) + sharedWith(source);
        target.refusal = "cannot export " + Quoted(source.path) + sharedWith(other);
    }
    return targets;
}

std::string NotMessageBackupRefusal(const std::string& backupPath) {
    return "cannot export " + Quoted(backupPath) +
           ": not a message backup, its kind is neither SMS nor MMS";
}

std::string ExportExistsRefusal(const std::string& backupPath, const std::string& exportPath,
                                std::string_view howToReplace) {
    std::string refusal =
        "cannot export " + Quoted(backupPath) + ": " + Quoted(exportPath) + " exists";
    if (!howToReplace.empty()) {
        refusal += "; ";
        refusal += howToReplace;
    }
    return refusal;
}

std::string WrittenEarlierRefusal(const std::string& backupPath, const std::string& exportPath,
                                  const std::string& earlier) {
    return "cannot export " + Quoted(backupPath) + ": " + Quoted(exportPath) +
           " is the file this run wrote as " + Quoted(earlier) +
           "; names that differ only in letter case are one file there";
}

void WriteTextExport(std::optional<OutputFolder>& lastFolder, const OutputFolder* outputRoot,
                     const TextExportSource& source, const std::string& exportPath,
                     std::string_view bytes, const WriteOptions& options) {
    if (!lastFolder || lastFolder->Path() != FolderOf(exportPath)) {
        lastFolder.reset();
        if (outputRoot) {
            // The folders beneath the folder searched, without the separator before the name.
            const std::string_view beneath = BeneathSearched(source);
            const std::size_t nameAt = NameStart(beneath);
            lastFolder.emplace(*outputRoot, beneath.substr(0, nameAt ? nameAt - 1 : 0));
        } else {
            lastFolder.emplace(FolderOf(exportPath));
        }
    }
    lastFolder->Write(exportPath, bytes, options);
}

}  // namespace varnok::interop
