/*
 * Runs queued jobs on a few threads that are started by the first Submit. One mutex guards the
 * queue and the stop flag; workers take the oldest job and run it outside the lock. Destruction
 * drops waiting jobs and joins the workers.
 */
#include "engine/audio/synthesis_pool.h"

#include <algorithm>

#include "engine/platform/worker_pool.h"

namespace engine {

SynthesisPool& SynthesisPool::Get() {
    static SynthesisPool pool;
    return pool;
}

void SynthesisPool::Submit(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(job));
        if (threads_.empty()) {
            // Gives 1 to 4 workers: 8 usable cores clamp to 5 and leave 4, a single core clamps to
            // 2 and leaves 1.
            const int n = std::clamp(WorkerPool::UsableCores(), 2, 5) - 1;
            for (int i = 0; i < n; ++i) threads_.emplace_back([this] { Work(); });
        }
    }
    wake_.notify_one();
}

SynthesisPool::~SynthesisPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void SynthesisPool::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;  // the process ends: what is not made yet is not needed
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job();
    }
}

}  // namespace engine
