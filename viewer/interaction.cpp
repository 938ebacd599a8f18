#include "viewer/interaction.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace varnok {

Control NextInTabOrder(std::optional<Control> from, bool backwards,
                       const std::function<bool(Control)>& takesFocus) {
    const std::ptrdiff_t count = std::ssize(kTabOrder);
    const auto found =
        from ? std::find(kTabOrder.begin(), kTabOrder.end(), *from) : kTabOrder.end();
    // Outside the order, the search starts as if from just before the first (or after the last).
    std::ptrdiff_t at = found != kTabOrder.end() ? found - kTabOrder.begin()
                        : backwards              ? 0
                                                 : count - 1;
    const std::ptrdiff_t step = backwards ? count - 1 : 1;
    for (std::ptrdiff_t tried = 0; tried < count; ++tried) {
        at = (at + step) % count;
        if (takesFocus(kTabOrder[static_cast<std::size_t>(at)]))
            return kTabOrder[static_cast<std::size_t>(at)];
    }
    // Nothing else takes the focus: it stays.
    return from.value_or(kTabOrder.front());
}

KeyAction ActionOfKey(Key key, Modifiers modifiers, std::optional<Control> focused) {
    for (const KeyBinding& binding : kKeyBindings) {
        if (binding.key == key && binding.modifiers == modifiers &&
            (!binding.in || binding.in == focused)) {
            return binding.action;
        }
    }
    return KeyAction::None;
}

std::optional<ListView> ViewOfKeyAction(KeyAction action) {
    switch (action) {
        case KeyAction::ShowFilesView:
            return ListView::Files;
        case KeyAction::ShowMessagesView:
            return ListView::Messages;
        case KeyAction::ShowConversationsView:
            return ListView::Conversations;
        default:
            return std::nullopt;
    }
}

bool ListPressSelects(MouseButton button, bool onRow) {
    return button == MouseButton::Left && onRow;
}

std::string WindowTitle(const std::optional<std::string>& chosenFolder) {
    return chosenFolder ? *chosenFolder + " \u2014 " + kProgramTitle : kProgramTitle;
}

}  // namespace varnok
