#pragma once
// A window for the viewer's session that records what the session asks of it and runs the tasks
// it is handed when the test says so.

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/viewer/task_queue.h"
#include "viewer/interaction.h"
#include "viewer/viewer_session.h"
#include "viewer/viewer_window.h"

namespace varnok::testing {

class FakeWindow : public ViewerWindow {
  public:
    struct DelayedTask {
        std::function<void()> task;
        std::chrono::milliseconds delay;
        std::chrono::milliseconds due;  // on the window's clock, `now`
    };

    /// Tasks to run at once, from any thread.
    TaskQueue tasks;
    /// Tasks to run after a delay, in the order they were handed over; Advance and FireDelayed
    /// run them.
    std::vector<DelayedTask> delayed;
    /// The window's clock, which only Advance and FireDelayed move.
    std::chrono::milliseconds now{0};

    std::vector<std::string> list;
    int listResets = 0;
    int resetsToEmpty = 0;  // the list reset with no row
    std::optional<int> selectedRow;
    int topRow = 0;
    /// How many rows the list shows at once, from `topRow`.
    int visibleRows = 10;
    std::vector<int> rowsScrolledToTop;

    std::optional<std::string> folderInView;
    std::optional<std::string> watched;
    std::vector<bool> looks;  // ChosenFolderLookedAt's `refilled`, one a look

    std::optional<MessageFields> fields;
    int fieldsShown = 0;
    bool busy = false;
    std::optional<MatchCount> matchCount;
    std::vector<std::string> errors;  // each failure's whole text
    std::vector<Failure> failures;
    std::string title;

    // The list's views.
    std::optional<ListView> shownView;
    int messageRowsResets = 0;
    int conversationsResets = 0;
    int threadResets = 0;

    // The window's controls as the rules of viewer/interaction.h move between them.
    std::optional<Control> focused;
    std::string searchField;
    bool searchFieldSelected = false;
    /// Whether "more text" is shown, so that Tab stops at it.
    bool moreTextShown = false;
    /// How many times the list's menu opened, and whether the last opened at the list's corner.
    int menusShown = 0;
    bool menuAtListCorner = false;

    /// The rows selected, as a list that selects many does: a click selects its row alone, a
    /// Ctrl click adds or takes away its row, a Shift click the rows from the last plain or Ctrl
    /// click's row (the anchor) to its own; the focused row is `selectedRow`.
    std::vector<std::size_t> selectedRows;
    std::size_t anchorRow = 0;
    /// What the export's save dialog answers: nothing when the user cancels it.
    std::function<std::optional<ExportRequest>()> exportDialog;
    int exportDialogs = 0;
    std::vector<ExportProgress> exportProgress;
    std::vector<ExportSummary> exportSummaries;

    /// The session this window shows; it is told what the user does.
    ViewerSession* session = nullptr;

    // What a user does.
    void UserSelects(int row) {
        selectedRow = row;
        selectedRows = {static_cast<std::size_t>(row)};
        anchorRow = static_cast<std::size_t>(row);
        session->RowsSelected(selectedRows);
        session->ShowSelected();
    }
    /// A left click on `row` with `modifiers`, Shift and Ctrl as a list that selects many takes
    /// them.
    void UserClicks(int row, Modifiers modifiers) {
        focused = Control::FoundList;
        const auto clicked = static_cast<std::size_t>(row);
        if (!modifiers.shift && !modifiers.control) {
            UserSelects(row);
            return;
        }
        if (modifiers.shift) {
            if (!modifiers.control)
                selectedRows.clear();
            for (std::size_t r = std::min(anchorRow, clicked); r <= std::max(anchorRow, clicked);
                 ++r) {
                if (std::find(selectedRows.begin(), selectedRows.end(), r) == selectedRows.end())
                    selectedRows.push_back(r);
            }
        } else {
            const auto at = std::find(selectedRows.begin(), selectedRows.end(), clicked);
            if (at == selectedRows.end())
                selectedRows.push_back(clicked);
            else
                selectedRows.erase(at);
            anchorRow = clicked;
        }
        selectedRow = row;
        session->RowsSelected(selectedRows);
        session->ShowSelected();
    }
    /// Selects `rows` of the table of messages, as Shift and Ctrl clicks or Ctrl+A there do; the
    /// first is the focused row, whose message shows.
    void UserSelectsMessageRows(const std::vector<std::size_t>& rows) {
        session->Views().SelectMessageRow(rows.front());
        session->MessageRowsSelected(rows);
    }
    void UserChoosesConversation(std::size_t index) { session->Views().ChooseConversation(index); }
    void UserChooses(const std::optional<std::string>& folder) {
        folderInView = folder;
        session->ChooseFolder(folder);
    }

