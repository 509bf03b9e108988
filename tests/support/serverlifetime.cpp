#include "serverlifetime.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

void stopWithThisProcess(QProcess &process)
{
    const pid_t test = ::getpid();
    process.setChildProcessModifier([test] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The test may have ended between the fork and the line above.
        if (::getppid() != test)
            ::_exit(127);
    });
}
