/*
 * std::_Exit skips atexit handlers as well as static destructors.
 */
#include <cstdlib>

#include "platform/process_end.h"

namespace varnok {

void EndProcessAtOnce(int status) {
    std::_Exit(status);
}

}  // namespace varnok
