#include "engine/platform/worker_pool.h"

#include <algorithm>
#include <chrono>

#if defined(__linux__)
#include <sched.h>
#endif

namespace engine {

namespace {
// A thread looks out for the next job this long before it sleeps: the jobs of one physics step
// come tens of microseconds apart, and waking a sleeping thread takes about as long as a job.
// Longer costs a core's time for nothing between steps.
constexpr auto kWatchBeforeSleep = std::chrono::microseconds(100);

// One turn of a wait that expects the awaited change within microseconds: the core is told it is
// spinning (no system call), and every few dozen turns the thread offers its core to the others
// (several programs or pools may share few cores).
void Relax(int& turn) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
    if (++turn % 64 == 0) std::this_thread::yield();
}
}  // namespace

WorkerPool::WorkerPool(int threads) {
    threads = std::max(0, threads);
    threads_.reserve(static_cast<size_t>(threads));
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Loop(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    generation_.fetch_add(1, std::memory_order_release);
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

int WorkerPool::UsableCores() {
#if defined(__linux__)
    // The cores this process may run on (taskset, a container's share), not the machine's.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int cores = CPU_COUNT(&set);
        if (cores > 0) return cores;
    }
#endif
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

int WorkerPool::DefaultThreads(int most) {
    return std::clamp(UsableCores() - 1, 0, std::max(0, most));
}

void WorkerPool::Drain(Job& job) {
    for (int i = job.next.fetch_add(1, std::memory_order_relaxed); i < job.count;
         i = job.next.fetch_add(1, std::memory_order_relaxed)) {
        job.work(i, job.context);
        job.left.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void WorkerPool::Run(int count, Work work, void* context) {
    if (count <= 0) return;
    if (threads_.empty() || count == 1) {
        for (int i = 0; i < count; ++i) work(i, context);
        return;
    }
    Job job;
    job.work = work;
    job.context = context;
    job.count = count;
    job.left.store(count, std::memory_order_relaxed);
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
    }
    generation_.fetch_add(1, std::memory_order_release);
    wake_.notify_all();
    Drain(job);
    for (int turn = 0; job.left.load(std::memory_order_acquire) > 0;) Relax(turn);
    // No thread takes the job from here on; the ones still inside it are about to leave.
    {
        std::lock_guard lock(mutex_);
        job_ = nullptr;
    }
    for (int turn = 0; inside_.load(std::memory_order_acquire) > 0;) Relax(turn);
}

void WorkerPool::Loop() {
    uint64_t seen = 0;
    for (;;) {
        uint64_t now = generation_.load(std::memory_order_acquire);
        if (now == seen) {
            const auto until = std::chrono::steady_clock::now() + kWatchBeforeSleep;
            for (int turn = 0; now == seen; now = generation_.load(std::memory_order_acquire)) {
                Relax(turn);
                if (turn % 16 == 0 && std::chrono::steady_clock::now() >= until) break;
            }
        }
        Job* job = nullptr;
        {
            std::unique_lock lock(mutex_);
            if (now == seen)
                wake_.wait(lock, [&] {
                    return stop_ || generation_.load(std::memory_order_acquire) != seen;
                });
            if (stop_) return;
            seen = generation_.load(std::memory_order_acquire);
            job = job_;
            if (job) inside_.fetch_add(1, std::memory_order_acq_rel);
        }
        if (!job) continue;
        Drain(*job);
        inside_.fetch_sub(1, std::memory_order_acq_rel);
    }
}

}  // namespace engine
