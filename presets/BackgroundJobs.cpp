/*
 * Gives each job its own thread and joins that thread either when a later call finds it finished
 * or at cancellation. The mutex guards the worker list, while atomic flags carry cancellation to
 * the jobs and completion back.
 */
#include "BackgroundJobs.h"

namespace pallastra
{
BackgroundJobs::~BackgroundJobs() { cancelAndWait(); }

bool BackgroundJobs::start (Job job)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Tested under the mutex that cancelAndWait holds while raising the flag, so no worker can
    // join the list after it was emptied.
    if (cancelled.load())
        return false;

    joinFinished();

    auto worker = std::make_unique<Worker>();
    auto* w = worker.get();
    w->thread = std::thread ([this, w, job = std::move (job)] {
        job (cancelled);
        w->finished.store (true);
    });
    workers.push_back (std::move (worker));
    return true;
}

void BackgroundJobs::cancelAndWait()
{
    std::list<std::unique_ptr<Worker>> running;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        cancelled.store (true);
        running.swap (workers);
    }
    // Joins without the mutex, so a job that calls start or numRunning meanwhile cannot deadlock.
    for (auto& worker : running)
        if (worker->thread.joinable())
            worker->thread.join();
}

int BackgroundJobs::numRunning()
{
    const std::lock_guard<std::mutex> lock (mutex);
    joinFinished();
    return static_cast<int> (workers.size());
}

void BackgroundJobs::joinFinished()
{
    for (auto it = workers.begin(); it != workers.end();)
    {
        if ((*it)->finished.load())
        {
            (*it)->thread.join();
            it = workers.erase (it);
        }
        else
        {
            ++it;
        }
    }
}
}  // namespace pallastra
