/*
 * Turns on TCP_QUICKACK for one socket as a best effort: the result of setsockopt is not reported.
 */
#include "toolkit/platform/tcpquickack.h"

#if defined(Q_OS_LINUX)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

void requestQuickAck(qintptr socketDescriptor)
{
#if defined(Q_OS_LINUX) && defined(TCP_QUICKACK)
    // Qt gives -1 for a socket that has no descriptor.
    if (socketDescriptor < 0)
        return;
    const int on = 1;
    ::setsockopt(int(socketDescriptor), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
    Q_UNUSED(socketDescriptor);
#endif
}
