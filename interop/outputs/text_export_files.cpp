/*
 * Plans where each text export goes, words the refusals and writes the exports.
 * TextExportTargetsRefusingUnsafe goes over the whole list first, since a clash shows only once
 * both paths are known, and keeps each target at its source's index. WriteTextExport then takes
 * one export at a time, and finds the folder beneath the output root from the same `beneathAt`
 * that placed the export's path, so the root must be the output folder the paths were planned
 * with.
 */
#include "interop/outputs/text_export_files.h"

#include <unordered_map>

#include "format/backup_reader.h"
#include "format/text_export.h"
#include "interop/outputs/filled_text.h"
#include "platform/native_path.h"

namespace varnok::interop {

namespace {

// A view into the source's path, not a copy: with path "/b/sms/in/1.sms" and `beneathAt` 7 it is
// "in/1.sms". `beneathAt` must not exceed the path's length, or substr throws.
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
    const std::optional<std::string>& outputDir, const TextExportRefusals& words) {
    std::vector<TextExportTarget> targets(sources.size());
    std::unordered_map<std::string, std::size_t> firstWithExport;
    firstWithExport.reserve(sources.size());  // never grown again, with every key hashed anew
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i])
            continue;
        const TextExportSource& source = *sources[i];
        TextExportTarget& target = targets[i];
        if (!source.path.ends_with(kBackupFileSuffix)) {
            target.refusal =
                Filled(words.nameWithoutSuffix, {Quoted(source.path), kBackupFileSuffix});
            // Skipped before its export path is entered in the map, so a file refused for its name
            // cannot make another one clash.
            continue;
        }
        const std::string& exportPath = target.path = ExportPathOf(source, outputDir);
        // Keyed by the comparison key, not the path as spelled, so that paths with equal keys
        // clash. A key already there keeps its first index.
        const auto [first, isFirst] = firstWithExport.try_emplace(PathComparisonKey(exportPath), i);
        if (isFirst)
            continue;
        const TextExportSource& other = *sources[first->second];
        TextExportTarget& otherTarget = targets[first->second];
        const auto sharedWith = [&exportPath, &words](const TextExportSource& exported,
                                                      const TextExportSource& with) {
            return Filled(words.oneExportOfTwo,
                          {Quoted(exported.path), Quoted(with.path), Quoted(exportPath)});
        };
        // The first file may be refused already by an earlier clash, and keeps that note. Of A, B
        // and C with one export, A's note names B, while B's and C's name A.
        if (otherTarget.refusal.empty())
            otherTarget.refusal = sharedWith(other, source);
        target.refusal = sharedWith(source, other);
    }
    return targets;
}

std::string NotMessageBackupRefusal(const std::string& backupPath,
                                    const TextExportRefusals& words) {
    return Filled(words.notMessageBackup, {Quoted(backupPath)});
}

std::string ExportExistsRefusal(const std::string& backupPath, const std::string& exportPath,
                                const TextExportRefusals& words) {
    return Filled(words.exportExists, {Quoted(backupPath), Quoted(exportPath)});
}

std::string WrittenEarlierRefusal(const std::string& backupPath, const std::string& exportPath,
                                  const std::string& earlier, const TextExportRefusals& words) {
    return Filled(words.writtenEarlier, {Quoted(backupPath), Quoted(exportPath), Quoted(earlier)});
}

void WriteTextExport(std::optional<OutputFolder>& lastFolder, const OutputFolder* outputRoot,
                     const TextExportSource& source, const std::string& exportPath,
                     std::string_view bytes, const WriteOptions& options) {
    if (!lastFolder || lastFolder->Path() != FolderOf(exportPath)) {
        // Emptied before the next folder is opened, so that a throw on the way leaves no stale
        // folder for the next call.
        lastFolder.reset();
        if (outputRoot) {
            // The folders beneath the folder searched, without the separator before the name.
            const std::string_view beneath = BeneathSearched(source);
            const std::size_t nameAt = NameStart(beneath);
            // With "in/1.sms" the name starts at 3 and the folder is "in". For a bare "1.sms" it
            // starts at 0, where taking 1 away would wrap round and pass the whole name as a
            // folder.
            lastFolder.emplace(*outputRoot, beneath.substr(0, nameAt ? nameAt - 1 : 0));
        } else {
            lastFolder.emplace(FolderOf(exportPath));
        }
    }
    lastFolder->Write(exportPath, bytes, options);
}

}  // namespace varnok::interop
