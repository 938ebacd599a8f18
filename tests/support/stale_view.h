#pragma once
// What a view holds before a read, for tests that look at what the read changed.

#include "format/message_view.h"

namespace varnok::testing {

/// A view whose every field holds something no read writes, so that a field a read should leave
/// alone shows, and which fields a read writes.
inline MessageView StaleView() {
    return MessageView{
        " old folder",      " old",     " old sender", " old recipient", " old time",
        "old status",       "old text", "old trace",   {7, 8, 9},        " old folder in UTF-8",
        "old text in UTF-8"};
}

}  // namespace varnok::testing
