// SatTestTuner.dll: the test kit's simulated tuner for hosts without a card.
// A host makes one through CreateTestTuner, adds it to its own graph under
// the tuner's name and reads what its driver received through
// GetTestTunerLog. The filter, its pin and the pin's driver count their
// references as the tests' tuner does; the module frees a tuner once nothing
// holds it or any of its parts.
#include <windows.h>
#include <strmif.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "DiseqcDecoder.h"
#include "SatTestTuner.h"
#include "SimTuner.h"

namespace {

// Every tuner the module made and has not freed yet.
struct Tuners {
    std::mutex lock;
    std::vector<std::unique_ptr<sim::SimTunerFilter>> made;
};

Tuners& AllTuners() {
    static Tuners tuners;
    return tuners;
}

// A host's misuse, such as a call after the last Release, goes to its
// console and its debugger.
void ReportToHost(const std::string& what) {
    const std::string line = "SatTestTuner: " + what + "\n";
    fputs(line.c_str(), stderr);
    OutputDebugStringA(line.c_str());
}

// Nothing may hold a part of a dead filter whose parts are all at 0: it can
// go. Called with the lock held, by every export, so that a released tuner
// is gone before the next one is made or asked for.
void FreeUnused(Tuners& tuners) {
    auto& made = tuners.made;
    made.erase(std::remove_if(made.begin(), made.end(),
                              [](const std::unique_ptr<sim::SimTunerFilter>& tuner) {
                                  return tuner->Dead() && tuner->RefCount() == 0 &&
                                         tuner->OutstandingReferences() == 0;
                              }),
               made.end());
}

sim::SimTunerFilter* Find(Tuners& tuners, IBaseFilter* filter) {
    for (const auto& tuner : tuners.made) {
        if (static_cast<IBaseFilter*>(tuner.get()) == filter) return tuner.get();
    }
    return nullptr;
}

// One line per block the driver had, refused ones marked: the newest
// SATTESTTUNER_LOG_LIMIT of them.
std::string LogText(const sim::SimDriver& driver) {
    size_t blocks = 0;
    for (const sim::DriverCall& call : driver.Calls()) {
        if (call.kind == sim::DriverCall::Kind::Get) ++blocks;
    }
    size_t skip = blocks > SATTESTTUNER_LOG_LIMIT ? blocks - SATTESTTUNER_LOG_LIMIT : 0;
    std::string text;
    for (const sim::DriverCall& call : driver.Calls()) {
        if (call.kind != sim::DriverCall::Kind::Get) continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        text += sim::DescribeBlockBytes(call.block);
        if (FAILED(call.result)) {
            char refused[48];
            snprintf(refused, sizeof refused, " (%srefused: 0x%08lX)",
                     call.carriedOut ? "sent, then " : "", static_cast<unsigned long>(call.result));
            text += refused;
        }
        text += '\n';
    }
    return text;
}

// What the log exports share: the tuner the host names, found under the
// lock (E_POINTER for none, E_INVALIDARG for none of ours), and no
// exception out.
template <typename Work>
HRESULT WithTuner(IBaseFilter* filter, Work work) noexcept {
    if (!filter) return E_POINTER;
    try {
        Tuners& tuners = AllTuners();
        const std::lock_guard<std::mutex> guard(tuners.lock);
        FreeUnused(tuners);
        sim::SimTunerFilter* tuner = Find(tuners, filter);
        return tuner ? work(*tuner) : E_INVALIDARG;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace

extern "C" HRESULT WINAPI CreateTestTuner(IBaseFilter** filter) noexcept {
    if (!filter) return E_POINTER;
    *filter = nullptr;
    try {
        Tuners& tuners = AllTuners();
        const std::lock_guard<std::mutex> guard(tuners.lock);
        // A host runs for long: the test kit's call journal keeps no names,
        // the driver only the newest calls.
        sim::CallJournal::Instance().KeepNames(false);
        sim::SetMisuseHandler(&ReportToHost);
        FreeUnused(tuners);
        tuners.made.push_back(std::make_unique<sim::SimTunerFilter>());
        sim::SimTunerFilter* tuner = tuners.made.back().get();
        // A block costs the driver two calls at most: the support question
        // and the block itself.
        tuner->Driver().SetCallLimit(2 * SATTESTTUNER_LOG_LIMIT);
        tuner->AddRef();
        tuner->LetGo();  // from now on it lives while the host holds it
        *filter = tuner;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

extern "C" HRESULT WINAPI GetTestTunerLog(IBaseFilter* filter, char* buffer, ULONG size,
                                          ULONG* needed) noexcept {
    if (needed) *needed = 0;
    if (buffer && size > 0) buffer[0] = '\0';
    return WithTuner(filter, [&](sim::SimTunerFilter& tuner) -> HRESULT {
        const std::string text = LogText(tuner.Driver());
        const size_t total = text.size() + 1;
        if (needed) *needed = static_cast<ULONG>(total);
        if (!buffer || size < total) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        memcpy(buffer, text.c_str(), total);
        return S_OK;
    });
}

extern "C" HRESULT WINAPI ClearTestTunerLog(IBaseFilter* filter) noexcept {
    return WithTuner(filter, [](sim::SimTunerFilter& tuner) {
        tuner.Driver().ClearCalls();
        return S_OK;
    });
}

static_assert(static_cast<ULONG>(sim::SimDriver::BlockKind::Diseqc) == SATTESTTUNER_BLOCK_DISEQC,
              "the header's kinds are the driver's, in its order");

extern "C" HRESULT WINAPI RefuseTestTunerBlocks(IBaseFilter* filter, ULONG kind, ULONG count,
                                                HRESULT failure, ULONG when) noexcept {
    if (!filter) return E_POINTER;
    if (kind > SATTESTTUNER_BLOCK_DISEQC || when > SATTESTTUNER_REFUSE_AFTER_BUS ||
        SUCCEEDED(failure)) {
        return E_INVALIDARG;
    }
    return WithTuner(filter, [&](sim::SimTunerFilter& tuner) {
        tuner.Driver().RefuseNext(static_cast<sim::SimDriver::BlockKind>(kind), count, failure,
                                  when == SATTESTTUNER_REFUSE_AFTER_BUS);
        return S_OK;
    });
}
