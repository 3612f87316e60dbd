// The test tuner DLL as a host uses it: made through its export, added to
// the platform's graph under the tuner's name, reached by the plug-in, and
// read back through its log. It answers as the tests' simulated tuner does
// and counts its references the same way.
#include <gtest/gtest.h>

#include <windows.h>
#include <strmif.h>
#include <uuids.h>
#include <vfwmsgs.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BlockImage.h"
#include "HostContract.h"
#include "PluginHost.h"
#include "PluginLibrary.h"
#include "SatTestTuner.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using Microsoft::WRL::ComPtr;

// SatTestTuner.dll beside the test program, loaded once and kept.
struct TestTunerLibrary {
    // A failed load leaves module null, and Export then answers null for each name; the fixture's
    // SetUp turns either into a test failure. The library is not freed, so the pointers stay good
    // for the whole run.
    TestTunerLibrary() : module(LoadLibraryA((sim::ProgramFolder() + "SatTestTuner.dll").c_str())) {
        // By their plain names, as the header says a host finds them.
        create = Export<CreateTestTunerFn>("CreateTestTuner");
        log = Export<GetTestTunerLogFn>("GetTestTunerLog");
        clear = Export<ClearTestTunerLogFn>("ClearTestTunerLog");
        refuse = Export<RefuseTestTunerBlocksFn>("RefuseTestTunerBlocks");
    }
    template <typename Function>
    Function Export(const char* name) const {
        // GetProcAddress returns a generic function pointer; the step through void* avoids a
        // direct cast between unrelated function types.
        return module ? reinterpret_cast<Function>(
                            reinterpret_cast<void*>(GetProcAddress(module, name)))
                      : nullptr;
    }
    static const TestTunerLibrary& Instance() {
        // Built at the first call and shared from then on, so the DLL is loaded once however many
        // tests run.
        static const TestTunerLibrary library;
        return library;
    }

    HMODULE module;
    CreateTestTunerFn create = nullptr;
    GetTestTunerLogFn log = nullptr;
    ClearTestTunerLogFn clear = nullptr;
    RefuseTestTunerBlocksFn refuse = nullptr;
};

// The whole log of a tuner ("" with the result when it can't be read).
std::string LogOf(IBaseFilter* filter, HRESULT* result = nullptr) {
    // Asks twice: the call without a buffer is expected to fail with ERROR_INSUFFICIENT_BUFFER and
    // tell the size, NUL included, and the second call fetches the text. Any other answer to the
    // first, such as E_INVALIDARG for a filter the library doesn't know, skips the second and
    // reaches the caller through result.
    const TestTunerLibrary& library = TestTunerLibrary::Instance();
    ULONG needed = 0;
    HRESULT hr = library.log(filter, nullptr, 0, &needed);
    std::string text;
    if (hr == HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)) {
        std::vector<char> buffer(needed);
        hr = library.log(filter, buffer.data(), needed, &needed);
        if (SUCCEEDED(hr)) text = buffer.data();
    }
    if (result) *result = hr;
    return text;
}

// The first input pin's property set, as the plug-in reaches it.
ComPtr<IKsPropertySet> DriverOf(IBaseFilter* filter) {
    // A failure at any step leaves the result null, so callers assert on it before use. The
    // pointer returned holds a reference of its own, which keeps the tuner alive even after the
    // filter itself is released.
    ComPtr<IEnumPins> pins;
    ComPtr<IPin> pin;
    ComPtr<IKsPropertySet> driver;
    if (SUCCEEDED(filter->EnumPins(pins.GetAddressOf())) &&
        pins->Next(1, pin.GetAddressOf(), nullptr) == S_OK) {
        pin->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(driver.GetAddressOf()));
    }
    return driver;
}

