// The list of found files on its own, told what a search finds as the session tells it, against a
// window that shows its rows.

#include "viewer/file_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/viewer/task_queue.h"

namespace varnok {
namespace {

/// Shows the list's rows and selection as the windows do, and runs the tasks of its scans and
/// sorts when the test says so.
class ListWindow : public ViewerWindow {
  public:
    // Posted work waits here until a test runs it, so a test can look at the rows between a call
    // to the list and the end of its scan or sort.
    testing::TaskQueue tasks;
    // Set by the fixture once the list is built, since the list takes this window in its
    // constructor. ListReset and RowsAppended read through it, so neither may be called before
    // that.
    const FileList* list = nullptr;
    std::vector<std::string> rows;
    std::optional<int> selectedRow;
    std::vector<int> rowsScrolledToTop;
    std::optional<MatchCount> matchCount;
    std::vector<Failure> failures;

    // The delay is dropped: tasks are queued in the order they are posted, whatever wait was asked
    // for.
    void RunOnWindowThread(std::function<void()> task, std::chrono::milliseconds) override {
        tasks.Push(std::move(task));
    }
    // Forgets the selection as well as the rows, so the list has to select again after a reset.
    // The new rows are copied by treating all that is listed as just appended.
    void ListReset() override {
        rows.clear();
        selectedRow.reset();
        RowsAppended(list->Listed().size());
    }
    // Expects Listed() to hold the new rows already and copies its last `count`: with 3 listed and
    // a count of 1 it copies row 2 alone. A count above the listed size would wrap the unsigned
    // start row.
    void RowsAppended(std::size_t count) override {
        const ListedFiles& listed = list->Listed();
        for (std::size_t row = listed.size() - count; row < listed.size(); ++row)
            rows.push_back(listed[row]);
    }
    void SelectListRow(int row) override { selectedRow = row; }
    void ScrollListRowToTop(int row) override { rowsScrolledToTop.push_back(row); }
    // Scrolling is not modelled: the first row counts as the top one whenever there are rows.
    std::optional<int> ListTopRow() const override {
        return rows.empty() ? std::nullopt : std::optional(0);
    }
    std::optional<int> SelectedListRow() const override { return selectedRow; }
    void ChooseFolderInView(const std::string&) override {}
    void WatchFolder(const std::optional<std::string>&) override {}
    void ChosenFolderLookedAt(bool) override {}
    void ShowMessageFields(const MessageFields&) override {}
    void SetBusy(bool) override {}
    void ShowTitle(const std::string&) override {}
    void ShowMatchCount(const std::optional<MatchCount>& count) override { matchCount = count; }
    void ReportError(const Failure& failure) override { failures.push_back(failure); }
};

class FileListTest : public ::testing::Test {
  protected:
    // The callbacks only capture `this`. The two members they write to are declared after `list`,
    // so they must not be called while the list is being built.
    FileListTest()
        : list(window, ListOrder::AsFound, InterfaceLanguage::English,
               {[] {}, [this] { ++rowsRemade; },
                [this](const std::string& path) { notMatching.push_back(path); }, [] {}}) {
        window.list = &list;
        // The search field's test compares `notMatching` in order, so the scan runs on one thread.
        list.SetScanThreads(1);
    }

    // Takes its paths by value, so a test can write a braced list and the list still gets a named
    // vector to work on.
    void Found(std::vector<std::string> paths) { list.Found(paths); }
    bool RunUntilDone() {
        return window.tasks.RunUntil([this] { return !list.Working(); });
    }

    // Declared before `list`, which is given it when built and is destroyed before it.
    ListWindow window;
    FileList list;
    int rowsRemade = 0;
    std::vector<std::string> notMatching;
};

// By name, the folder "a" comes before the files beside it, and 2 before 10 because numbers
// compare by value. That differs from the order found, so the two expectations tell the orders
// apart.
TEST_F(FileListTest, ListsAsFoundWhileTheSearchRunsThenInItsOrderFromTheFirstRow) {
    list.SetOrder(ListOrder::ByName, true);
    Found({"/f/10.sms", "/f/2.sms"});
    Found({"/f/a/1.sms"});
    EXPECT_EQ(window.rows, (std::vector<std::string>{"/f/10.sms", "/f/2.sms", "/f/a/1.sms"}));

    list.SearchFinished();
    ASSERT_TRUE(RunUntilDone());
    EXPECT_EQ(window.rows, (std::vector<std::string>{"/f/a/1.sms", "/f/2.sms", "/f/10.sms"}));
    ASSERT_FALSE(window.rowsScrolledToTop.empty());
    EXPECT_EQ(window.rowsScrolledToTop.back(), 0);
    // Only the sort counts as remaking the rows; the two batches found before it were appended.
    EXPECT_EQ(rowsRemade, 1);
}

TEST_F(FileListTest, SelectsTheFileAskedForOnceItIsFound) {
    list.SelectWhenListed("/f/2.sms");
    Found({"/f/1.sms"});
    EXPECT_EQ(window.selectedRow, std::nullopt);
    // The file asked for is the first of the second batch, after one row already listed, so its
    // row is 1.
    Found({"/f/2.sms", "/f/3.sms"});
    EXPECT_EQ(window.selectedRow, 1);
    EXPECT_EQ(list.SelectedPath(), "/f/2.sms");
}

// The selection follows the path, not the row number. "3.sms" is at row 2 before the refill and at
// row 1 after it, since "2.sms" is gone; keeping row 2 would have selected "4.sms".
TEST_F(FileListTest, RefillKeepsTheRowsUntilItIsDoneThenTheSelectedFileWhereItIsNow) {
    Found({"/f/1.sms", "/f/2.sms", "/f/3.sms"});
    list.SearchFinished();
    window.SelectListRow(2);

    list.StartRefill();
    Found({"/f/1.sms", "/f/3.sms", "/f/4.sms"});
    EXPECT_EQ(window.rows, (std::vector<std::string>{"/f/1.sms", "/f/2.sms", "/f/3.sms"}));
    list.SearchFinished();
    ASSERT_TRUE(RunUntilDone());
    EXPECT_EQ(window.rows, (std::vector<std::string>{"/f/1.sms", "/f/3.sms", "/f/4.sms"}));
    EXPECT_EQ(list.SelectedPath(), "/f/3.sms");
}

TEST_F(FileListTest, SearchFieldTellsEachFileFoundNotToMatchAndCountsWhatMatches) {
    // Files that cannot be read hold no message, which matches nothing.
    Found({"/no/such/1.sms", "/no/such/2.sms"});
    list.SearchFinished();
    list.SetSearchText("  text ", false);
    ASSERT_TRUE(RunUntilDone());
    EXPECT_TRUE(window.rows.empty());
    EXPECT_EQ(notMatching, (std::vector<std::string>{"/no/such/1.sms", "/no/such/2.sms"}));
    EXPECT_EQ(window.matchCount, (MatchCount{0, 2, true}));

    // Blank text is no search: the rows return and the count goes at once, with no task run in
    // between.
    list.SetSearchText(" ", false);
    EXPECT_EQ(window.rows, (std::vector<std::string>{"/no/such/1.sms", "/no/such/2.sms"}));
    EXPECT_EQ(window.matchCount, std::nullopt);
}

}  // namespace
}  // namespace varnok