    /// Presses `button` on the list, on `row` or below the rows with nullopt; a right click then
    /// asks for the list's menu.
    void UserPresses(MouseButton button, std::optional<int> row) {
        focused = Control::FoundList;
        if (ListPressSelects(button, row.has_value()))
            UserSelects(*row);
        if (button == MouseButton::Right)
            AskForListMenu(false);
    }
    void UserTypesInSearchField(const std::string& text) {
        searchField = text;
        searchFieldSelected = false;
        session->SetSearchText(text);
    }
    /// Presses `key` with `modifiers` where the focus is, and does what the table of keys says.
    void UserPressesKey(Key key, Modifiers modifiers = {}) {
        const auto takesFocus = [this](Control control) {
            return control != Control::MoreText || moreTextShown;
        };
        switch (ActionOfKey(key, modifiers, focused)) {
            case KeyAction::None:
                break;
            case KeyAction::NextControl:
            case KeyAction::PreviousControl:
                focused = NextInTabOrder(
                    focused, ActionOfKey(key, modifiers, focused) == KeyAction::PreviousControl,
                    takesFocus);
                session->TabbedTo(*focused);
                break;
            case KeyAction::FocusSearchField:
                focused = Control::SearchField;
                searchFieldSelected = true;
                break;
            case KeyAction::EmptySearchField:
                UserTypesInSearchField("");
                focused = Control::FoundList;
                break;
            case KeyAction::FocusList:
                focused = Control::FoundList;
                break;
            case KeyAction::ShowListMenu:
                AskForListMenu(true);
                break;
            case KeyAction::SelectAllRows:
                selectedRows.clear();
                for (std::size_t row = 0; row < list.size(); ++row)
                    selectedRows.push_back(row);
                session->RowsSelected(selectedRows);
                break;
            case KeyAction::Export:
                AskForExport();
                break;
            case KeyAction::ShowFilesView:
            case KeyAction::ShowMessagesView:
            case KeyAction::ShowConversationsView:
                session->SetView(*ViewOfKeyAction(ActionOfKey(key, modifiers, focused)));
                break;
        }
    }
    /// "Export…": the save dialog, then the export with its progress and summary.
    void AskForExport() {
        if (!session->ExportOffered())
            return;
        ++exportDialogs;
        const std::optional<ExportRequest> request = exportDialog ? exportDialog() : std::nullopt;
        if (!request)
            return;
        session->Export(
            *request,
            {[this](const ExportProgress& progress) { exportProgress.push_back(progress); },
             [this](const ExportSummary& summary) { exportSummaries.push_back(summary); }});
    }
    void AskForListMenu(bool fromKeyboard) {
        if (!session->ListMenuOffered())
            return;
        ++menusShown;
        menuAtListCorner = fromKeyboard;
    }

    /// Lets `time` pass: runs the delayed tasks that fall due meanwhile, in the order they fall
    /// due (those due at once in the order they were handed over).
    void Advance(std::chrono::milliseconds time) {
        const std::chrono::milliseconds until = now + time;
        for (;;) {
            const auto next = std::min_element(
                delayed.begin(), delayed.end(),
                [](const DelayedTask& a, const DelayedTask& b) { return a.due < b.due; });
            if (next == delayed.end() || next->due > until)
                break;
            now = std::max(now, next->due);
            const std::function<void()> task = std::move(next->task);
            delayed.erase(next);
            task();
        }
        now = until;
    }
    /// Runs the delayed tasks waiting now, as if their delays had passed.
    void FireDelayed() {
        std::chrono::milliseconds last = now;
        for (const DelayedTask& task : delayed)
            last = std::max(last, task.due);
        Advance(last - now);
    }
    /// Runs what the searches hand over until no search runs.
    bool RunUntilIdle() {
        return tasks.RunUntil([this] { return !busy; });
    }

    bool RowInView(int row) const { return row >= topRow && row < topRow + visibleRows; }

    std::vector<std::string> SelectedPaths() const {
        if (!selectedRow)
            return {};
        return {list.at(static_cast<std::size_t>(*selectedRow))};
    }

    void RunOnWindowThread(std::function<void()> task, std::chrono::milliseconds delay) override {
        if (delay.count() == 0) {
            tasks.Push(std::move(task));
        } else {
            delayed.push_back({std::move(task), delay, now + delay});
        }
    }
    void ListReset() override {
        list.clear();
        ++listResets;
        if (session->Listed().size() == 0)
            ++resetsToEmpty;
        selectedRow.reset();
        selectedRows.clear();
        session->RowsSelected({});
        RowsAppended(session->Listed().size());
        // The list keeps its scroll as far as the rows reach, as the Qt window's does.
        topRow = std::min(topRow, std::max(0, static_cast<int>(list.size()) - visibleRows));
    }
    void RowsAppended(std::size_t count) override {
        const ListedFiles& listed = session->Listed();
        for (std::size_t row = listed.size() - count; row < listed.size(); ++row)
            list.push_back(listed[row]);
    }
    void SelectListRow(int row) override {
        // Scrolled into view as little as it takes, as the windows' lists do.
        if (row < topRow)
            topRow = row;
        if (row >= topRow + visibleRows)
            topRow = row - visibleRows + 1;
        UserSelects(row);
    }
    void ScrollListRowToTop(int row) override {
        topRow = row;
        rowsScrolledToTop.push_back(row);
    }
    std::optional<int> ListTopRow() const override {
        return list.empty() ? std::nullopt : std::optional(topRow);
    }
    std::optional<int> SelectedListRow() const override { return selectedRow; }
    void ChooseFolderInView(const std::string& folder) override {
        if (folderInView != folder)
            UserChooses(folder);
    }
    void WatchFolder(const std::optional<std::string>& folder) override { watched = folder; }
    void ChosenFolderLookedAt(bool refilled) override { looks.push_back(refilled); }
    void ShowMessageFields(const MessageFields& shown) override {
        fields = shown;
        ++fieldsShown;
    }
    void ShowTitle(const std::string& shown) override { title = shown; }
    void SetBusy(bool on) override { busy = on; }
    void ShowMatchCount(const std::optional<MatchCount>& count) override { matchCount = count; }
    void ReportError(const Failure& failure) override {
        failures.push_back(failure);
        errors.push_back(failure.Text());
    }
    void ShowView(ListView view) override { shownView = view; }
    void MessageRowsReset() override { ++messageRowsResets; }
    void ConversationsReset() override { ++conversationsResets; }
    void ThreadReset() override { ++threadResets; }
};

}  // namespace varnok::testing
