// The window's rules for the keyboard and the mouse (viewer/interaction.h) with the session, in
// the stand-in window that follows them: the one table of cases the real windows pass too, and
// the rules' own edges.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "format/backup_reader.h"
#include "platform/native_path.h"
#include "search/find_backup_files.h"
#include "support/backup_builder.h"
#include "support/files.h"
#include "support/interaction_cases.h"
#include "support/platform.h"
#include "support/sorted_finder.h"
#include "support/temp_dir.h"
#include "tests/viewer/fake_window.h"
#include "viewer/interaction.h"
#include "viewer/viewer_session.h"

namespace {

namespace fs = std::filesystem;
using namespace varnok;
using namespace varnok::testing;

class InteractionTest : public ::testing::TestWithParam<InteractionCase> {
  protected:
    // The window gets its session here because the session takes the window when it is built. The
    // cases name files by row, so the finder has to give them in a fixed order.
    InteractionTest() {
        window_.session = &session_;
        session_.SetFinder(SortedFinder);
    }
    ~InteractionTest() override {
        // Choosing a folder enters it; the next test starts where this one did.
        std::error_code ignored;
        // This body runs before the members are destroyed, so the process has left the temporary
        // folder by the time `dir_` goes. The overload with an error code keeps a failure from
        // throwing out of a destructor.
        fs::current_path(startFolder_, ignored);
    }

    // Uses the system's spelling of a path, so that it can be compared with what the window shows.
    std::string Path(const std::string& relative) const {
        return SystemSpelling(Utf8FromPath(dir_.Path() / relative));
    }

