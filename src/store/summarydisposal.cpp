#include "store/summarydisposal.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Below this many summaries the frees take less than a turn of the event loop.
constexpr qsizetype disposalThreadThreshold = 20000;

// One thread, started on first use and joined when the program ends, frees the sets in
// the order they came.
class SummaryDisposer
{
public:
    ~SummaryDisposer()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (worker.joinable())
            worker.join();
    }

    void add(OverviewList summaries)
    {
        {
            const std::lock_guard lock(mutex);
            pending.push_back(std::move(summaries));
            if (!worker.joinable())
                worker = std::thread([this] { run(); });
        }
        wake.notify_all();
    }

private:
    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !pending.empty(); });
            if (pending.empty())
                return;
            OverviewList summaries = std::move(pending.front());
            pending.pop_front();
            lock.unlock();
            qDeleteAll(summaries);
            summaries.clear();
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<OverviewList> pending;
    std::thread worker;
    bool stopping = false;
};

SummaryDisposer &disposer()
{
    static SummaryDisposer instance;
    return instance;
}

} // namespace

void disposeSummaries(OverviewList summaries)
{
    if (summaries.size() < disposalThreadThreshold) {
        qDeleteAll(summaries);
        return;
    }
    disposer().add(std::move(summaries));
}
