#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace pallastra
{
// Jobs that run on threads of their own but belong to their owner: the owner's destruction
// cancels them all and waits for them to end, so no job outlives what it works on. Each job
// sees the shared cancel flag and should check it often.
class BackgroundJobs
{
public:
    using Job = std::function<void (const std::atomic<bool>& cancelled)>;

    BackgroundJobs() = default;
    ~BackgroundJobs();

    BackgroundJobs (const BackgroundJobs&) = delete;
    BackgroundJobs& operator= (const BackgroundJobs&) = delete;

    // Starts the job on a new thread; false once the jobs are cancelled.
    bool start (Job job);

    // Raises the cancel flag and waits for every running job to end. No job starts afterwards.
    void cancelAndWait();

    int numRunning();

private:
    struct Worker
    {
        std::thread thread;
        std::atomic<bool> finished { false };
    };

    void joinFinished();  // with the mutex held

    std::mutex mutex;
    std::list<std::unique_ptr<Worker>> workers;
    std::atomic<bool> cancelled { false };
};

// Lets calls posted from other threads reach an object only while it lives: the owner ends
// the lifeline first thing in its destructor, and a posted call then does nothing.
template <typename Owner>
class Lifeline
{
public:
    explicit Lifeline (Owner& o) noexcept : owner (&o) {}

    template <typename Function>
    bool callIfAlive (Function&& f)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (owner == nullptr)
            return false;
        f (*owner);
        return true;
    }

    void end()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        owner = nullptr;
    }

private:
    std::mutex mutex;
    Owner* owner;
};
}  // namespace pallastra
