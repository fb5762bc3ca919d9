#pragma once
// A few threads that help their owner through one job at a time: the job's pieces share nothing,
// and the owner runs pieces too until every one has run.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class WorkerPool {
  public:
    using Work = void (*)(int index, void* context);

    // `threads` beside the owner's own; 0 runs every job on the owner's thread.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Pieces that can run at the same time: the threads and the owner.
    int concurrency() const { return static_cast<int>(threads_.size()) + 1; }

    // Runs work(i, context) once for every i in [0, count) and returns when all have run. Called
    // by the owner only, one job at a time.
    void Run(int count, Work work, void* context);

    // The cores this process may run on: its CPU affinity where the system has one (so
    // `taskset -c 0,1` gives 2), else the machine's count; at least 1.
    static int UsableCores();

    // Threads to start beside the owner: one per usable core left, at most `most`.
    static int DefaultThreads(int most);

  private:
    struct Job {
        Work work = nullptr;
        void* context = nullptr;
        int count = 0;
        std::atomic<int> next{0};
        std::atomic<int> left{0};
    };
    static void Drain(Job& job);
    void Loop();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    Job* job_ = nullptr;                   // under mutex_
    std::atomic<uint64_t> generation_{0};  // a new job was posted
    std::atomic<int> inside_{0};           // threads working on the posted job
    bool stop_ = false;                    // under mutex_
};

}  // namespace engine
