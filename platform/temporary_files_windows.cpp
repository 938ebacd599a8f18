// The removal of the temporary files on an interrupt on Windows: Ctrl-C and the console closing.

#include <windows.h>

#include "platform/temporary_files.h"

namespace varnok {

void RemoveTemporaryFilesOnInterrupt() {
    // The system calls this on a thread of its own; returning FALSE lets the next handler, the
    // default one, end the process.
    ::SetConsoleCtrlHandler(
        [](DWORD) -> BOOL {
            TemporaryFiles::Instance().RemoveAllAndStop();
            return FALSE;
        },
        TRUE);
}

}  // namespace varnok
