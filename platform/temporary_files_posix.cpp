// The removal of the temporary files on an interrupt, on Linux and other POSIX systems: the
// signals are taken by a thread of their own.

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "platform/temporary_files.h"

namespace varnok {

void RemoveTemporaryFilesOnInterrupt() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaddset(&signals, signal);
    }
    // Blocked here, and so in every thread started after: only the thread below takes them, at a
    // point where it may lock and remove files, which a signal handler may not.
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
        int signal = 0;
        while (::sigwait(&signals, &signal) != 0) {
        }
        TemporaryFiles::Instance().RemoveAllAndStop();
        // End as the signal ends a process, so that a shell or a script sees what ended it.
        std::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        std::raise(signal);
        ::_exit(128 + signal);
    }).detach();
}

}  // namespace varnok
