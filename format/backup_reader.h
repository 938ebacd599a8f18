#pragma once
// The backup file format: one stored SMS or MMS of a p2k phone, decoded into a MessageView.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/message_view.h"

namespace varnok {

/// The end of every backup file's name.
inline constexpr char kBackupFileSuffix[] = ".sms";

/// Whether a read also builds the diagnostic trace (MessageView::Trace). Skipping it is faster.
enum class TraceMode { Build, Skip };

/// Which forms of the folder name and the text a read builds: in Windows-1251 (MessageView::Folder
/// and Text, what the text export writes), in UTF-8 with every character kept (FolderUtf8 and
/// TextUtf8), or both. A form not built is left empty; building one form costs half of both.
enum class TextForms { Windows1251, Utf8, Both };

/// Told by a read, before it builds the message's texts, the most bytes they take in the forms it
/// builds, so that a caller reading on many threads can wait for room for a message of millions
/// of characters (a few parts can make one of a file's 64,000 bytes). The read then goes on.
using BeforeTexts = std::function<void(std::size_t bytes)>;

/// What a read learned beyond the texts: the values behind Kind, DateTime and Status.
struct RecordFacts {
    std::int64_t TimeStampMs = 0;  // milliseconds since 1970-01-01 00:00:00, no time zone
    static constexpr std::uint8_t SmsKind = 1;
    static constexpr std::uint8_t MmsKind = 3;
    std::uint8_t KindByte = 0;  // SmsKind, MmsKind, anything else is not recognised
    bool Read = false;
    bool Locked = false;  // taken from the high byte of the text length, as the phone stores it
    /// Whether the file ends before what its lengths point to: the text's length (without the
    /// lock flag in its high byte), or the MMS part table and the sizes of the parts. A file still
    /// being copied reads so; the message then holds what there is. A file longer than the
    /// RecordBufferSize bytes that are read is never taken for one cut short.
    bool CutShort = false;

    /// Whether the kind is SMS or MMS; any file of more than 100 bytes decodes, but only such a
    /// one is taken for a message backup where it matters (an export written beside it).
    bool IsMessageBackup() const { return KindByte == SmsKind || KindByte == MmsKind; }

    bool operator==(const RecordFacts&) const = default;
};

/// Why ShowBackupRecord passed a file over without decoding it.
enum class PassedOver {
    ShortPath,  // the path has 3 characters or fewer, as a drive root has; the file is not opened
    SmallFile,  // the file has BackupReader::IgnoredFileSize bytes or fewer
};

/// What ShowBackupRecord made of a file: the facts of its message, or why it passed the file
/// over. Reads like a std::optional<RecordFacts> that is empty when the file was passed over.
class RecordOutcome {
  public:
    RecordOutcome(const RecordFacts& facts) : facts_(facts) {}
    RecordOutcome(PassedOver reason) : reason_(reason) {}

    explicit operator bool() const { return facts_.has_value(); }
    const RecordFacts& operator*() const { return *facts_; }
    const RecordFacts* operator->() const { return &*facts_; }
    /// Why the file was passed over; meaningful only when there are no facts.
    PassedOver Reason() const { return reason_; }

    bool operator==(const RecordFacts& facts) const { return facts_ == facts; }

  private:
    std::optional<RecordFacts> facts_;
    PassedOver reason_ = PassedOver::SmallFile;
};

/// Decodes backup files. Holds the buffers a read reuses, so one reader serves many files; it is
/// not shared between threads: give each thread a reader of its own.
class BackupReader {
  public:
    /// Only this many bytes of a file are read; a longer file's remainder is passed over.
    static constexpr std::size_t RecordBufferSize = 64001;
    /// A file of this many bytes or fewer is passed over.
    static constexpr std::size_t IgnoredFileSize = 100;

    BackupReader();

    /// Reads the backup file at `path` and writes the message into `view`.
    /// Passes it over, writing nothing, when the path has 3 characters or fewer or the file has
    /// 100 bytes or less. Throws FileError, writing nothing, when the file cannot be opened or
    /// read. Throws Error for a time stamp out of range; by then Text, TextUtf8 and DateTime are
    /// empty, Folder, FolderUtf8 (each as `forms` asks), Kind and the trace's first line are
    /// written, and the other fields are untouched.
    /// Every other read writes every field. The file is opened read-only and always closed.
    /// `beforeTexts` is told what the texts take before they are built.
    RecordOutcome ShowBackupRecord(const AnsiText& path, MessageView& view,
                                   TraceMode trace = TraceMode::Build,
                                   TextForms forms = TextForms::Both,
                                   const BeforeTexts& beforeTexts = {});

    /// Decodes a backup file's content already in memory, with the same results and failures as
    /// ShowBackupRecord but no size check. Only the first RecordBufferSize bytes are looked at.
    /// A time stamp of 2^63 milliseconds or more fails with the message
    /// "time stamp out of range: " followed by its 16 hexadecimal digits.
    RecordFacts DecodeRecord(std::span<const std::uint8_t> content, MessageView& view,
                             TraceMode trace = TraceMode::Build, TextForms forms = TextForms::Both,
                             const BeforeTexts& beforeTexts = {});

  private:
    std::vector<std::uint8_t> RecordBuffer;
    std::vector<std::uint8_t> PackedBytes;  // every packed byte the read met, in part order
};

}  // namespace varnok