// The block is taken by value because Get receives the same memory as input and as output; the
// caller's image stays as it was and can be sent again.
HRESULT Send(IKsPropertySet* driver, std::vector<BYTE> block, DWORD id = 0) {
    DWORD returned = 0;
    return driver->Get(contract::kTunerExtSet, id, block.data(), static_cast<DWORD>(block.size()),
                       block.data(), static_cast<DWORD>(block.size()), &returned);
}

// Gives each test a new tuner held by one plain reference. TearDown expects that reference to be
// the last, so a test that leaves an extra one on the filter fails there, and a test that releases
// the tuner itself must set tuner_ to null.
class TestTuner : public testing::Test {
protected:
    void SetUp() override {
        const TestTunerLibrary& library = TestTunerLibrary::Instance();
        ASSERT_TRUE(library.module) << "SatTestTuner.dll not beside the test program";
        // Checked before the first call through any of these pointers, since a missing export is a
        // null pointer here.
        ASSERT_TRUE(library.create && library.log && library.clear && library.refuse)
            << "an export is missing";
        ASSERT_EQ(library.create(&tuner_), S_OK);
        ASSERT_NE(tuner_, nullptr);
    }
    void TearDown() override {
        // The host's one reference was the last.
        if (tuner_) {
            EXPECT_EQ(tuner_->Release(), 0u);
        }
    }

    IBaseFilter* tuner_ = nullptr;
};

TEST_F(TestTuner, IsAFilterWithOneInputPinWhosePropertySetAnswersAsTheDriver) {
    // Creation left the count at 1, so AddRef answers 2 and Release brings it back to 1.
    EXPECT_EQ(tuner_->AddRef(), 2u);
    EXPECT_EQ(tuner_->Release(), 1u);
    {
        ComPtr<IUnknown> identity;
        ComPtr<IMediaFilter> media;
        ComPtr<IPin> notAPin;
        EXPECT_EQ(
            tuner_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf())),
            S_OK);
        EXPECT_EQ(identity.Get(), tuner_);
        EXPECT_EQ(tuner_->QueryInterface(IID_IMediaFilter,
                                         reinterpret_cast<void**>(media.GetAddressOf())),
                  S_OK);
        EXPECT_EQ(
            tuner_->QueryInterface(IID_IPin, reinterpret_cast<void**>(notAPin.GetAddressOf())),
            E_NOINTERFACE);
        EXPECT_EQ(notAPin, nullptr);

        ComPtr<IEnumPins> pins;
        ASSERT_EQ(tuner_->EnumPins(pins.GetAddressOf()), S_OK);
        // Room for two but one delivered, with S_FALSE, proves there is exactly one pin. The array
        // holds plain pointers, so the pin has to be released by hand below.
        IPin* list[2] = {};
        ULONG fetched = 0;
        EXPECT_EQ(pins->Next(2, list, &fetched), S_FALSE);
        ASSERT_EQ(fetched, 1u);
        PIN_DIRECTION direction = PINDIR_OUTPUT;
        EXPECT_EQ(list[0]->QueryDirection(&direction), S_OK);
        EXPECT_EQ(direction, PINDIR_INPUT);
        list[0]->Release();

        const ComPtr<IKsPropertySet> driver = DriverOf(tuner_);
        ASSERT_TRUE(driver);
        DWORD support = 0;
        EXPECT_EQ(driver->QuerySupported(contract::kTunerExtSet, 0, &support), S_OK);
        EXPECT_EQ(support, static_cast<DWORD>(KSPROPERTY_SUPPORT_GET));
        // The tuner knows one property set; another set is turned down at the question, before any
        // block is sent.
        EXPECT_EQ(driver->QuerySupported(contract::kHostQuerySet, 0, &support),
                  E_PROP_SET_UNSUPPORTED);
        EXPECT_EQ(Send(driver.Get(), sim::ValueImage(1)), S_OK);
        EXPECT_EQ(Send(driver.Get(), sim::DiseqcImage({0xE0, 0x10, 0x38, 0xF6})), S_OK);
        // A good block under property id 1 is refused for the id alone.
        EXPECT_EQ(Send(driver.Get(), sim::ValueImage(1), 1), E_PROP_ID_UNSUPPORTED);
        std::vector<BYTE> shortBlock = sim::SwitchImage(0, 2);
        // Cutting a good image to 100 bytes makes its size the only thing wrong with it.
        shortBlock.resize(100);
        EXPECT_EQ(Send(driver.Get(), shortBlock), E_INVALIDARG);
    }
    // Each block leaves one line, refused ones too, while the QuerySupported calls leave none. In
    // the DiSEqC line, the low half of F6 is 0110: from the right, low band, polarisation set,
    // position B, option A. The refusal codes are those Send returned: 0x80070490 is
    // E_PROP_ID_UNSUPPORTED and 0x80070057 is E_INVALIDARG.
    EXPECT_EQ(LogOf(tuner_),
              "value request 1\n"
              "DiSEqC, 4 bytes: E0 10 38 F6: master command, no reply, first transmission | any "
              "LNB, switcher or SMATV | write committed switches: port 1 (position B, option A), "
              "polarisation bit set (horizontal, 18 V), low band\n"
              "value request 1 (refused: 0x80070490)\n"
              "not a request block (100 bytes) (refused: 0x80070057)\n");
}

