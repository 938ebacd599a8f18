#pragma once
// The views of the list the window shows beside the folders: the found files, their messages as
// a table, or the messages as conversations.

#include <cstdint>

namespace varnok {

/// How the list shows what the folder search found and the search field narrowed.
enum class ListView : std::uint8_t {
    Files,          // the found files' paths, as the window has always shown them (the default)
    Messages,       // a table of their messages (viewer/message_views.h)
    Conversations,  // their messages, one conversation for each other party
};

}  // namespace varnok
