#pragma once
// What handling one backup file produced.

#include <cstddef>
#include <cstdint>
#include <string>

namespace varnok::cli {

struct FileOutcome {
    std::string out;   // for standard output
    std::string note;  // for standard error, without the program's name and the line end
    bool failed = false;
    // For output that is not in list order (--sort time, --format xml|html).
    std::int64_t timeStampMs = 0;  // the message's stored time
    std::string conversation;      // the other party, for --format html
};

/// The memory an outcome takes.
inline std::size_t BytesHeld(const FileOutcome& outcome) {
    return sizeof outcome + outcome.out.capacity() + outcome.note.capacity() +
           outcome.conversation.capacity();
}

}  // namespace varnok::cli
