// A second host for the trace suite: two plug-in objects, each on a
// simulated tuner of its own, in the data folder the parent's environment
// names. Once both are made it releases the named semaphore READY once, then
// waits for the named event START; then each object, from a thread of its
// own, sends CALLS raw messages "E0 31 6E Dh ll" (h ll: the call's number)
// and is released. Exits 0 when every call succeeded.
//   trace_child CALLS READY START
#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "HostContract.h"
#include "PluginLibrary.h"
#include "SatTunerPlugin.h"
#include "SimTuner.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr int kObjects = 2;

// One plug-in object attached to a simulated tuner of its own.
class Host {
public:
    explicit Host(const sim::PluginLibrary& library) {
        graph_.AddFilter(&tuner_, contract::kTunerFilterName);
        tuner_.Driver().SetCallLimit(16);
        if (library.Create()(&contract::kCLSID_SatTunerPlugin, plugin_.GetAddressOf()) != S_OK)
            return;
        plugin_->SetFilterGraph(&graph_, 0);
        plugin_->QueryInterface(contract::kIID_IDiseqcControl,
                                reinterpret_cast<void**>(diseqc_.GetAddressOf()));
    }
    ~Host() {
        diseqc_.Reset();
        plugin_.Reset();
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool Ready() const { return diseqc_ != nullptr; }

    bool Send(int call) {
        const BYTE message[] = {0xE0, 0x31, 0x6E, static_cast<BYTE>(0xD0 | ((call >> 8) & 0xF)),
                                static_cast<BYTE>(call & 0xFF)};
        return diseqc_->SendDiseqcMessage(message, sizeof message, 0, 0) == S_OK;
    }

private:
    sim::SimTunerFilter tuner_;  // outlives the graph, which holds it
    sim::FakeGraph graph_;
    ComPtr<IBDAPlugin> plugin_;
    ComPtr<IDiseqcControl> diseqc_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int calls = std::atoi(argv[1]);
    HANDLE ready = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, argv[2]);
    HANDLE start = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    if (!ready || !start) return 2;
    sim::PluginLibrary library(sim::ProgramFolder() + "SatTunerPlugin.dll");
    if (!library.Loaded()) return 2;
    sim::CallJournal::Instance().KeepNames(false);
    std::vector<std::unique_ptr<Host>> hosts;
    for (int i = 0; i < kObjects; ++i) {
        hosts.push_back(std::make_unique<Host>(library));
        if (!hosts.back()->Ready()) return 2;
    }
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < kObjects; ++i) {
        workers.emplace_back([&, i] {
            WaitForSingleObject(start, INFINITE);
            for (int call = 0; call < calls; ++call) {
                if (!hosts[static_cast<size_t>(i)]->Send(call)) failed = true;
            }
            hosts[static_cast<size_t>(i)].reset();
        });
    }
    ReleaseSemaphore(ready, 1, nullptr);
    for (std::thread& worker : workers) worker.join();
    CloseHandle(start);
    CloseHandle(ready);
    return failed ? 1 : 0;
}
