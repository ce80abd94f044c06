/*
 * Runs the jobs with at most threads of them rendering at once (at least one). The calling thread
 * builds each job, starts a thread for it, then waits for finished indices, joins that thread and
 * concludes the job, so reports and teardown stay on the caller. While it waits, it reports
 * progress every 200 ms.
 */
#include "Batch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace Batch
{
namespace
{
    // One slot per job, indexed like jobs; fraction is written by the job's thread and read by the
    // polling loop, hence atomic.
    struct Slot
    {
        std::unique_ptr<RenderJob> job;
        std::thread thread;
        std::atomic<double> fraction { 0.0 };
    };
} // namespace

int run (const RenderOptions& options, const std::vector<JobFiles>& jobs, int threads, const Report& report, const Progress& progress)
{
    std::vector<Slot> slots (jobs.size());
    std::mutex mutex;
    std::condition_variable finishedSignal;
    std::deque<size_t> finished;

    size_t next = 0, running = 0, done = 0;
    int status = 0;

    // Runs only on the calling thread, after the job's thread has been joined or when no thread
    // was started. status keeps the highest code: exit codes 0, 2 and 1 give 2.
    auto conclude = [&] (size_t index) {
        const auto& outcome = slots[index].job->outcome();
        status = std::max (status, outcome.exitCode);
        report (jobs[index], outcome);
        slots[index].job.reset(); // the processor goes on the thread that built it
        slots[index].fraction = 1.0;
        ++done;
    };

    while (done < jobs.size())
    {
        while (running < static_cast<size_t> (std::max (1, threads)) && next < jobs.size())
        {
            const auto index = next++;
            auto& slot = slots[index];
            slot.job = std::make_unique<RenderJob> (options, jobs[index]);
            // A job that cannot be set up is concluded at once, with no thread, and does not count
            // as running.
            if (! slot.job->isReady())
            {
                conclude (index);
                continue;
            }
            ++running;
            slot.thread = std::thread ([&, index] {
                slots[index].job->run ([&slots, index] (double fraction) { slots[index].fraction = fraction; });
                const std::lock_guard<std::mutex> lock (mutex);
                finished.push_back (index);
                finishedSignal.notify_one();
            });
        }
        // Reached when the last jobs all failed setup, leaving nothing to wait for.
        if (done == jobs.size())
            break;

        size_t index = 0;
        {
            std::unique_lock<std::mutex> lock (mutex);
            // On a timeout, concluded jobs count 1.0 and unstarted ones 0.0: three jobs at 1.0,
            // 0.5 and 0.0 report 0.5.
            if (! finishedSignal.wait_for (lock, std::chrono::milliseconds (200), [&] { return ! finished.empty(); }))
            {
                lock.unlock();
                if (progress)
                {
                    double sum = 0.0;
                    for (const auto& slot : slots)
                        sum += slot.fraction.load();
                    progress (sum / static_cast<double> (jobs.size()));
                }
                continue;
            }
            index = finished.front();
            finished.pop_front();
        }
        // Joining before concluding ensures the thread has let go of the job before it is reset.
        slots[index].thread.join();
        --running;
        conclude (index);
    }
    return status;
}
} // namespace Batch
