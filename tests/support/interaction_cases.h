#pragma once
// The one table of mouse and key cases that every window of the viewer passes: the stand-in
// window of the session's tests, the Qt window and the native Windows one, each driven by its own
// real input events. A case lists the files "a.sms", "b.sms", ... of a folder, clicks a row (or
// gives the focus to a control) first, then takes its steps, and tells what must follow.

#include <cstddef>
#include <optional>
#include <ostream>
#include <vector>

#include "viewer/interaction.h"

namespace varnok {

/// A stop of the tab order as GoogleTest prints it.
inline void PrintTo(Control control, std::ostream* out) {
    constexpr const char* kNames[] = {"FolderTree",     "FolderField", "KindField", "SenderField",
                                      "RecipientField", "MessageText", "MoreText",  "DateField",
                                      "SearchField",    "OrderBox",    "FoundList"};
    *out << kNames[static_cast<int>(control)];
}

}  // namespace varnok

namespace varnok::testing {

/// A row below the last one, in the list's empty part.
inline constexpr int kBelowRows = -1;

/// One thing the user does.
struct UserStep {
    enum Kind { LeftClick, RightClick, Press } kind = Press;
    int row = kBelowRows;  // for a click
    Key key = Key::Tab;    // for a press
    Modifiers modifiers{};

    static UserStep Left(int row, Modifiers modifiers = {}) {
        return {LeftClick, row, Key::Tab, modifiers};
    }
    static UserStep Right(int row) { return {RightClick, row}; }
    static UserStep Keys(Key key, Modifiers modifiers = {}) {
        return {Press, kBelowRows, key, modifiers};
    }
};

/// Where the list's menu opened, if it did.
enum class MenuShown { No, AtPointer, AtListCorner };

struct InteractionCase {
    const char* name = "";
    /// How many files the folder holds: "a.sms", "b.sms", ... listed in this order.
    int files = 0;
    /// The row clicked first with the left button, if any.
    std::optional<int> selectFirst{};
    /// The control given the focus before the steps, if any.
    std::optional<Control> focusFirst{};
    /// Put in the search field before the steps, as UTF-8 (every file holds it: it narrows
    /// nothing).
    const char* searchText = "";
    std::vector<UserStep> steps{};

