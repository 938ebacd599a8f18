#include "platform/scratch_file.h"

#include <algorithm>
#include <utility>

#include "platform/file_output.h"

namespace varnok {

ScratchFile::ScratchFile(std::size_t memoryBytes) : memoryBytes_(memoryBytes) {}

ScratchFile::File::File() : file_(CreateScratchFile(folder_)) {}

ScratchFile::File::~File() = default;

ScratchFile::~ScratchFile() = default;
ScratchFile::ScratchFile(ScratchFile&&) noexcept = default;
ScratchFile& ScratchFile::operator=(ScratchFile&&) noexcept = default;

ScratchFile::Piece ScratchFile::Append(std::string_view bytes) {
    const Piece piece{fileSize_ + memory_.size(), bytes.size()};
    if (memory_.size() + bytes.size() > memoryBytes_) {
        if (!file_)
            file_ = std::make_unique<File>();
        file_->Append(memory_);
        fileSize_ += memory_.size();
        memory_.clear();
        // A piece as large as the memory goes straight to the file.
        if (bytes.size() >= memoryBytes_) {
            file_->Append(bytes);
            fileSize_ += bytes.size();
            return piece;
        }
    }
    memory_ += bytes;
    return piece;
}

void ScratchFile::ReadInto(Piece piece, std::string& bytes) const {
    bytes.resize(piece.size);
    // The part in the file, then the part in memory.
    const std::uint64_t inFile =
        piece.offset < fileSize_ ? std::min(piece.size, fileSize_ - piece.offset) : 0;
    if (inFile > 0)
        ReadFromFile(piece.offset, bytes.data(), static_cast<std::size_t>(inFile));
    if (inFile < piece.size) {
        memory_.copy(bytes.data() + inFile, piece.size - inFile, piece.offset + inFile - fileSize_);
    }
}

void ScratchFile::ReadFromFile(std::uint64_t offset, char* into, std::size_t size) const {
    const bool inReadAhead =
        offset >= readAheadAt_ && offset + size <= readAheadAt_ + readAhead_.size();
    // Pieces read in the order they were appended (a document in the order of the paths) are
    // read a block at a time; others one by one, as a block would mostly go unused.
    if (!inReadAhead && offset == readEnd_ && size < kReadAheadBytes) {
        readAhead_.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(kReadAheadBytes, fileSize_ - offset)));
        file_->ReadAt(offset, readAhead_.data(), readAhead_.size());
        readAheadAt_ = offset;
    } else if (!inReadAhead) {
        file_->ReadAt(offset, into, size);
        readEnd_ = offset + size;
        return;
    }
    readAhead_.copy(into, size, static_cast<std::size_t>(offset - readAheadAt_));
    readEnd_ = offset + size;
}

}  // namespace varnok