// A host asks for the size first; the text never overruns what it gave.
TEST_F(TestTuner, LogFillsOnlyABufferLargeEnoughForTheTextAndItsNul) {
    {
        const ComPtr<IKsPropertySet> driver = DriverOf(tuner_);
        ASSERT_TRUE(driver);
        ASSERT_EQ(Send(driver.Get(), sim::SwitchImage(0, 2)), S_OK);
    }
    const std::string text = "switch request, selectors 00 02\n";
    // The text has 32 characters, so with its NUL the size to ask for is 33.
    const ULONG size = static_cast<ULONG>(text.size() + 1);
    const TestTunerLibrary& library = TestTunerLibrary::Instance();
    // Has the right interface but was not made by the library, which must tell it from its own
    // tuners.
    sim::SimTunerFilter notOurs;
    // In written, "?" means the buffer was left untouched. An empty string compares no characters,
    // so those rows rest on the result, the size and the character past the end.
    const struct {
        const char* name;
        IBaseFilter* filter;
        bool withBuffer;
        ULONG size;
        HRESULT result;
        ULONG needed;
        const char* written;  // the buffer afterwards
    } cases[] = {
        {"the size asked for", tuner_, false, 0, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER),
         size, "?"},
        {"one byte short", tuner_, true, size - 1, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER),
         size, ""},
        {"no room at all", tuner_, true, 0, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), size,
         "?"},
        {"just enough", tuner_, true, size, S_OK, size, text.c_str()},
        {"no filter", nullptr, true, size, E_POINTER, 0, ""},
        {"another filter", &notOurs, true, size, E_INVALIDARG, 0, ""},
    };
    for (const auto& c : cases) {
        // Filled with '?' so that any write shows; the NUL at the very end lets an untouched
        // buffer still be read as a string.
        std::vector<char> buffer(size + 8, '?');
        buffer.back() = '\0';
        // No row expects this number, so a match below proves the call set needed, to 0 for a
        // filter it rejects.
        ULONG needed = 12345;
        EXPECT_EQ(library.log(c.filter, c.withBuffer ? buffer.data() : nullptr, c.size, &needed),
                  c.result)
            << c.name;
        EXPECT_EQ(needed, c.needed) << c.name;
        EXPECT_EQ(std::string(buffer.data()).substr(0, strlen(c.written)), c.written) << c.name;
        EXPECT_EQ(buffer[size], '?') << c.name;  // nothing past the size given
    }
    // Being turned down must not leave a reference behind.
    EXPECT_EQ(notOurs.RefCount(), 0);

    char buffer[64] = {};
    EXPECT_EQ(library.log(tuner_, buffer, sizeof buffer, nullptr), S_OK);  // needed is optional
    EXPECT_EQ(buffer, text);
    EXPECT_EQ(library.clear(tuner_), S_OK);
    EXPECT_EQ(LogOf(tuner_), "");
    EXPECT_EQ(library.clear(nullptr), E_POINTER);
    EXPECT_EQ(library.clear(&notOurs), E_INVALIDARG);
    EXPECT_EQ(library.create(nullptr), E_POINTER);
}

