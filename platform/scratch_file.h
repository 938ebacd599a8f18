#pragma once
// Bytes put aside to be read back later, in any order, without holding them in memory: for
// output that can only be written once everything has been read (a document that starts with
// its count, messages sorted by time or grouped by conversation).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/owned_file.h"

namespace varnok {

/// Appends pieces of bytes and reads them back. Up to `memoryBytes` bytes are kept in memory;
/// beyond that they go, in blocks of that size, to a temporary file without a name, readable and
/// writable by this process only, which the system removes when it is closed or the process
/// ends, however it ends: on Linux in the folder $TMPDIR names, else /var/tmp (which, unlike
/// /tmp, is seldom kept in memory), else /tmp; on Windows in the user's temporary folder. The
/// file is made only when it is needed. Used by one thread at a time.
class ScratchFile {
  public:
    /// Where a piece lies among the bytes appended.
    struct Piece {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };

    static constexpr std::size_t kMemoryBytes = std::size_t{1} << 20;

    explicit ScratchFile(std::size_t memoryBytes = kMemoryBytes);
    ~ScratchFile();
    ScratchFile(ScratchFile&&) noexcept;
    ScratchFile& operator=(ScratchFile&&) noexcept;

    /// Appends `bytes`. Throws FileError "cannot create a temporary file in" or "cannot write the
    /// temporary file in", naming the folder and the system's reason ("No space left on device").
    Piece Append(std::string_view bytes);

    /// Puts the bytes of `piece`, which Append returned, into `bytes` in place of what it held,
    /// so that its room serves again for the next piece. Throws FileError "cannot read the
    /// temporary file in" naming the folder.
    void ReadInto(Piece piece, std::string& bytes) const;

  private:
    /// The system's file: made, written and read in scratch_file_posix.cpp and
    /// scratch_file_windows.cpp.
    class File {
      public:
        /// Creates the file, which no other program opens and which never replaces anything: on
        /// Linux one without a name where the file system has them, else one whose name is removed
        /// as soon as it is made. Throws FileError "cannot create a temporary file in" naming the
        /// folder and the system's reason.
        File();
        ~File();
        File(const File&) = delete;
        File& operator=(const File&) = delete;
        /// Appends `bytes` at the file's end.
        void Append(std::string_view bytes);
        /// Reads `size` bytes at `offset`, all of which were appended.
        void ReadAt(std::uint64_t offset, char* into, std::size_t size) const;

      private:
        std::string folder_;
        OwnedFile file_;
        std::uint64_t size_ = 0;
    };

    static constexpr std::size_t kReadAheadBytes = std::size_t{256} << 10;

    void ReadFromFile(std::uint64_t offset, char* into, std::size_t size) const;

    std::size_t memoryBytes_;
    std::unique_ptr<File> file_;  // made when the memory is full
    std::uint64_t fileSize_ = 0;  // the bytes in the file, which come first
    std::string memory_;          // the bytes after them
    // The bytes of the file from readAheadAt_ on, read with an earlier piece that ended at them;
    // where the last piece read from the file ended.
    mutable std::string readAhead_;
    mutable std::uint64_t readAheadAt_ = 0;
    mutable std::uint64_t readEnd_ = 0;
};

}  // namespace varnok
