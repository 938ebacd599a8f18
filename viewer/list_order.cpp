#include "viewer/list_order.h"

#include <algorithm>
#include <string_view>
#include <thread>
#include <utility>

#include "interop/russian_text.h"
#include "platform/native_path.h"

namespace varnok {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

/// `a` and `b` compared as a file manager compares names: runs of digits by their value, the
/// rest byte by byte. Negative, zero or positive.
int CompareNames(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::size_t aStart = i;
            const std::size_t bStart = j;
            while (i < a.size() && IsDigit(a[i]))
                ++i;
            while (j < b.size() && IsDigit(b[j]))
                ++j;
            std::string_view aDigits = a.substr(aStart, i - aStart);
            std::string_view bDigits = b.substr(bStart, j - bStart);
            aDigits.remove_prefix(std::min(aDigits.find_first_not_of('0'), aDigits.size()));
            bDigits.remove_prefix(std::min(bDigits.find_first_not_of('0'), bDigits.size()));
            // Without leading zeros, the longer number is the larger.
            if (aDigits.size() != bDigits.size())
                return aDigits.size() < bDigits.size() ? -1 : 1;
            if (const int digits = aDigits.compare(bDigits); digits != 0)
                return digits;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    return (a.size() - i > 0) - (b.size() - j > 0);
}

/// Whether `a` goes before `b`, both paths with their names in lower case.
bool NameOrderLess(std::string_view a, std::string_view b) {
    while (true) {
        const std::size_t aEnd = a.find_first_of(kPathSeparators);
        const std::size_t bEnd = b.find_first_of(kPathSeparators);
        const std::string_view aName = a.substr(0, aEnd);
        const std::string_view bName = b.substr(0, bEnd);
        const bool aIsFile = aEnd == std::string_view::npos;
        const bool bIsFile = bEnd == std::string_view::npos;
        if (aName != bName || aIsFile || bIsFile) {
            if (aIsFile != bIsFile)
                return bIsFile;  // a folder first
            if (const int names = CompareNames(aName, bName); names != 0)
                return names < 0;
            if (aIsFile)
                return false;
        }
        a.remove_prefix(aEnd + 1);
        b.remove_prefix(bEnd + 1);
    }
}

}  // namespace

void SortByName(std::vector<std::size_t>& rows, const std::vector<std::string>& paths) {
    std::vector<std::string> keys(paths.size());
    for (const std::size_t row : rows)
        keys[row] = interop::FoldCaseUtf8(paths[row]);
    // Names alike but for case keep the order found.
    std::stable_sort(rows.begin(), rows.end(), [&keys](std::size_t a, std::size_t b) {
        return NameOrderLess(keys[a], keys[b]);
    });
}

void SortByDate(std::vector<std::size_t>& rows, const std::vector<std::int64_t>& dates) {
    std::stable_sort(rows.begin(), rows.end(),
                     [&dates](std::size_t a, std::size_t b) { return dates[a] > dates[b]; });
}

BackgroundSort::BackgroundSort(RunOnOwnerThread runOnOwnerThread, Sorted sorted)
    : channel_(std::make_shared<Channel>(*this, std::move(runOnOwnerThread))),
      sorted_(std::move(sorted)) {}

BackgroundSort::~BackgroundSort() {
    channel_->Close();
}

void BackgroundSort::Start(ListOrder order, std::shared_ptr<const std::vector<std::string>> found,
                           std::vector<std::int64_t> dates) {
    const unsigned generation = channel_->StartWork();
    running_ = true;
    std::thread([channel = channel_, generation, order, found = std::move(found),
                 dates = std::move(dates)] {
        std::vector<std::size_t> rows(found->size());
        for (std::size_t file = 0; file < rows.size(); ++file)
            rows[file] = file;
        if (order == ListOrder::ByName)
            SortByName(rows, *found);
        else if (order == ListOrder::ByDate)
            SortByDate(rows, dates);
        Channel::Post(channel, generation, [rows = std::move(rows)](BackgroundSort& owner) mutable {
            owner.running_ = false;
            owner.sorted_(rows);
        });
    }).detach();
}

void BackgroundSort::Stop() {
    channel_->StartWork();
    running_ = false;
}

}  // namespace varnok
