#pragma once
// The one way format code reads bytes: a view in which every position past the end reads as 0.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace varnok {

/// Read-only view over a record's bytes. Any position may be asked for: positions past the data
/// read as 0, as if the zero fill went on for ever, so every scan for a zero byte ends and no
/// length field can lead a read outside the data. Sizes are compared by subtraction only.
class ByteView {
  public:
    explicit ByteView(std::span<const std::uint8_t> data) noexcept : data_(data) {}

    std::uint8_t At(std::size_t position) const noexcept {
        return position < data_.size() ? data_[position] : 0;
    }

    /// The big-endian 16-bit number at `position` and `position + 1`.
    std::uint16_t BigEndian16(std::size_t position) const noexcept {
        return static_cast<std::uint16_t>(At(position) << 8 | At(position + 1));
    }

    /// Whether the data ends before `end`, a position one past the last byte something needs.
    bool EndsBefore(std::size_t end) const noexcept { return end > data_.size(); }

    /// The bytes of the data from `position` on, at most `count` of them: fewer where the data
    /// ends first, none when `position` lies at or past its end. The bytes after them read as 0.
    std::span<const std::uint8_t> Tail(std::size_t position,
                                       std::size_t count = std::dynamic_extent) const noexcept {
        if (position >= data_.size())
            return {};
        return data_.subspan(position, std::min(count, data_.size() - position));
    }

  private:
    std::span<const std::uint8_t> data_;
};

}  // namespace varnok