// As many blocks as the header says, whether or not each came after the
// support question, as the plug-in asks it.
TEST_F(TestTuner, LogKeepsTheNewestBlocks) {
    // Run both ways because a support question that used up room in the log would push blocks out
    // too early. Both rounds share one tuner, hence the clear at the start of each.
    for (const bool asksFirst : {false, true}) {
        SCOPED_TRACE(asksFirst ? "asked first" : "block alone");
        ASSERT_EQ(TestTunerLibrary::Instance().clear(tuner_), S_OK);
        {
            const ComPtr<IKsPropertySet> driver = DriverOf(tuner_);
            ASSERT_TRUE(driver);
            // The bound is inclusive, so one block more than the limit is sent, numbered from 0.
            for (LONG i = 0; i <= SATTESTTUNER_LOG_LIMIT; ++i) {
                DWORD support = 0;
                if (asksFirst) {
                    ASSERT_EQ(driver->QuerySupported(contract::kTunerExtSet,
                                                     contract::kTunerExtProperty, &support),
                              S_OK);
                }
                ASSERT_EQ(Send(driver.Get(), sim::ValueImage(i)), S_OK);
            }
        }
        const std::string log = LogOf(tuner_);
        // Block 0 was pushed out by the last one, so the log starts at 1 and holds exactly the
        // limit.
        EXPECT_EQ(log.substr(0, log.find('\n')), "value request 1");
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), SATTESTTUNER_LOG_LIMIT);
    }
}

