#pragma once
// The folder the viewer's benchmarks read.

#include <filesystem>

namespace varnok::bench {

/// Makes `files` backup files beneath `folder`, a thousand to a folder, from nine people, each
/// written several ways, over five years; false when one cannot be written.
bool MakeViewsFolder(const std::filesystem::path& folder, long files);

/// Reads a benchmark's arguments, FOLDER [FILES], into `folder`, making FILES backup files
/// (`defaultFiles` unless given) beneath it when it does not exist yet. Returns 0, or the status
/// the benchmark ends with once it has said what went wrong.
int ViewsFolderOfArguments(int argc, char** argv, const char* program, long defaultFiles,
                           std::filesystem::path& folder);

}  // namespace varnok::bench
