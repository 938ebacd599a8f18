#pragma once
// Decodes found backup files on threads of their own, for the search field and the order by date.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/backup_reader.h"
#include "format/message_view.h"
#include "interop/matching/search_field_query.h"
#include "platform/file_stamp.h"
#include "viewer/owner_channel.h"

namespace varnok {

/// What the scans of a folder's found files read of each, kept in memory up to a bound so that
/// the next scans match without reading the files again: for each file, its message as far as
/// the search field reads it, or that it holds none, with the stamp the file had when it was read.
/// What is kept of a file serves only while the file keeps that stamp. Shared by the scans'
/// threads, which find and keep in one of several parts of it, each with its own lock, so that
/// they rarely wait for each other.
///
/// A file is kept by a hash of its path rather than the path: the stamp names the file itself
/// (its device and inode), so that paths whose hashes are alike still find nothing of each
/// other's, unless they name one file, whose message then serves both. A million files take a
/// few tens of bytes each beside their messages, and a lookup reads one slot and one record.
class MessageCache {
  public:
    /// A message as kept: the view's Sender, Recipient, DateTime and TextUtf8 (what
    /// interop::SearchFieldQuery reads), FolderUtf8 and Kind (what the list's views show besides)
    /// alone, one after another in one buffer, and the facts; no facts for a file that holds none.
    class Entry {
      public:
        /// A file that holds no message.
        Entry() = default;
        Entry(const MessageView& view, const RecordFacts& facts);

        std::optional<RecordFacts> facts;

        std::string_view Sender() const { return Field(kSender); }
        std::string_view Recipient() const { return Field(kRecipient); }
        std::string_view DateTime() const { return Field(kDateTime); }
        std::string_view TextUtf8() const { return Field(kText); }
        std::string_view FolderUtf8() const { return Field(kFolder); }
        std::string_view Kind() const { return Field(kKind); }
        /// Sets the fields of `view` this keeps; the others are left as they are.
        void CopyTo(MessageView& view) const;
        /// The bytes this takes beside its own size.
        std::size_t HeapBytes() const;

      private:
        enum FieldIndex : std::size_t { kSender, kRecipient, kDateTime, kText, kFolder, kKind };
        std::string_view Field(FieldIndex field) const;

        std::string fields_;
        /// Where each field ends in fields_.
        std::array<std::uint32_t, 6> ends_{};
    };

    /// How much the kept messages may take, counted as Keep counts them: about 300 bytes for an
    /// SMS of a line or two, so that the messages of a million files are kept and
    /// a second search of them reads no file again. Beyond it files are read again.
    static constexpr std::size_t kMaxBytes = std::size_t{512} << 20;

    /// What is kept of the file `path` read while it had `stamp`; null when nothing is.
    std::shared_ptr<const Entry> Find(const std::string& path, const FileStamp& stamp) const;
    /// Keeps `entry`, read from `path` while the file had `stamp`, instead of what was kept of
    /// the file before; nothing when the bound would be passed.
    void Keep(const std::string& path, const FileStamp& stamp, std::shared_ptr<const Entry> entry);
    /// Forgets what is kept of `path` (a file no longer found).
    void Forget(const std::string& path);

  private:
    /// What is kept of one file.
    struct Kept {
        std::uint64_t pathHash = 0;
        FileStamp stamp;
        std::shared_ptr<const Entry> entry;
    };
    /// A place of a part's index: the upper half of the path's hash, and the index of its Kept
    /// plus one, or 0 for an empty place.
    struct Slot {
        std::uint32_t hashTag = 0;
        std::uint32_t kept = 0;
    };
    /// The files of one part one after another, and an index of them by the hash of their path,
    /// open-addressed: a power of two of places, at most three quarters taken, each file at the
    /// first free place from its hash's on.
    struct Part {
        mutable std::mutex guard;
        std::vector<Kept> kept;
        std::vector<Slot> places;

        /// The place of `pathHash`'s file, or the empty place where it would go; places must not
        /// be empty.
        std::size_t PlaceOf(std::uint64_t pathHash) const;
        /// Makes room for one more file.
        void Grow();
        /// Takes the file at `place` out.
        void Erase(std::size_t place);
    };
    static constexpr std::size_t kParts = 32;

    static std::uint64_t PathHash(const std::string& path);
    /// The part that keeps the file of `pathHash`.
    static std::size_t PartIndexOf(std::uint64_t pathHash);
    /// What Keep counts for a kept file.
    static std::size_t BytesOf(const Kept& kept);

    std::array<Part, kParts> parts_;
    /// What every part keeps, against kMaxBytes.
    std::atomic<std::size_t> bytes_{0};
};

/// What a scan learned of one file.
struct ScannedFile {
    std::size_t position = 0;            // the file's place in the scan's `files`
    std::optional<std::int64_t> timeMs;  // the stored time; nothing when the file has no message
    bool matches = false;                // whether the message matches the scan's query
    /// The message as the cache keeps it, shared with the cache; never null.
    std::shared_ptr<const MessageCache::Entry> message;
};

/// The most files a batch of a scan tells of: what the cache holds is scanned at hundreds of
/// thousands of files a second, and the owner's thread takes each batch in one task, which must
/// stay short for a window to keep answering.
inline constexpr std::size_t kMostFilesAScanBatch = 4096;

/// One scan at a time: starting a scan stops the one before it, whose results are then never
/// reported. Results come in batches on the owner's thread, roughly in the list's order: each
/// thread takes the next few files in turn. As with FolderSearch, nothing waits for a stopped
/// scan, and it outlives this object safely.
class MessageScan {
  public:
    using RunOnOwnerThread = OwnerChannel<MessageScan>::RunOnOwnerThread;
    /// Takes a batch of results, on the owner's thread.
    using Scanned = std::function<void(std::vector<ScannedFile>& batch)>;
    /// Told on the owner's thread that the latest scan has ended, after its last results.
    using Finished = std::function<void()>;

    MessageScan(RunOnOwnerThread runOnOwnerThread, Scanned scanned, Finished finished);
    ~MessageScan();
    MessageScan(const MessageScan&) = delete;
    MessageScan& operator=(const MessageScan&) = delete;

    /// Decodes the files `found[i]` for each i of `files` on up to `threads` threads and tells
    /// each one's time stamp and, with a `query`, whether its message matches it. A file that
    /// cannot be read, or holds no message, has no time and matches nothing. `found` must not
    /// change while the scan runs.
    /// What an earlier scan kept in `cache` of a file that has not changed since is used instead
    /// of reading the file, and what this scan reads is kept there.
    void Start(std::shared_ptr<const std::vector<std::string>> found,
               std::vector<std::size_t> files, std::shared_ptr<MessageCache> cache,
               std::shared_ptr<const interop::SearchFieldQuery> query, unsigned threads);
    /// Stops the scan that runs; its results are not reported any more.
    void Stop();
    bool Running() const { return running_; }

    /// Tells `read` of each file the scans started from now on read from the disk, on their
    /// threads (a seam for tests, which count the reads).
    void SetReadObserver(std::function<void(const std::string& path)> read) {
        readObserver_ = std::move(read);
    }

  private:
    class Worker;
    using Channel = OwnerChannel<MessageScan>;

    std::shared_ptr<Channel> channel_;
    Scanned scanned_;
    Finished finished_;
    std::function<void(const std::string& path)> readObserver_;
    bool running_ = false;
};

}  // namespace varnok
