// A second host for the shared-file suites: drives the plug-in from a
// process of its own, in the data folder the parent's environment names,
// and reports on its standard output, one line per event.
//   plugin_child store FIRST
//       stores "Site FIRST", "Site FIRST+1", ... until ended; after each
//       store "stored N" or "failed N HRESULT".
//   plugin_child register DLL...
//       registers through each DLL in turn until ended; after each
//       "registered N" or "failed N HRESULT" (N counts from 0).
//   plugin_child contend PREFIX THREADS NAMES EVENT
//       THREADS threads, each with an object of its own, wait for the named
//       event, then store NAMES names "PREFIX T-K"; exits 0 when every store
//       succeeded.
//   plugin_child trace CALLS READY START
//       two objects; once both are made it releases the named semaphore
//       READY once and waits for the named event START; then each object,
//       from a thread of its own, sends CALLS raw messages "E0 31 6E Dh ll"
//       (h ll: the call's number) and is released. Exits 0 when every call
//       succeeded.
// Each mode but trace first says "ready" once its objects are made.
#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HostContract.h"
#include "PluginLibrary.h"
#include "SatTunerPlugin.h"
#include "SimTuner.h"

using Microsoft::WRL::ComPtr;

namespace {

// Straight to the pipe: whatever was said before the process is ended has
// been said.
void Say(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

std::string Hex(HRESULT hr) {
    char text[16];
    snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(hr));
    return text;
}

// One plug-in object attached to a simulated tuner of its own.
class Host {
public:
    explicit Host(const sim::PluginLibrary& library) {
        graph_.AddFilter(&tuner_, contract::kTunerFilterName);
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
    IBDAPlugin* Plugin() { return plugin_.Get(); }

    bool Send(int call) {
        const BYTE message[] = {0xE0, 0x31, 0x6E, static_cast<BYTE>(0xD0 | ((call >> 8) & 0xF)),
                                static_cast<BYTE>(call & 0xFF)};
        const HRESULT hr = diseqc_->SendDiseqcMessage(message, sizeof message, 0, 0);
        tuner_.Driver().ClearCalls();
        return hr == S_OK;
    }

    HRESULT Store(const std::string& name) {
        const HRESULT hr = diseqc_->StorePosition(name.c_str());
        tuner_.Driver().ClearCalls();
        return hr;
    }

private:
    sim::SimTunerFilter tuner_;  // outlives the graph, which holds it
    sim::FakeGraph graph_;
    ComPtr<IBDAPlugin> plugin_;
    ComPtr<IDiseqcControl> diseqc_;
};

int StoreForever(const sim::PluginLibrary& library, long first) {
    Host host(library);
    if (!host.Ready()) return 2;
    Say("ready");
    for (long n = first;; ++n) {
        const HRESULT hr = host.Store("Site " + std::to_string(n));
        Say(SUCCEEDED(hr) ? "stored " + std::to_string(n)
                          : "failed " + std::to_string(n) + " " + Hex(hr));
        sim::CallJournal::Instance().Reset();
    }
}

int RegisterForever(const std::vector<std::string>& paths) {
    std::vector<std::unique_ptr<sim::PluginLibrary>> libraries;
    std::vector<std::unique_ptr<Host>> hosts;
    for (const std::string& path : paths) {
        libraries.push_back(std::make_unique<sim::PluginLibrary>(path));
        if (!libraries.back()->Loaded()) return 2;
        hosts.push_back(std::make_unique<Host>(*libraries.back()));
        if (!hosts.back()->Ready()) return 2;
    }
    Say("ready");
    for (size_t n = 0;; ++n) {
        const HRESULT hr = hosts[n % hosts.size()]->Plugin()->RegisterPlugin();
        Say(SUCCEEDED(hr) ? "registered " + std::to_string(n)
                          : "failed " + std::to_string(n) + " " + Hex(hr));
        sim::CallJournal::Instance().Reset();
    }
}

int Contend(const sim::PluginLibrary& library, const std::string& prefix, int threads, int names,
            const char* eventName) {
    HANDLE start = OpenEventA(SYNCHRONIZE, FALSE, eventName);
    if (!start) return 2;
    std::vector<std::unique_ptr<Host>> hosts;
    for (int t = 0; t < threads; ++t) {
        hosts.push_back(std::make_unique<Host>(library));
        if (!hosts.back()->Ready()) return 2;
    }
    std::vector<HRESULT> failures(static_cast<size_t>(threads), S_OK);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            WaitForSingleObject(start, INFINITE);
            for (int k = 0; k < names; ++k) {
                const std::string name = prefix + " " + std::to_string(t) + "-" + std::to_string(k);
                const HRESULT hr = hosts[static_cast<size_t>(t)]->Store(name);
                if (FAILED(hr)) failures[static_cast<size_t>(t)] = hr;
            }
        });
    }
    Say("ready");
    for (std::thread& worker : workers) worker.join();
    CloseHandle(start);
    int status = 0;
    for (HRESULT hr : failures) {
        if (FAILED(hr)) {
            Say("failed " + Hex(hr));
            status = 1;
        }
    }
    return status;
}

int Trace(const sim::PluginLibrary& library, int calls, const char* readyName,
          const char* startName) {
    constexpr int kObjects = 2;
    HANDLE ready = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, readyName);
    HANDLE start = OpenEventA(SYNCHRONIZE, FALSE, startName);
    if (!ready || !start) return 2;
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

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "register" && argc > 2) {
        return RegisterForever(std::vector<std::string>(argv + 2, argv + argc));
    }
    sim::PluginLibrary library(sim::ProgramFolder() + "SatTunerPlugin.dll");
    if (!library.Loaded()) return 2;
    if (mode == "store" && argc == 3)
        return StoreForever(library, std::strtol(argv[2], nullptr, 10));
    if (mode == "contend" && argc == 6) {
        return Contend(library, argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
    }
    if (mode == "trace" && argc == 5) return Trace(library, std::atoi(argv[2]), argv[3], argv[4]);
    fprintf(stderr,
            "usage: plugin_child store FIRST | register DLL... | contend PREFIX THREADS "
            "NAMES EVENT | trace CALLS READY START\n");
    return 2;
}
