/*
 * Lines threads up on a shared future and lets one promise release them, so their work overlaps as
 * far as the scheduler allows.
 */
#include "ThreadsAtOnce.h"

#include <future>
#include <thread>
#include <vector>

namespace support {

void RunOnThreadsAtOnce(int count, const std::function<void(int)>& work) {
    std::promise<void> go;
    const std::shared_future<void> started = go.get_future().share();
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(count));
    for (int t = 0; t < count; ++t) {
        // Each thread copies the future; work stays a reference, valid because join comes before
        // return.
        threads.emplace_back([&work, started, t] {
            started.wait();
            work(t);
        });
    }
    go.set_value();
    for (std::thread& thread : threads) thread.join();
}

}  // namespace support
