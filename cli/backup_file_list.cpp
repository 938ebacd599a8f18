/*
 * Stores the found paths and refusals in chunks that one thread fills while others read them
 * without a lock, and runs the search that fills them. FillBackupFileList appends each file and
 * closes the count with End or Fail; SearchOnItsOwnThread does so on a second thread. Append
 * counts an entry last, which publishes it to operator[]. PassedBefore deletes chunks and wakes an
 * Append that waits for room, and Stop ends that wait, so the filling thread can be joined.
 */
#include "cli/backup_file_list.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "platform/native_path.h"

namespace varnok::cli {

namespace {

// The bytes of the entries are given out from blocks of this many: a few hundred paths each.
constexpr std::size_t kBlockBytes = std::size_t{64} << 10;

// Leaves the search once the run that takes its entries has stopped.
struct SearchStopped {};

}  // namespace

BackupFileList::~BackupFileList() {
    for (std::atomic<Page*>& page : pages_) {
        const Page* chunks = page.load();
        // Pages are made in ascending order, so the first null one ends the walk; slots of
        // forgotten chunks are null, which delete ignores.
        if (!chunks)
            break;
        for (const std::atomic<Chunk*>& chunk : *chunks)
            delete chunk.load();
        delete chunks;
    }
}

BackupFileList::Chunk* BackupFileList::ChunkOf(std::size_t i) const {
    // Entry 5,000,000 lies in chunk 1220, which is slot 196 of page 1.
    const std::size_t chunk = i / kEntriesPerChunk;
    return (*pages_[chunk / kChunksPerPage].load())[chunk % kChunksPerPage].load();
}

char* BackupFileList::Room(std::size_t size) {
    // The rest of the old block is left unused; a path longer than kBlockBytes gets a block of its
    // own size.
    if (freeSize_ < size) {
        const std::size_t blockSize = std::max(size, kBlockBytes);
        filling_->blocks.push_back(std::make_unique<char[]>(blockSize));
        free_ = filling_->blocks.back().get();
        freeSize_ = blockSize;
    }
    char* room = free_;
    free_ += size;
    freeSize_ -= size;
    return room;
}

void BackupFileList::Append(std::string_view path, std::size_t beneathAt,
                            std::string_view refusal) {
    const std::size_t i = appended_;
    // The bound on `i` keeps the page index below kPages, and a beneathAt equal to kRefused would
    // read back as a refusal.
    if (i == UINT32_MAX || path.size() >= UINT32_MAX || refusal.size() >= UINT32_MAX ||
        beneathAt >= kRefused)
        throw std::length_error("too many or too long backup file paths");
    if (i % kEntriesPerChunk == 0) {
        const std::size_t chunk = i / kEntriesPerChunk;
        if (passed_ == Passed::Forgotten) {
            std::unique_lock lock(roomMutex_);
            // With none forgotten, entry 65,536 would open chunk 16 and waits until chunk 0 is
            // given back. After a stop the entry is still appended.
            roomMade_.wait(lock, [&] {
                return chunk - forgottenChunks_.load() < kChunksAhead || count_.Stopped();
            });
        }
        std::atomic<Page*>& page = pages_[chunk / kChunksPerPage];
        if (!page.load())
            page.store(new Page{});
        auto made = std::make_unique<Chunk>();
        (*page.load())[chunk % kChunksPerPage].store(made.get());
        filling_ = made.release();
        // The room left belongs to the previous chunk, which may be deleted first, so Room must
        // open a block in this one.
        freeSize_ = 0;
    }
    Entry& entry = filling_->entries[i % kEntriesPerChunk];
    entry.pathSize = static_cast<std::uint32_t>(path.size());
    if (refusal.empty()) {
        char* bytes = Room(path.size());
        std::memcpy(bytes, path.data(), path.size());
        entry.bytes = bytes;
        entry.beneathAt = static_cast<std::uint32_t>(beneathAt);
    } else {
        const auto refusalSize = static_cast<std::uint32_t>(refusal.size());
        // A path of 10 bytes with a refusal of 5 takes 19: length, path, refusal. `bytes` ends up
        // at offset 4, the path.
        char* bytes = Room(sizeof refusalSize + path.size() + refusal.size());
        std::memcpy(bytes, &refusalSize, sizeof refusalSize);
        bytes += sizeof refusalSize;
        std::memcpy(bytes, path.data(), path.size());
        std::memcpy(bytes + path.size(), refusal.data(), refusal.size());
        entry.bytes = bytes;
        entry.beneathAt = kRefused;
    }
    appended_ = i + 1;
    if (refusal.empty())
        files_.fetch_add(1);
    // The entry is whole before it is counted: whoever sees the count sees it.
    count_.Add(1);
}

BackupFileEntry BackupFileList::operator[](std::size_t i) const {
    const Entry& entry = ChunkOf(i)->entries[i % kEntriesPerChunk];
    const std::string_view path(entry.bytes, entry.pathSize);
    if (entry.beneathAt != kRefused)
        return {path, entry.beneathAt, {}};
    std::uint32_t refusalSize = 0;
    // Copied, since the length may lie at an unaligned address.
    std::memcpy(&refusalSize, entry.bytes - sizeof refusalSize, sizeof refusalSize);
    return {path, 0, std::string_view(entry.bytes + entry.pathSize, refusalSize)};
}

void BackupFileList::PassedBefore(std::size_t end) {
    if (passed_ == Passed::Kept)
        return;
    const std::size_t forgotten = forgottenChunks_.load();
    // Rounds down: an end of 10,000 gives back two chunks and keeps entries from 8192 on.
    if (forgotten >= end / kEntriesPerChunk)
        return;
    for (std::size_t c = forgotten; c < end / kEntriesPerChunk; ++c)
        delete (*pages_[c / kChunksPerPage].load())[c % kChunksPerPage].exchange(nullptr);
    // Stored under the lock, so that an Append between its test and its sleep cannot miss the
    // wake-up.
    const std::lock_guard lock(roomMutex_);
    forgottenChunks_.store(end / kEntriesPerChunk);
    roomMade_.notify_all();
}

void BackupFileList::Stop() {
    count_.Stop();
    const std::lock_guard lock(roomMutex_);
    roomMade_.notify_all();
}

void FillBackupFileList(BackupFileList& list, const std::vector<std::string>& arguments,
                        Arguments kinds, const FoundSoFar& foundSoFar) {
    try {
        ForEachBackupFile(
            arguments, kinds,
            [&list](const BackupFile& file) {
                // Throwing is how the callback leaves ForEachBackupFile; the count is then ended
                // normally.
                if (list.Count().Stopped())
                    throw SearchStopped();
                list.Append(file);
            },
            foundSoFar);
    } catch (const SearchStopped&) {
        // The run has stopped, and takes no more entries.
    } catch (...) {
        list.Count().Fail(std::current_exception());
        return;
    }
    list.Count().End();
}

bool AnyFolderAmong(const std::vector<std::string>& arguments) {
    return std::ranges::any_of(arguments, [](const std::string& argument) {
        std::string path;
        std::string reason;
        return MakeAbsolute(argument, path, reason) && KindOfPath(path, reason) == PathKind::Folder;
    });
}

SearchOnItsOwnThread::SearchOnItsOwnThread(BackupFileList& list,
                                           const std::vector<std::string>& arguments,
                                           Arguments kinds)
    : list_(list) {
    try {
        // The thread copies `arguments` but refers to `list`.
        thread_ =
            std::jthread([&list, arguments, kinds] { FillBackupFileList(list, arguments, kinds); });
    } catch (const std::system_error& failure) {
        throw std::system_error(failure.code(), "cannot start a thread");
    }
}

SearchOnItsOwnThread::~SearchOnItsOwnThread() {
    // Must precede the join: the thread may be waiting in Append for room that nobody will make.
    list_.Stop();
    thread_ = {};  // joins
}

}  // namespace varnok::cli
