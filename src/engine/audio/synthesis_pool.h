#pragma once
// Private to the audio layer. A few worker threads that synthesise clips while the game goes on
// (loading, its first frames, play). The pool is made on first use, lives as long as the
// process; when the process ends it finishes the clips it is making and drops the rest.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class SynthesisPool {
  public:
    static SynthesisPool& Get();
    void Submit(std::function<void()> job);
    ~SynthesisPool();

  private:
    SynthesisPool() = default;
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
};

}  // namespace engine