// Told to refuse, the driver fails the next blocks of a kind, each kind
// counted apart, before the bus or after it; other blocks, and blocks it
// refuses anyway, don't count.
TEST_F(TestTuner, RefusesTheNextBlocksOfAKindWithTheCodeGiven) {
    const TestTunerLibrary& library = TestTunerLibrary::Instance();
    const HRESULT notReady = HRESULT_FROM_WIN32(ERROR_NOT_READY);
    const ComPtr<IKsPropertySet> driver = DriverOf(tuner_);
    ASSERT_TRUE(driver);
    const std::vector<BYTE> value = sim::ValueImage(1);
    const std::vector<BYTE> selectors = sim::SwitchImage(5, 2);
    const std::vector<BYTE> halt = sim::DiseqcImage({0xE0, 0x31, 0x60});
    std::vector<BYTE> shortBlock = halt;
    shortBlock.resize(100);

    // Two refusals stand at once: two DiSEqC blocks after the bus and one switch block before it.
    ASSERT_EQ(
        library.refuse(tuner_, SATTESTTUNER_BLOCK_DISEQC, 2, E_FAIL, SATTESTTUNER_REFUSE_AFTER_BUS),
        S_OK);
    ASSERT_EQ(library.refuse(tuner_, SATTESTTUNER_BLOCK_SWITCH, 1, notReady,
                             SATTESTTUNER_REFUSE_BEFORE_BUS),
              S_OK);
    // The value block has no refusal set and passes. The short block, cut from a halt, fails for
    // its size and uses up no DiSEqC refusal, so the next halt is the first of the two. The switch
    // refusal is spent between the halts without touching their count, and the third halt passes.
    const struct {
        const std::vector<BYTE>& block;
        HRESULT result;
    } sends[] = {
        {value, S_OK},         {shortBlock, E_INVALIDARG}, {halt, E_FAIL},
        {selectors, notReady}, {selectors, S_OK},          {halt, E_FAIL},
        {halt, S_OK},
    };
    for (const auto& send : sends) EXPECT_EQ(Send(driver.Get(), send.block), send.result);
    const std::string haltText =
        "DiSEqC, 3 bytes: E0 31 60: master command, no reply, first transmission | "
        "polar/azimuth positioner | halt";
    // The wording shows the moment: "sent, then refused" for a refusal after the bus, plain
    // "refused" for one before it.
    EXPECT_EQ(LogOf(tuner_),
              "value request 1\n"
              "not a request block (100 bytes) (refused: 0x80070057)\n" +
                  haltText + " (sent, then refused: 0x80004005)\n" +
                  "switch request, selectors 05 02 (refused: 0x80070015)\n" +
                  "switch request, selectors 05 02\n" + haltText +
                  " (sent, then refused: 0x80004005)\n" + haltText + "\n");
    ASSERT_EQ(library.clear(tuner_), S_OK);

    // A kind that refuses nothing leaves its blocks to "any"; a new refusal
    // of a kind replaces the one before, and a count of 0 ends it.
    ASSERT_EQ(
        library.refuse(tuner_, SATTESTTUNER_BLOCK_ANY, 2, E_ABORT, SATTESTTUNER_REFUSE_BEFORE_BUS),
        S_OK);
    ASSERT_EQ(
        library.refuse(tuner_, SATTESTTUNER_BLOCK_VALUE, 3, E_FAIL, SATTESTTUNER_REFUSE_BEFORE_BUS),
        S_OK);
    ASSERT_EQ(library.refuse(tuner_, SATTESTTUNER_BLOCK_VALUE, 1, notReady,
                             SATTESTTUNER_REFUSE_AFTER_BUS),
              S_OK);
    // The block's own kind goes first: the replaced refusal, now 1 instead of 3, answers with
    // notReady and leaves "any" at 2. The next value block and the halt then use up those two with
    // E_ABORT, and the last value block passes.
    EXPECT_EQ(Send(driver.Get(), value), notReady);
    EXPECT_EQ(Send(driver.Get(), value), E_ABORT);
    EXPECT_EQ(Send(driver.Get(), halt), E_ABORT);
    EXPECT_EQ(Send(driver.Get(), value), S_OK);
    ASSERT_EQ(
        library.refuse(tuner_, SATTESTTUNER_BLOCK_ANY, 5, E_FAIL, SATTESTTUNER_REFUSE_BEFORE_BUS),
        S_OK);
    ASSERT_EQ(
        library.refuse(tuner_, SATTESTTUNER_BLOCK_ANY, 0, E_FAIL, SATTESTTUNER_REFUSE_BEFORE_BUS),
        S_OK);
    // Had the count of 0 not ended the five refusals set just before, this would answer E_FAIL.
    EXPECT_EQ(Send(driver.Get(), selectors), S_OK);
    EXPECT_EQ(LogOf(tuner_),
              "value request 1 (sent, then refused: 0x80070015)\n"
              "value request 1 (refused: 0x80004004)\n" +
                  haltText + " (refused: 0x80004004)\n" +
                  "value request 1\n"
                  "switch request, selectors 05 02\n");
}

