#include "viewer/list_order.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "interop/matching/russian_text.h"
#include "platform/native_path.h"
#include "viewer/worker_threads.h"

namespace varnok {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

/// Appends `name` to `key` so that keys compare byte by byte as a file manager compares names:
/// each run of digits by its value (as "0", two bytes of its length without leading zeros, and
/// those digits), the rest byte by byte.
void AppendName(std::string_view name, std::string& key) {
    for (std::size_t at = 0; at < name.size();) {
        if (!IsDigit(name[at])) {
            key += name[at++];
            continue;
        }
        const std::size_t start = at;
        while (at < name.size() && IsDigit(name[at]))
            ++at;
        std::string_view digits = name.substr(start, at - start);
        digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
        // Among digits and the rest, "0" stands where any digit would.
        key += '0';
        key += static_cast<char>(digits.size() >> 8 & 0xFF);
        key += static_cast<char>(digits.size() & 0xFF);
        key += digits;
    }
}

/// Appends what `path` sorts by to `key`: for each of its folders and then its name, a byte that
/// puts folders before files, the name as AppendName writes it in lower case, and a byte 0 that
/// puts a name before a longer one it begins.
void AppendNameSortKey(std::string_view path, std::string& key) {
    const std::string folded = interop::FoldCaseUtf8(path);
    std::string_view rest = folded;
    while (true) {
        const std::size_t end = rest.find_first_of(kPathSeparators);
        const bool isName = end == std::string_view::npos;
        key += isName ? '\x02' : '\x01';
        AppendName(rest.substr(0, end), key);
        key += '\0';
        if (isName)
            return;
        rest.remove_prefix(end + 1);
    }
}

/// How much of every path of `rows` is the same folder: that much of each key would be the same,
/// and is left out of them.
std::size_t CommonFolderLength(const std::vector<std::size_t>& rows,
                               const std::vector<std::string>& paths) {
    if (rows.empty())
        return 0;
    std::string_view common = paths[rows.front()];
    for (const std::size_t row : rows) {
        const std::string_view path = paths[row];
        const auto [differs, _] =
            std::mismatch(common.begin(), common.end(), path.begin(),
                          path.begin() + std::min(path.size(), common.size()));
        common = common.substr(0, static_cast<std::size_t>(differs - common.begin()));
    }
    const std::size_t separator = common.find_last_of(kPathSeparators);
    return separator == std::string_view::npos ? 0 : separator + 1;
}

}  // namespace

void SortByName(std::vector<std::size_t>& rows, const std::vector<std::string>& paths) {
    // The keys of the rows one after another in one buffer, each found by where it ends: a
    // million keys take their bytes and an offset each, not a string and an allocation each.
    const std::size_t folderLength = CommonFolderLength(rows, paths);
    std::size_t pathBytes = 0;
    for (const std::size_t row : rows)
        pathBytes += paths[row].size() - folderLength;
    // A key is about as long as its path: reserved, so that the buffer is not copied as it grows.
    constexpr std::size_t kKeyBytesBesidesThePath = 8;
    std::string keys;
    keys.reserve(pathBytes + kKeyBytesBesidesThePath * rows.size());
    std::vector<std::size_t> keyEnds;
    keyEnds.reserve(rows.size());
    for (const std::size_t row : rows) {
        AppendNameSortKey(std::string_view(paths[row]).substr(folderLength), keys);
        keyEnds.push_back(keys.size());
    }
    const auto keyOf = [&](std::size_t place) {
        const std::size_t begin = place == 0 ? 0 : keyEnds[place - 1];
        return std::string_view(keys).substr(begin, keyEnds[place] - begin);
    };
    std::vector<std::size_t> places(rows.size());
    for (std::size_t place = 0; place < places.size(); ++place)
        places[place] = place;
    // Names alike but for case, or for leading zeros, keep the order found.
    std::stable_sort(places.begin(), places.end(),
                     [&](std::size_t a, std::size_t b) { return keyOf(a) < keyOf(b); });
    std::vector<std::size_t> sorted(rows.size());
    for (std::size_t place = 0; place < places.size(); ++place)
        sorted[place] = rows[places[place]];
    rows = std::move(sorted);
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
    StartWorkerThread([channel = channel_, generation, order, found = std::move(found),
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
    });
}

void BackgroundSort::Stop() {
    channel_->StartWork();
    running_ = false;
}

}  // namespace varnok