    // What must follow.
    /// The row selected after the steps.
    std::optional<int> selected{};
    MenuShown menu = MenuShown::No;
    /// With the menu shown, "save as text" picked from it writes this row's file's export.
    std::optional<int> savedRow{};
    /// The control with the focus after each step, when the case looks at it.
    std::vector<Control> focusAfterEach{};
    /// What the search field holds after the steps, when the case looks at it, and whether it is
    /// selected whole.
    const char* searchTextAfter = nullptr;
    bool searchTextSelected = false;
    /// The rows selected after the steps, in the list's order, when the case looks at them.
    std::vector<std::size_t> selectedRows{};
    /// Whether the export's save dialog opened.
    bool exportDialog = false;
};

/// A case as GoogleTest prints it: by its name.
inline void PrintTo(const InteractionCase& test, std::ostream* out) {
    *out << test.name;
}

inline std::vector<InteractionCase> InteractionCases() {
    using C = Control;
    const UserStep tab = UserStep::Keys(Key::Tab);
    const UserStep backTab = UserStep::Keys(Key::Tab, {.shift = true});
    return {
        {.name = "RightClickOnAnotherRowLeavesTheSelectionAndTheMenuSavesTheSelected",
         .files = 2,
         .selectFirst = 0,
         .steps = {UserStep::Right(1)},
         .selected = 0,
         .menu = MenuShown::AtPointer,
         .savedRow = 0},
        {.name = "RightClickBelowTheRowsOpensTheMenuForTheSelected",
         .files = 2,
         .selectFirst = 1,
         .steps = {UserStep::Right(kBelowRows)},
         .selected = 1,
         .menu = MenuShown::AtPointer,
         .savedRow = 1},
        {.name = "ClickBelowTheRowsKeepsTheSelection",
         .files = 2,
         .selectFirst = 1,
         .steps = {UserStep::Left(kBelowRows)},
         .selected = 1},
        {.name = "ClickOnARowSelectsIt",
         .files = 2,
         .selectFirst = 0,
         .steps = {UserStep::Left(1)},
         .selected = 1},
        {.name = "NoMenuOnAnEmptyList", .files = 0, .steps = {UserStep::Right(kBelowRows)}},
        {.name = "NoMenuWhileNothingIsSelected", .files = 2, .steps = {UserStep::Right(0)}},
        {.name = "MenuKeyOpensTheMenuAtTheListsCorner",
         .files = 2,
         .selectFirst = 1,
         .focusFirst = C::FoundList,
         .steps = {UserStep::Keys(Key::Menu)},
         .selected = 1,
         .menu = MenuShown::AtListCorner,
         .savedRow = 1},
        {.name = "ShiftF10OpensTheMenuAtTheListsCorner",
         .files = 2,
         .selectFirst = 0,
         .focusFirst = C::FoundList,
         .steps = {UserStep::Keys(Key::F10, {.shift = true})},
         .selected = 0,
         .menu = MenuShown::AtListCorner,
         .savedRow = 0},
        {.name = "MenuKeyWhileNothingIsSelectedOpensNothing",
         .files = 2,
         .focusFirst = C::FoundList,
         .steps = {UserStep::Keys(Key::Menu)}},
        {.name = "TabGoesRoundTheControlsLeavingTheMessageText",
         .files = 1,
         .focusFirst = C::FolderTree,
         .steps = std::vector<UserStep>(10, tab),
         .selected = 0,
         .focusAfterEach = {C::FolderField, C::KindField, C::SenderField, C::RecipientField,
                            C::MessageText, C::DateField, C::SearchField, C::OrderBox, C::FoundList,
                            C::FolderTree}},
        {.name = "ShiftTabGoesRoundTheOtherWay",
         .files = 1,
         .focusFirst = C::FolderTree,
         .steps = std::vector<UserStep>(10, backTab),
         .selected = 0,
         .focusAfterEach = {C::FoundList, C::OrderBox, C::SearchField, C::DateField, C::MessageText,
                            C::RecipientField, C::SenderField, C::KindField, C::FolderField,
                            C::FolderTree}},
        {.name = "ControlFFocusesTheSearchFieldWithItsTextSelected",
         .files = 1,
         .focusFirst = C::FoundList,
         .searchText = "Привет",
         .steps = {UserStep::Keys(Key::F, {.control = true})},
         .focusAfterEach = {C::SearchField},
         .searchTextAfter = "Привет",
         .searchTextSelected = true},
        {.name = "EscapeEmptiesTheSearchFieldAndGoesBackToTheList",
         .files = 1,
         .focusFirst = C::SearchField,
         .searchText = "Привет",
         .steps = {UserStep::Keys(Key::Escape)},
         .focusAfterEach = {C::FoundList},
         .searchTextAfter = ""},
        {.name = "EnterInTheSearchFieldGoesToTheListKeepingTheText",
         .files = 1,
         .focusFirst = C::SearchField,
         .searchText = "Привет",
         .steps = {UserStep::Keys(Key::Enter)},
         .focusAfterEach = {C::FoundList},
         .searchTextAfter = "Привет"},
        {.name = "DownInTheSearchFieldGoesToTheListKeepingTheText",
         .files = 1,
         .focusFirst = C::SearchField,
         .searchText = "Привет",
         .steps = {UserStep::Keys(Key::Down)},
         .focusAfterEach = {C::FoundList},
         .searchTextAfter = "Привет"},
        {.name = "TabIntoTheListSelectsItsFirstRowIfNoneIs",
         .files = 2,
         .focusFirst = C::OrderBox,
         .steps = {tab},
         .selected = 0,
         .focusAfterEach = {C::FoundList}},
        {.name = "ShiftTabIntoTheListSelectsItsFirstRowIfNoneIs",
         .files = 2,
         .focusFirst = C::FolderTree,
         .steps = {backTab},
         .selected = 0,
         .focusAfterEach = {C::FoundList}},
        {.name = "TabIntoTheListKeepsItsSelection",
         .files = 2,
         .selectFirst = 1,
         .focusFirst = C::OrderBox,
         .steps = {tab},
         .selected = 1,
         .focusAfterEach = {C::FoundList}},
        {.name = "TabIntoAnEmptyListSelectsNothing",
         .files = 0,
         .focusFirst = C::OrderBox,
         .steps = {tab},
         .focusAfterEach = {C::FoundList}},
        {.name = "ClickBelowTheRowsSelectsNoRowIfNoneIs",
         .files = 2,
         .focusFirst = C::OrderBox,
         .steps = {UserStep::Left(kBelowRows)},
         .focusAfterEach = {C::FoundList}},
        {.name = "ShiftClickSelectsTheRowsFromTheLastClickedToItsOwn",
         .files = 5,
         .selectFirst = 1,
         .steps = {UserStep::Left(3, {.shift = true})},
         .selected = 3,
         .selectedRows = {1, 2, 3}},
        {.name = "CtrlClickAddsARowAndASecondTakesItAway",
         .files = 5,
         .selectFirst = 1,
         .steps = {UserStep::Left(3, {.control = true}), UserStep::Left(4, {.control = true}),
                   UserStep::Left(3, {.control = true})},
         .selected = 3,
         .selectedRows = {1, 4}},
        {.name = "CtrlAInTheListSelectsEveryRow",
         .files = 4,
         .selectFirst = 2,
         .steps = {UserStep::Keys(Key::A, {.control = true})},
         .selected = 2,
         .selectedRows = {0, 1, 2, 3}},
        {.name = "CtrlEOpensTheExportDialogFromAnyControl",
         .files = 2,
         .focusFirst = C::SearchField,
         .steps = {UserStep::Keys(Key::E, {.control = true})},
         .exportDialog = true},
    };
}

}  // namespace varnok::testing