TEST_F(TestTuner, RefusalTakesAKnownKindMomentAndFailureCode) {
    const TestTunerLibrary& library = TestTunerLibrary::Instance();
    sim::SimTunerFilter notOurs;
    // Each row spoils one argument and leaves the others good, so its result can come from that
    // argument alone. S_FALSE is there because it is not zero yet still a success: the library has
    // to test for failure, not merely for something other than S_OK.
    const struct {
        const char* name;
        IBaseFilter* filter;
        ULONG kind;
        HRESULT failure;
        ULONG when;
        HRESULT result;
    } cases[] = {
        {"no filter", nullptr, SATTESTTUNER_BLOCK_ANY, E_FAIL, SATTESTTUNER_REFUSE_BEFORE_BUS,
         E_POINTER},
        {"another filter", &notOurs, SATTESTTUNER_BLOCK_ANY, E_FAIL, SATTESTTUNER_REFUSE_BEFORE_BUS,
         E_INVALIDARG},
        {"no such kind", tuner_, SATTESTTUNER_BLOCK_DISEQC + 1, E_FAIL,
         SATTESTTUNER_REFUSE_BEFORE_BUS, E_INVALIDARG},
        {"no such moment", tuner_, SATTESTTUNER_BLOCK_ANY, E_FAIL,
         SATTESTTUNER_REFUSE_AFTER_BUS + 1, E_INVALIDARG},
        {"a success", tuner_, SATTESTTUNER_BLOCK_ANY, S_OK, SATTESTTUNER_REFUSE_BEFORE_BUS,
         E_INVALIDARG},
        {"a success with a code", tuner_, SATTESTTUNER_BLOCK_ANY, S_FALSE,
         SATTESTTUNER_REFUSE_AFTER_BUS, E_INVALIDARG},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(library.refuse(c.filter, c.kind, 1, c.failure, c.when), c.result) << c.name;
    }
    EXPECT_EQ(notOurs.RefCount(), 0);
    // None of them took effect.
    const ComPtr<IKsPropertySet> driver = DriverOf(tuner_);
    ASSERT_TRUE(driver);
    // A refusal of "any" left behind by one of the rows would hit this first block.
    EXPECT_EQ(Send(driver.Get(), sim::ValueImage(1)), S_OK);
}

// Released, it is gone: its log is no more, while a pin the host still holds
// keeps it.
TEST_F(TestTuner, GoesOnceNothingHoldsItOrItsParts) {
    const TestTunerLibrary& library = TestTunerLibrary::Instance();
    ComPtr<IKsPropertySet> driver = DriverOf(tuner_);
    ASSERT_TRUE(driver);
    // Kept only as an address to hand to the library; the test makes no call through it after the
    // release.
    IBaseFilter* released = tuner_;
    // The count is 0 although driver is still held, so it covers the filter's references and not
    // the pin's.
    EXPECT_EQ(tuner_->Release(), 0u);
    // Stops TearDown from releasing the tuner a second time.
    tuner_ = nullptr;
    HRESULT hr = S_OK;
    // Still readable, because the property set in driver keeps the tuner alive.
    LogOf(released, &hr);
    EXPECT_EQ(hr, S_OK);
    // The last hold goes here; from now on the old address gets the same E_INVALIDARG as a filter
    // the library never made.
    driver.Reset();
    EXPECT_EQ(library.clear(released), E_INVALIDARG);
    LogOf(released, &hr);
    EXPECT_EQ(hr, E_INVALIDARG);
}

// In the platform's graph under the tuner's name, the plug-in finds it and
// sends it its blocks, and lets go of everything it took.
TEST_F(TestTuner, ThePluginFindsItInThePlatformsGraph) {
    // Made before the plug-in, so that the plug-in finds this test's empty folder and not
    // another's files.
    support::TestDataFolder data;
    ComPtr<IFilterGraph> graph;
    // The platform's graph is a COM object, so COM must be started on this thread first; S_FALSE,
    // already started, is accepted too.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph,
                               reinterpret_cast<void**>(graph.GetAddressOf())),
              S_OK);
    ASSERT_EQ(graph->AddFilter(tuner_, contract::kTunerFilterName), S_OK);
    {
        const ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
        ASSERT_TRUE(plugin);
        // E_NOTIMPL is the answer expected here even though the graph is taken: the commands below
        // reach the tuner through it.
        EXPECT_EQ(plugin->SetFilterGraph(graph.Get(), 0), E_NOTIMPL);
        const ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
        ASSERT_TRUE(diseqc);
        EXPECT_EQ(diseqc->PositionerCommand(contract::kPositionerHalt, 0, 0), S_OK);
        EXPECT_EQ(diseqc->SetSwitch(contract::kSwitchSelector1, 5), S_OK);
        EXPECT_EQ(plugin->ReleaseFilterGraph(), E_NOTIMPL);
    }
    // Just these two lines: attaching to the graph and letting go of it sent no block.
    EXPECT_EQ(LogOf(tuner_),
              "DiSEqC, 3 bytes: E0 31 60: master command, no reply, first transmission | "
              "polar/azimuth positioner | halt\n"
              "switch request, selectors 05 02\n");
    EXPECT_EQ(graph->RemoveFilter(tuner_), S_OK);
    // The graph must be released before CoUninitialize, which may unload the library its code
    // lives in.
    graph.Reset();
    CoUninitialize();
    // AddRef answers one more than was held, so 2 means neither the graph nor the plug-in kept a
    // reference.
    EXPECT_EQ(tuner_->AddRef(), 2u);  // only the host's own reference is left
    EXPECT_EQ(tuner_->Release(), 1u);
}

