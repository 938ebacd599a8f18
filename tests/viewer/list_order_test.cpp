// The orders of the list beside the order found.

#include "viewer/list_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// SortByName reorders row numbers and only reads the paths, so this starts from the rows in the
// order found and turns the sorted numbers back into paths to compare.
std::vector<std::string> ByName(const std::vector<std::string>& paths) {
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < paths.size(); ++row)
        rows.push_back(row);
    varnok::SortByName(rows, paths);
    std::vector<std::string> sorted;
    for (const std::size_t row : rows)
        sorted.push_back(paths[row]);
    return sorted;
}

// Paths are compared name by name, not as whole strings: a space and a hyphen both come before "/"
// in ASCII, so whole strings would put "/a/b c/1.sms" ahead of "/a/b/1.sms". Digits compare by
// value, so 9 comes before 10, and "010b" follows "10" because the numbers are equal and a letter
// is left over.
TEST(ListOrder, ByNameIsAFileManagersTreeDepthFirst) {
    const struct {
        const char* name;
        std::vector<std::string> found;
        std::vector<std::string> sorted;
    } cases[] = {
        {"numbers by value",
         {"/a/10.sms", "/a/9.sms", "/a/010b.sms", "/a/1.sms"},
         {"/a/1.sms", "/a/9.sms", "/a/10.sms", "/a/010b.sms"}},
        {"folders before the files beside them, each followed by what it holds",
         {"/a/z.sms", "/a/b/y.sms", "/a/0.sms", "/a/b/c/x.sms", "/a/b/a.sms"},
         {"/a/b/c/x.sms", "/a/b/a.sms", "/a/b/y.sms", "/a/0.sms", "/a/z.sms"}},
        {"a folder's name compared as a name, not with what follows it",
         {"/a/b c/1.sms", "/a/b/1.sms", "/a/b-c/1.sms"},
         {"/a/b/1.sms", "/a/b c/1.sms", "/a/b-c/1.sms"}},
        {"without regard to case, Cyrillic too; alike names keep the order found",
         {"/a/Б.sms", "/a/а.sms", "/a/B.sms", "/a/a.sms", "/a/A.sms"},
         {"/a/a.sms", "/a/A.sms", "/a/B.sms", "/a/а.sms", "/a/Б.sms"}},
        {"names that begin alike in one folder compared whole, numbers too",
         {"/a/x10/1.sms", "/a/x1/2.sms", "/a/x1.sms"},
         {"/a/x1/2.sms", "/a/x10/1.sms", "/a/x1.sms"}},
        {"folders that differ from their first name",
         {"/b/1.sms", "/ab/1.sms", "/a/2.sms"},
         {"/a/2.sms", "/ab/1.sms", "/b/1.sms"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ByName(c.found), c.sorted);
    }
}

// Rows 2 and 4 share the date 300 and keep the order found; then come row 0 with 200 and row 3
// with 100. Row 1 has no date and goes last, wherever the value of kNoDate would place it.
TEST(ListOrder, ByDateNewestFirstAndUndatedLast) {
    const std::vector<std::int64_t> dates = {200, varnok::kNoDate, 300, 100, 300};
    std::vector<std::size_t> rows = {0, 1, 2, 3, 4};
    varnok::SortByDate(rows, dates);
    EXPECT_EQ(rows, (std::vector<std::size_t>{2, 4, 0, 3, 1}));
}

}  // namespace
