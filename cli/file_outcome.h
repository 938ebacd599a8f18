#pragma once
// What handling one backup file produced, as the ordered pool carries it from the thread that
// handled the file to the one that writes it out.

#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>

namespace varnok::cli {

/// What every handling of a file tells: a note and whether the file failed.
struct FileReport {
    std::string note;  // for standard error, without the program's name and the line end
    bool failed = false;
};

/// A file's report and, when its message was accepted and rendered, its `Rendered` part: what
/// the output the file goes to (see interop/outputs/message_sinks.h) made of it. `void` for a
/// handling that renders nothing, as export, which writes each file by itself.
template <typename Rendered = void>
struct FileOutcome : FileReport {
    std::optional<Rendered> rendered;
};

template <>
struct FileOutcome<void> : FileReport {};

/// The memory a string takes beyond the object itself; the rendered parts that are not strings
/// say theirs beside their own type.
inline std::size_t HeapBytes(const std::string& text) {
    return text.capacity();
}

/// The memory an outcome takes, by which the ordered pool bounds the outcomes that wait.
template <typename Rendered>
std::size_t BytesHeld(const FileOutcome<Rendered>& outcome) {
    std::size_t bytes = sizeof outcome + outcome.note.capacity();
    if constexpr (!std::is_void_v<Rendered>) {
        if (outcome.rendered)
            bytes += HeapBytes(*outcome.rendered);
    }
    return bytes;
}

}  // namespace varnok::cli
