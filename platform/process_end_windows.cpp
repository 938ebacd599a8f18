#include <windows.h>

#include <cstdlib>

#include "platform/process_end.h"

namespace varnok {

// ExitProcess, which std::_Exit calls, still tells every library of the end while other threads
// may run; TerminateProcess stops them all first.
void EndProcessAtOnce(int status) {
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
    // TerminateProcess of the calling process does not return.
    std::abort();
}

}  // namespace varnok
