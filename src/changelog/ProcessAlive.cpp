/*
 * Asks the operating system whether a process id is in use, without disturbing the process.
 */
#include "ProcessAlive.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace sabt {

bool processAlive(std::int64_t pid)
{
    // To kill(), zero and negative ids mean process groups, not one process.
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    // A process handle is signalled once the process ends, so a timeout with no wait means it
    // still runs.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
#else
    // Signal 0 delivers nothing and only checks that the process exists.
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

} // namespace sabt
