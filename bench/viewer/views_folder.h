#pragma once
// The folder the viewer's benchmarks read.

#include <filesystem>

namespace varnok::bench {

/// Makes `files` backup files beneath `folder`, a thousand to a folder, from nine people, each
/// written several ways, over five years; false when one cannot be written.
bool MakeViewsFolder(const std::filesystem::path& folder, long files);

}  // namespace varnok::bench
