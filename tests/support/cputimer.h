#pragma once

#include <QtGlobal>
#include <time.h>

// Processor time of the calling thread. Bounds that catch a quadratic cost are put on it
// rather than on the clock: on a loaded machine the wall time grows with every other job,
// while the work a thread does stays what it is.
class ThreadCpuTimer
{
public:
    void start() { m_start = now(); }
    qint64 elapsed() const { return nsecsElapsed() / 1000000; }
    qint64 nsecsElapsed() const { return now() - m_start; }

private:
    static qint64 now()
    {
        timespec spec {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
        return qint64(spec.tv_sec) * 1000000000 + spec.tv_nsec;
    }

    qint64 m_start = now();
};