    // Read when the fixture is built, before a test can choose a folder and so change the current
    // one.
    const fs::path startFolder_ = fs::current_path();
    TempDir dir_;
    FakeWindow window_;
    // Declared last, so the session is destroyed before the window it refers to.
    ViewerSession session_{window_, std::nullopt, InterfaceLanguage::English};
};

/// The name of the `row`th file of a case: "a", "b", ...
std::string FileName(int row) {
    // Holds for rows 0 to 25 only: row 2 gives "c", while row 26 would run past "z".
    return std::string(1, static_cast<char>('a' + row));
}

// Plays one row of the table: makes the files, brings the window to the case's starting state,
// takes the steps and then checks the outcome. Optional fields that a case leaves unset are
// neither set up nor checked.
TEST_P(InteractionTest, Case) {
    const InteractionCase& test = GetParam();
    for (int file = 0; file < test.files; ++file)
        dir_.Write(FileName(file) + ".sms", BackupSpec{}.Build());
    window_.UserChooses(SystemSpelling(Utf8FromPath(dir_.Path())));
    ASSERT_TRUE(window_.RunUntilIdle());
    // The steps address files by row, so there is no use going on unless every file is listed.
    ASSERT_EQ(window_.list.size(), static_cast<std::size_t>(test.files));
    if (test.selectFirst)
        window_.UserPresses(MouseButton::Left, *test.selectFirst);
    if (*test.searchText != '\0') {
        window_.UserTypesInSearchField(test.searchText);
        ASSERT_TRUE(window_.RunUntilIdle());
    }
    // Set after the click and the typing above, so that it overrides whatever focus they left.
    if (test.focusFirst)
        window_.focused = *test.focusFirst;

    std::vector<Control> focusAfterEach;
    for (const UserStep& step : test.steps) {
        if (step.kind == UserStep::Press) {
            window_.UserPressesKey(step.key, step.modifiers);
        } else if (step.kind == UserStep::LeftClick && step.modifiers != Modifiers{}) {
            // The row is passed as it stands. Only the branch below turns kBelowRows into no row,
            // so a step beneath the rows belongs there.
            window_.UserClicks(step.row, step.modifiers);
        } else {
            window_.UserPresses(
                step.kind == UserStep::LeftClick ? MouseButton::Left : MouseButton::Right,
                step.row == kBelowRows ? std::nullopt : std::optional(step.row));
        }
        // Guards the dereference below, and requires that no step leaves the window without a
        // focused control.
        ASSERT_TRUE(window_.focused);
        focusAfterEach.push_back(*window_.focused);
    }

    EXPECT_EQ(window_.selectedRow, test.selected);
    // The count covers all the steps, so a menu opened twice fails as well as one not opened.
    EXPECT_EQ(window_.menusShown, test.menu == MenuShown::No ? 0 : 1);
    // Where the menu opened means something only if one did.
    if (test.menu != MenuShown::No) {
        EXPECT_EQ(window_.menuAtListCorner, test.menu == MenuShown::AtListCorner);
    }
    // Saving must write the text of one file and no other: with three files and savedRow 1,
    // "b.txt" exists while "a.txt" and "c.txt" do not.
    if (test.savedRow) {
        session_.SaveAsText();
        for (int file = 0; file < test.files; ++file) {
            EXPECT_EQ(fs::exists(dir_.Path() / (FileName(file) + ".txt")), file == *test.savedRow)
                << FileName(file);
        }
    }
    if (!test.focusAfterEach.empty()) {
        EXPECT_EQ(focusAfterEach, test.focusAfterEach);
    }
    if (test.searchTextAfter) {
        EXPECT_EQ(window_.searchField, test.searchTextAfter);
        EXPECT_EQ(window_.searchFieldSelected, test.searchTextSelected);
    }
    // An empty selectedRows means the case does not check it, not that nothing may be selected.
    if (!test.selectedRows.empty()) {
        std::vector<std::size_t> selected = session_.SelectedRows();
        EXPECT_EQ(selected, test.selectedRows);
    }
    EXPECT_EQ(window_.exportDialogs, test.exportDialog ? 1 : 0);
    EXPECT_TRUE(window_.errors.empty());
}

// GoogleTest builds each test's name from the case's, so the names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, InteractionTest, ::testing::ValuesIn(InteractionCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The second argument asks for the way back. With the button hidden, the order passes over it both
// ways between the message text and the date field.
TEST(TabOrder, StopsAtTheMoreTextButtonOnlyWhileItIsShown) {
    const auto shown = [](Control) { return true; };
    const auto hidden = [](Control control) { return control != Control::MoreText; };
    EXPECT_EQ(NextInTabOrder(Control::MessageText, false, shown), Control::MoreText);
    EXPECT_EQ(NextInTabOrder(Control::MessageText, false, hidden), Control::DateField);
    EXPECT_EQ(NextInTabOrder(Control::DateField, true, hidden), Control::MessageText);
}

// The predicate says which controls can take the focus. With no control to start from, going
// forward gives the first of the order and going back the last.
TEST(TabOrder, FromOutsideTheOrderGoesToItsFirstOrLast) {
    const auto all = [](Control) { return true; };
    EXPECT_EQ(NextInTabOrder(std::nullopt, false, all), Control::FolderTree);
    EXPECT_EQ(NextInTabOrder(std::nullopt, true, all), Control::FoundList);
    // With nothing else to take the focus, it stays.
    const auto onlyList = [](Control control) { return control == Control::FoundList; };
    // The walk comes round to where it began and ends there, instead of looking on for another
    // control.
    EXPECT_EQ(NextInTabOrder(Control::FoundList, false, onlyList), Control::FoundList);
}

// KeyAction::None leaves a key to the control that has the focus. Escape and Menu are pressed here
// in a control where they have no action; the other keys have a modifier too many or, for F10,
// none at all.
TEST(KeyTable, KeysOutsideTheirControlOrWithOtherModifiersAreTheControls) {
    EXPECT_EQ(ActionOfKey(Key::Escape, {}, Control::FoundList), KeyAction::None);
    EXPECT_EQ(ActionOfKey(Key::Menu, {}, Control::MessageText), KeyAction::None);
    EXPECT_EQ(ActionOfKey(Key::F, {.control = true, .alt = true}, Control::FoundList),
              KeyAction::None);
    EXPECT_EQ(ActionOfKey(Key::F10, {}, Control::FoundList), KeyAction::None);
    EXPECT_EQ(ActionOfKey(Key::Tab, {.control = true}, Control::MessageText), KeyAction::None);
}

TEST_F(InteractionTest, TitleNamesTheChosenFolder) {
    EXPECT_EQ(WindowTitle(std::nullopt), "Varnok...     by Tolm & Orvo");
    dir_.Write("a/1.sms", BackupSpec{}.Build());
    window_.UserChooses(Path("a"));
    EXPECT_EQ(window_.title, Path("a") + " \u2014 Varnok...     by Tolm & Orvo");
    // Opens the folder through the session, not by a choice in the window. The title is compared
    // before any wait, so it must change at once and not when the search ends.
    ASSERT_TRUE(session_.Open(SystemSpelling(Utf8FromPath(dir_.Path()))));
    EXPECT_EQ(window_.title,
              SystemSpelling(Utf8FromPath(dir_.Path())) + " \u2014 Varnok...     by Tolm & Orvo");
    // Lets the search just started finish before the fixture takes the folder away.
    ASSERT_TRUE(window_.RunUntilIdle());
}

}  // namespace