// The plug-in meets a refusal as it meets the card's: the driver's code for
// the call that sent the block, and nothing left held.
TEST_F(TestTuner, ThePluginAnswersItsRefusalsWithTheDriversCode) {
    support::TestDataFolder data;
    {
        // Declared before the plug-in, so it is destroyed after it and outlasts the plug-in's use
        // of it. The closing brace also ends the graph's hold on the tuner, which the count at the
        // end relies on.
        sim::FakeGraph graph;
        ASSERT_EQ(graph.AddFilter(tuner_, contract::kTunerFilterName), S_OK);
        const ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
        ASSERT_TRUE(plugin);
        EXPECT_EQ(plugin->SetFilterGraph(&graph, 0), E_NOTIMPL);
        const ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
        ASSERT_TRUE(diseqc);
        const TestTunerLibrary& library = TestTunerLibrary::Instance();
        // One refusal for each kind, with different codes and moments, so that an answer mixed up
        // between the two calls would show.
        ASSERT_EQ(library.refuse(tuner_, SATTESTTUNER_BLOCK_DISEQC, 1, E_FAIL,
                                 SATTESTTUNER_REFUSE_AFTER_BUS),
                  S_OK);
        ASSERT_EQ(
            library.refuse(tuner_, SATTESTTUNER_BLOCK_SWITCH, 1,
                           HRESULT_FROM_WIN32(ERROR_NOT_READY), SATTESTTUNER_REFUSE_BEFORE_BUS),
            S_OK);
        EXPECT_EQ(diseqc->PositionerCommand(contract::kPositionerHalt, 0, 0), E_FAIL);
        EXPECT_EQ(diseqc->SetSwitch(contract::kSwitchSelector1, 5),
                  HRESULT_FROM_WIN32(ERROR_NOT_READY));
        // The same calls again, now that both refusals are spent: an earlier failure must not stop
        // the plug-in from sending.
        EXPECT_EQ(diseqc->PositionerCommand(contract::kPositionerHalt, 0, 0), S_OK);
        EXPECT_EQ(diseqc->SetSwitch(contract::kSwitchSelector1, 5), S_OK);
        EXPECT_EQ(plugin->ReleaseFilterGraph(), E_NOTIMPL);
    }
    const std::string halt =
        "DiSEqC, 3 bytes: E0 31 60: master command, no reply, first transmission | "
        "polar/azimuth positioner | halt";
    // Four calls, four lines: the plug-in sent each refused block once and did not try it again by
    // itself. The halt was on the bus before its E_FAIL, the switch block was not.
    EXPECT_EQ(LogOf(tuner_), halt + " (sent, then refused: 0x80004005)\n" +
                                 "switch request, selectors 05 02 (refused: 0x80070015)\n" + halt +
                                 "\nswitch request, selectors 05 02\n");
    EXPECT_EQ(tuner_->AddRef(), 2u);  // only the host's own reference is left
    EXPECT_EQ(tuner_->Release(), 1u);
}

}  // namespace
