#include "reader/file_output.h"

#include <cstdio>

#include "reader/errors.h"

namespace varnok {

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        ThrowFileError("cannot create", path);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes what stdio still holds, so a full disk may only show here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        ThrowFileError("cannot write", path);
}

}  // namespace varnok
