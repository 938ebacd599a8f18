#pragma once
// The one way format code reads bytes: a view in which every position past the end reads as 0.

#include <cstddef>
#include <cstdint>

namespace varnok {

/// Read-only view over a record's bytes. Any position may be asked for: positions at or past
/// Size() read as 0, as if the zero fill went on for ever, so every scan for a zero byte ends and
/// no length field can lead a read outside the data. Sizes are compared by subtraction only.
class ByteView {
  public:
    ByteView(const std::uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}

    std::size_t Size() const noexcept { return size_; }

    std::uint8_t At(std::size_t position) const noexcept {
        return position < size_ ? data_[position] : 0;
    }

    /// The big-endian 16-bit number at `position` and `position + 1`.
    std::uint16_t BigEndian16(std::size_t position) const noexcept {
        return static_cast<std::uint16_t>(At(position) << 8 | At(position + 1));
    }

    /// How many bytes of data lie at `position` and after it: 0 past the end.
    std::size_t Remaining(std::size_t position) const noexcept {
        return position < size_ ? size_ - position : 0;
    }

    /// The data from `position` on, as a pointer valid for Remaining(position) bytes.
    const std::uint8_t* From(std::size_t position) const noexcept { return data_ + position; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace varnok
