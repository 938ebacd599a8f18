#pragma once
// What the keyboard and the mouse do in the viewer's window, whatever its toolkit: the order Tab
// goes through the controls, the one table of keys and what each does, and what a press of a
// mouse button on the list of found files does. Each window maps its own events to these and
// carries out the action they name, so that the windows cannot come to differ.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "viewer/list_view.h"

namespace varnok {

/// The window's controls that take the keyboard's focus (the Qt window's names after each).
enum class Control : std::uint8_t {
    FolderTree,      // tv1
    FolderField,     // edt1
    KindField,       // edt2
    SenderField,     // edt3
    RecipientField,  // edt4
    MessageText,     // mmo1
    MoreText,        // btnMoreText, shown while more of the message text follows
    DateField,       // edt5
    SearchField,     // edtSearch
    OrderBox,        // cboOrder
    FoundList,       // lst2
};

/// The order Tab takes the focus through the controls, Shift+Tab the other way; from the last it
/// goes round to the first. The search field and the order box come just before the list they
/// narrow and order.
inline constexpr std::array<Control, 11> kTabOrder{
    Control::FolderTree,     Control::FolderField, Control::KindField, Control::SenderField,
    Control::RecipientField, Control::MessageText, Control::MoreText,  Control::DateField,
    Control::SearchField,    Control::OrderBox,    Control::FoundList,
};

/// The control Tab moves the focus to from `from` (Shift+Tab with `backwards`): the next in
/// kTabOrder that `takesFocus` (one hidden or disabled does not), going round at the ends. With
/// `from` not in the order, or none, the first (or with `backwards` the last) that takes it.
Control NextInTabOrder(std::optional<Control> from, bool backwards,
                       const std::function<bool(Control)>& takesFocus);

/// The keys the window gives a meaning of its own; every other key is the control's.
enum class Key : std::uint8_t { Tab, Enter, Down, Escape, F, F10, Menu, Digit1, Digit2, Digit3 };

struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;

    bool operator==(const Modifiers&) const = default;
};

/// What a key of the table does.
enum class KeyAction : std::uint8_t {
    /// The key is left to the control that has the focus.
    None,
    /// The focus goes to NextInTabOrder, and the window tells the session where
    /// (ViewerSession::TabbedTo).
    NextControl,
    PreviousControl,
    /// The focus goes to the search field, its text selected whole, so that typing replaces it.
    FocusSearchField,
    /// The search field is emptied, and the focus goes back to the list, which lists every file.
    EmptySearchField,
    /// The focus goes to the list, which the search field's text narrows.
    FocusList,
    /// The list's menu opens at the list's top left corner, when the session offers it
    /// (ViewerSession::ListMenuOffered).
    ShowListMenu,
    /// The list shows that view (ViewOfKeyAction), as the window's switch and its View menu make
    /// it: the window calls ViewerSession::SetView.
    ShowFilesView,
    ShowMessagesView,
    ShowConversationsView,
};

/// The view a key's action shows, if it shows one.
std::optional<ListView> ViewOfKeyAction(KeyAction action);

/// One line of the table of keys: `key` with exactly `modifiers`, pressed while `in` has the
/// focus (nullopt: any control), does `action`.
struct KeyBinding {
    Key key;
    Modifiers modifiers;
    std::optional<Control> in;
    KeyAction action;
};

/// The one table of the window's keys.
inline constexpr std::array<KeyBinding, 11> kKeyBindings{{
    {Key::Tab, {}, std::nullopt, KeyAction::NextControl},
    {Key::Tab, {.shift = true}, std::nullopt, KeyAction::PreviousControl},
    {Key::F, {.control = true}, std::nullopt, KeyAction::FocusSearchField},
    {Key::Escape, {}, Control::SearchField, KeyAction::EmptySearchField},
    {Key::Enter, {}, Control::SearchField, KeyAction::FocusList},
    {Key::Down, {}, Control::SearchField, KeyAction::FocusList},
    {Key::Menu, {}, Control::FoundList, KeyAction::ShowListMenu},
    {Key::F10, {.shift = true}, Control::FoundList, KeyAction::ShowListMenu},
    {Key::Digit1, {.control = true}, std::nullopt, KeyAction::ShowFilesView},
    {Key::Digit2, {.control = true}, std::nullopt, KeyAction::ShowMessagesView},
    {Key::Digit3, {.control = true}, std::nullopt, KeyAction::ShowConversationsView},
}};

/// What `key` with `modifiers` does while `focused` has the focus (nullopt: a control outside
/// kTabOrder, or none), by kKeyBindings.
KeyAction ActionOfKey(Key key, Modifiers modifiers, std::optional<Control> focused);

enum class MouseButton : std::uint8_t { Left, Right };

/// Whether a press of `button` on the list, on a row or below the last one, goes on to the list
/// to select (true), or is kept from it so that the selection stays (false): the list's menu acts
/// on the selected file, so a right click must leave the selection where it is, and a click below
/// the rows changes nothing.
bool ListPressSelects(MouseButton button, bool onRow);

/// The program's name, which the window's title always ends in.
inline constexpr char kProgramTitle[] = "Varnok...     by Tolm & Orvo";

/// The window's title: the chosen folder, if there is one, before the program's name.
std::string WindowTitle(const std::optional<std::string>& chosenFolder);

}  // namespace varnok
