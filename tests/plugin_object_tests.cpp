// The plug-in object as a host sees it: one identity behind seven interfaces,
// one reference count shared by all of them, and BDA control interfaces that
// are there to be found but do nothing.
#include <gtest/gtest.h>

#include <windows.h>
#include <bdaiface.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"
#include "ThreadsAtOnce.h"

namespace {

using Microsoft::WRL::ComPtr;
using support::RefCountOf;

// Pairs each identifier with a readable name, so that a failure inside the nested loops below can
// say which interface was asked and for what.
struct Identifier {
    const char* name;
    GUID iid;
};

// The identifiers a host asks for, as the platform and the host publish
// them (HostContract.h). IUnknown first, then the seven interfaces.
const Identifier kIdentifiers[] = {
    {"IUnknown", contract::kIID_IUnknown},
    {"IBDAPlugin", contract::kIID_IBDAPlugin},
    {"IBDA_DigitalDemodulator", contract::kIID_IBDA_DigitalDemodulator},
    {"IBDA_FrequencyFilter", contract::kIID_IBDA_FrequencyFilter},
    {"IBDA_SignalStatistics", contract::kIID_IBDA_SignalStatistics},
    {"IBDA_Topology", contract::kIID_IBDA_Topology},
    {"IDiseqcControl", contract::kIID_IDiseqcControl},
    {"IKsPropertySet", contract::kIID_IKsPropertySet},
};
// Eight entries, so this is 8 and kInterfaceCount is 7. The tests lean on the resulting shift by
// one: interface number i belongs to kIdentifiers[i + 1].
constexpr size_t kIdentifierCount = sizeof kIdentifiers / sizeof kIdentifiers[0];
constexpr size_t kInterfaceCount = kIdentifierCount - 1;  // all but IUnknown

// Identifiers the object must not answer: neighbours of its own, the host's
// property interfaces, a property set id and the null id.
const Identifier kUnknownIdentifiers[] = {
    {"null id", {}},
    {"IClassFactory",
     {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}}},
    {"IDispatch", {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}}},
    {"IFilterGraph", contract::kIID_IFilterGraph},
    {"ITuneProperties", contract::kIID_ITuneProperties},
    {"IBDAPlugin, last byte off",
     {0x1A8BCCE4, 0x385C, 0x4A70, {0xB1, 0x43, 0xA9, 0x35, 0xFB, 0x3A, 0x5C, 0x38}}},
    {"IKsPropertySet, first field off",
     {0x31EFAC31, 0x515C, 0x11D0, {0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93}}},
    {"the host query property set", contract::kHostQuerySet},
};

// A recognisable non-null value put into the result before a query. If QueryInterface failed and
// left the result alone, this would still be there, so the check for nullptr tells "set to null"
// from "not written".
void* const kUntouched = reinterpret_cast<void*>(static_cast<uintptr_t>(0xBAADF00D));

// What QueryInterface wrote, as an owned IUnknown (every COM interface
// begins with IUnknown, so Release through it is sound).
ComPtr<IUnknown> QueryRaw(IUnknown* from, REFIID iid) {
    // The HRESULT is dropped on purpose of the signature: a failed query that nulls its result
    // comes back as an empty ComPtr, so callers test the pointer. The ComPtr is new and empty
    // here, so handing out its address overwrites no reference.
    ComPtr<IUnknown> result;
    from->QueryInterface(iid, reinterpret_cast<void**>(result.GetAddressOf()));
    return result;
}

// Holds one reference through plugin and one through each of the seven interfaces for the length
// of a test. A test has to give back whatever it takes beyond those, because TearDown checks the
// final count.
class PluginObject : public ::testing::Test {
protected:
    // The asserts stop the test body when the object or one of its interfaces is missing, so the
    // tests can use Through() without checking for null.
    void SetUp() override {
        plugin = support::CreatePlugin();
        ASSERT_TRUE(plugin);
        // The seven interfaces as the identity hands them out.
        for (size_t i = 1; i < kIdentifierCount; ++i) {
            interfaces.push_back(QueryRaw(plugin.Get(), kIdentifiers[i].iid));
            ASSERT_TRUE(interfaces.back()) << kIdentifiers[i].name;
        }
        // One reference from plugin and seven from the vector make 8. The tests state their
        // expectations relative to this number.
        baseCount = RefCountOf(plugin.Get());
        ASSERT_EQ(baseCount, 1 + kInterfaceCount);
    }

    // GoogleTest runs this even after a fatal failure in SetUp, hence the check for an empty
    // plugin. The seven interface references go first, which must leave exactly the one held by
    // plugin.
    void TearDown() override {
        interfaces.clear();
        if (!plugin) return;
        // Every path, failing ones included, handed back what it took.
        EXPECT_EQ(RefCountOf(plugin.Get()), 1u);
        // Detach hands the last reference over without releasing it, so that Release can be called
        // by hand and its answer checked. Calling Release through a ComPtr that still owned the
        // pointer would release it a second time later.
        EXPECT_EQ(plugin.Detach()->Release(), 0u);
    }

    // Borrowed pointer without an AddRef; the vector keeps the reference. Index 0 is IBDAPlugin,
    // which is kIdentifiers[1].
    IUnknown* Through(size_t interfaceIndex) { return interfaces[interfaceIndex].Get(); }

    // Declared before the plug-in pointers, so it exists before SetUp creates the object and is
    // destroyed after them.
    support::TestDataFolder data;
    ComPtr<IBDAPlugin> plugin;
    std::vector<ComPtr<IUnknown>> interfaces;  // in the order of kIdentifiers[1..]
    ULONG baseCount = 0;
};

// Checks identity in all 7 × 8 combinations: whichever interface is asked, an identifier must give
// the address that SetUp received for it.
TEST_F(PluginObject, EveryInterfaceAnswersEveryIdentifierWithTheSamePointer) {
    // The identity is the IBDAPlugin pointer; the seven pointers are distinct.
    EXPECT_EQ(Through(0), static_cast<IUnknown*>(plugin.Get()));
    // Starting b at a + 1 compares each of the 21 pairs once and leaves out comparing a pointer
    // with itself.
    for (size_t a = 0; a < kInterfaceCount; ++a) {
        for (size_t b = a + 1; b < kInterfaceCount; ++b) {
            EXPECT_NE(Through(a), Through(b))
                << kIdentifiers[a + 1].name << " and " << kIdentifiers[b + 1].name;
        }
    }

    for (size_t from = 0; from < kInterfaceCount; ++from) {
        for (size_t id = 0; id < kIdentifierCount; ++id) {
            SCOPED_TRACE(std::string("through ") + kIdentifiers[from + 1].name + " for " +
                         kIdentifiers[id].name);
            // Id 0 is IUnknown and must give the IBDAPlugin pointer, and so must id 1, through
            // Through(0). The other ids map to Through(id - 1). Both sides are compared as plain
            // addresses, so no cast can adjust a pointer and hide a difference.
            const void* expected = id == 0 ? static_cast<IUnknown*>(plugin.Get())
                                           : static_cast<void*>(Through(id - 1));
            void* result = kUntouched;
            ASSERT_EQ(Through(from)->QueryInterface(kIdentifiers[id].iid, &result), S_OK);
            EXPECT_EQ(result, expected);
            // A successful query must add exactly one reference, here 9 instead of 8.
            EXPECT_EQ(RefCountOf(plugin.Get()), baseCount + 1);
            // Gives the queried reference back. Without this the next round would find the count
            // one too high, and TearDown would fail as well.
            static_cast<IUnknown*>(result)->Release();
        }
    }
}

// Each refusal is checked for three things at once: the error code, a result overwritten with
// null, and a count that did not move.
TEST_F(PluginObject, UnknownIdentifierGivesNoInterfaceAndANullResult) {
    for (size_t from = 0; from < kInterfaceCount; ++from) {
        for (const Identifier& unknown : kUnknownIdentifiers) {
            SCOPED_TRACE(std::string("through ") + kIdentifiers[from + 1].name + " for " +
                         unknown.name);
            void* result = kUntouched;
            EXPECT_EQ(Through(from)->QueryInterface(unknown.iid, &result), E_NOINTERFACE);
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(RefCountOf(plugin.Get()), baseCount);
        }
    }
}

// Joins the known and the unknown identifiers, because the null address has to be noticed before
// the identifier matters: an unknown one must also give E_POINTER here, not E_NOINTERFACE.
TEST_F(PluginObject, NullResultAddressIsRefusedForEveryIdentifier) {
    std::vector<Identifier> all(std::begin(kIdentifiers), std::end(kIdentifiers));
    all.insert(all.end(), std::begin(kUnknownIdentifiers), std::end(kUnknownIdentifiers));
    for (size_t from = 0; from < kInterfaceCount; ++from) {
        for (const Identifier& id : all) {
            SCOPED_TRACE(std::string("through ") + kIdentifiers[from + 1].name + " for " + id.name);
            EXPECT_EQ(Through(from)->QueryInterface(id.iid, nullptr), E_POINTER);
            EXPECT_EQ(RefCountOf(plugin.Get()), baseCount);
        }
    }
}

// If an interface kept a count of its own, the numbers would not run on from one interface to the
// next. AddRef has to answer 9 up to 15, and the releases that follow 14 down to 8.
TEST_F(PluginObject, AllInterfacesCountOnOneReferenceCount) {
    for (size_t i = 0; i < kInterfaceCount; ++i) {
        EXPECT_EQ(Through(i)->AddRef(), baseCount + 1 + i) << kIdentifiers[i + 1].name;
    }
    // Dropped through the others, in another order.
    for (size_t i = 0; i < kInterfaceCount; ++i) {
        // With seven interfaces this visits 3, 4, 5, 6, 0, 1, 2, so each is released exactly once,
        // but not in the order in which the references were taken.
        const size_t other = (i + 3) % kInterfaceCount;
        EXPECT_EQ(Through(other)->Release(), baseCount + kInterfaceCount - 1 - i)
            << kIdentifiers[other + 1].name;
    }
}

// The object holds the graph until it is destroyed, so the graph's count
// shows when (and how often) destruction happened.
TEST(PluginObjectLifetime, LastReleaseThroughAnyInterfaceDestroysTheObjectOnce) {
    // Starts at 1 to skip IUnknown, and builds a fresh object and graph for each interface, since
    // each round ends with the object destroyed.
    for (size_t id = 1; id < kIdentifierCount; ++id) {
        SCOPED_TRACE(kIdentifiers[id].name);
        support::TestDataFolder data;
        sim::FakeGraph graph;
        ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
        ASSERT_TRUE(plugin);
        // E_NOTIMPL is the expected answer even though the call takes effect: the next line shows
        // that the graph is now held once.
        ASSERT_EQ(plugin->SetFilterGraph(&graph, 0), E_NOTIMPL);
        ASSERT_EQ(graph.RefCount(), 1);

        // Detach leaves a raw pointer that owns one reference. After plugin gives up its own, this
        // is the only one left, so the object's life hangs on the interface under test.
        IUnknown* last = QueryRaw(plugin.Get(), kIdentifiers[id].iid).Detach();
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(plugin.Detach()->Release(), 1u);
        EXPECT_EQ(graph.RefCount(), 1) << "destroyed while a reference was still held";
        EXPECT_EQ(last->Release(), 0u);
        EXPECT_EQ(graph.RefCount(), 0);
    }
}

// The object must let go of the graph before the tuner link. The graph holds the tuner, so tuner
// is declared first and destroyed last.
TEST(PluginObjectLifetime, DestructionReleasesTheGraphThenTheTunerLinkOnceEach) {
    support::TestDataFolder data;
    sim::SimTunerFilter tuner;  // outlives the graph that holds it
    sim::FakeGraph graph;
    ASSERT_EQ(graph.AddFilter(&tuner, contract::kTunerFilterName), S_OK);
    ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
    ASSERT_TRUE(plugin);
    ASSERT_EQ(plugin->SetFilterGraph(&graph, 0), E_NOTIMPL);
    // The first driver request makes the link.
    EXPECT_EQ(support::DiseqcOf(plugin.Get())->SetSwitch(contract::kSwitchNone, 0), S_OK);
    // The temporary pointer from DiseqcOf is gone by now, so the object itself is what keeps this
    // one reference to the driver.
    EXPECT_EQ(tuner.Driver().RefCount(), 1) << "the plug-in holds no tuner link";

    EXPECT_EQ(plugin.Detach()->Release(), 0u);
    EXPECT_EQ(graph.RefCount(), 0);
    EXPECT_EQ(tuner.OutstandingReferences(), 0);
    // A smaller order number means an earlier release, so this line checks the sequence while the
    // ones above check that nothing is left over.
    EXPECT_LT(graph.LastReleaseOrder(), tuner.Driver().LastReleaseOrder());
}

// The four BDA control interfaces and Reserved: called with null pointers
// and with a filled buffer, each answers E_NOTIMPL and touches nothing.
struct Stubs {
    // Plain pointers that own nothing. The ComPtrs in the test that fills this struct must outlive
    // its use.
    IBDA_DigitalDemodulator* demodulator;
    IBDA_FrequencyFilter* frequency;
    IBDA_SignalStatistics* statistics;
    IBDA_Topology* topology;
    IBDAPlugin* plugin;
};

// Views the one shared buffer as whatever type a call wants. A null buffer stays null, which is
// how the same table entry serves both the null round and the filled round.
template <typename T>
T* As(BYTE* buffer) {
    return reinterpret_cast<T*>(buffer);
}

// The text comes from the macro's # operator, so a failure trace shows the call as it is written
// in the table.
struct StubCall {
    const char* call;
    std::function<HRESULT(const Stubs&, BYTE*)> invoke;
};

// clang-format off
#define STUB(member, call) \
    {#call, [](const Stubs& s, [[maybe_unused]] BYTE* p) { return s.member->call; }}
// clang-format on

const ULONG kAnyValue = 0xFFFFFFFF;
// The array size announced to the topology calls. The static_assert in the test ties it to the
// buffer size, so raise both together.
const ULONG kCapacity = 4;

// Calls that take only plain values, such as put_Autotune, ignore p and simply run twice. Commas
// between call arguments sit inside parentheses, so each call still reaches the macro as one
// argument.
const StubCall kStubCalls[] = {
    STUB(demodulator, put_ModulationType(As<ModulationType>(p))),
    STUB(demodulator, get_ModulationType(As<ModulationType>(p))),
    STUB(demodulator, put_InnerFECMethod(As<FECMethod>(p))),
    STUB(demodulator, get_InnerFECMethod(As<FECMethod>(p))),
    STUB(demodulator, put_InnerFECRate(As<BinaryConvolutionCodeRate>(p))),
    STUB(demodulator, get_InnerFECRate(As<BinaryConvolutionCodeRate>(p))),
    STUB(demodulator, put_OuterFECMethod(As<FECMethod>(p))),
    STUB(demodulator, get_OuterFECMethod(As<FECMethod>(p))),
    STUB(demodulator, put_OuterFECRate(As<BinaryConvolutionCodeRate>(p))),
    STUB(demodulator, get_OuterFECRate(As<BinaryConvolutionCodeRate>(p))),
    STUB(demodulator, put_SymbolRate(As<ULONG>(p))),
    STUB(demodulator, get_SymbolRate(As<ULONG>(p))),
    STUB(demodulator, put_SpectralInversion(As<SpectralInversion>(p))),
    STUB(demodulator, get_SpectralInversion(As<SpectralInversion>(p))),

    STUB(frequency, put_Autotune(kAnyValue)),
    STUB(frequency, get_Autotune(As<ULONG>(p))),
    STUB(frequency, put_Frequency(kAnyValue)),
    STUB(frequency, get_Frequency(As<ULONG>(p))),
    STUB(frequency, put_Polarity(BDA_POLARISATION_LINEAR_V)),
    STUB(frequency, get_Polarity(As<Polarisation>(p))),
    STUB(frequency, put_Range(kAnyValue)),
    STUB(frequency, get_Range(As<ULONG>(p))),
    STUB(frequency, put_Bandwidth(kAnyValue)),
    STUB(frequency, get_Bandwidth(As<ULONG>(p))),
    STUB(frequency, put_FrequencyMultiplier(kAnyValue)),
    STUB(frequency, get_FrequencyMultiplier(As<ULONG>(p))),

    STUB(statistics, put_SignalStrength(-1)),
    STUB(statistics, get_SignalStrength(As<LONG>(p))),
    STUB(statistics, put_SignalQuality(-1)),
    STUB(statistics, get_SignalQuality(As<LONG>(p))),
    STUB(statistics, put_SignalPresent(TRUE)),
    STUB(statistics, get_SignalPresent(As<BOOLEAN>(p))),
    STUB(statistics, put_SignalLocked(TRUE)),
    STUB(statistics, get_SignalLocked(As<BOOLEAN>(p))),
    STUB(statistics, put_SampleTime(-1)),
    STUB(statistics, get_SampleTime(As<LONG>(p))),

    STUB(topology, GetNodeTypes(As<ULONG>(p), kCapacity, As<ULONG>(p))),
    STUB(topology, GetNodeDescriptors(As<ULONG>(p), kCapacity, As<BDANODE_DESCRIPTOR>(p))),
    STUB(topology, GetNodeInterfaces(0, As<ULONG>(p), kCapacity, As<GUID>(p))),
    STUB(topology, GetPinTypes(As<ULONG>(p), kCapacity, As<ULONG>(p))),
    STUB(topology, GetTemplateConnections(As<ULONG>(p), kCapacity, As<BDA_TEMPLATE_CONNECTION>(p))),
    STUB(topology, CreatePin(0, As<ULONG>(p))),
    STUB(topology, DeletePin(0)),
    STUB(topology, SetMediaType(0, As<AM_MEDIA_TYPE>(p))),
    STUB(topology, SetMedium(0, As<REGPINMEDIUM>(p))),
    STUB(topology, CreateTopology(0, 1)),
    STUB(topology, GetControlNode(0, 1, 0, As<IUnknown*>(p))),

    STUB(plugin, Reserved(0)),
    STUB(plugin, Reserved(-1)),
};

#undef STUB

TEST_F(PluginObject, ControlStubsAnswerNotImplAndTouchNothing) {
    // The indices 2 to 5 rely on the order of kIdentifiers. Reordering that table would query one
    // identifier and treat the result as another interface.
    const auto demodulator =
        support::Query<IBDA_DigitalDemodulator>(plugin.Get(), kIdentifiers[2].iid);
    const auto frequency = support::Query<IBDA_FrequencyFilter>(plugin.Get(), kIdentifiers[3].iid);
    const auto statistics =
        support::Query<IBDA_SignalStatistics>(plugin.Get(), kIdentifiers[4].iid);
    const auto topology = support::Query<IBDA_Topology>(plugin.Get(), kIdentifiers[5].iid);
    ASSERT_TRUE(demodulator && frequency && statistics && topology);
    const Stubs stubs{demodulator.Get(), frequency.Get(), statistics.Get(), topology.Get(),
                      plugin.Get()};
    // Measured after the four queries, so the references they hold are already part of the number
    // the loop compares with.
    const ULONG held = RefCountOf(plugin.Get());

    // Room for the largest array any of them could be asked to fill.
    constexpr size_t kBufferSize = 1024;
    // A descriptor is one ULONG and two GUIDs, 36 bytes, so four of them take 144 of the 1024. The
    // check keeps a later change of kCapacity from outgrowing the buffer.
    static_assert(kCapacity * sizeof(BDANODE_DESCRIPTOR) <= kBufferSize, "buffer too small");
    static_assert(sizeof(AM_MEDIA_TYPE) <= kBufferSize, "buffer too small");
    // Filled with a non-zero pattern, so that a stub which merely zeroes its output is noticed
    // too.
    std::vector<BYTE> buffer(kBufferSize, 0xA5);
    const std::vector<BYTE> original = buffer;

    for (const StubCall& stub : kStubCalls) {
        SCOPED_TRACE(stub.call);
        EXPECT_EQ(stub.invoke(stubs, nullptr), E_NOTIMPL);
        EXPECT_EQ(stub.invoke(stubs, buffer.data()), E_NOTIMPL);
        // Compared after each stub rather than once at the end, so the trace names the call that
        // wrote something.
        EXPECT_EQ(buffer, original);
        EXPECT_EQ(RefCountOf(plugin.Get()), held);
    }
}

// Eight host threads take and drop references through every interface and
// query interfaces, all at once: the count ends exact and the object is
// destroyed once, by the last Release only.
TEST(PluginObjectThreads, EightThreadsTakingAndDroppingReferencesLeaveTheExactCount) {
    // The graph is held only by the object, so its count shows afterwards whether the object
    // survived the threads.
    support::TestDataFolder data;
    sim::FakeGraph graph;
    ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
    ASSERT_TRUE(plugin);
    ASSERT_EQ(plugin->SetFilterGraph(&graph, 0), E_NOTIMPL);

    std::vector<ComPtr<IUnknown>> interfaces;
    for (size_t id = 1; id < kIdentifierCount; ++id) {
        interfaces.push_back(QueryRaw(plugin.Get(), kIdentifiers[id].iid));
        ASSERT_TRUE(interfaces.back());
    }
    // Eight: one for plugin and seven for the vector. These stay in place while the threads run,
    // so the object cannot legitimately be destroyed meanwhile.
    const ULONG held = RefCountOf(plugin.Get());

    constexpr int kThreads = 8;
    constexpr int kRounds = 5000;
    // The threads only add to these atomics, and the verdict is given once after they have
    // finished, instead of one failure message for each of up to 40,000 rounds.
    std::atomic<int> countsTooLow{0};
    std::atomic<int> failedQueries{0};
    support::RunOnThreadsAtOnce(kThreads, [&](int t) {
        for (int round = 0; round < kRounds; ++round) {
            // Moves on to another interface each round, so the threads keep changing the shared
            // count through different interface pointers.
            IUnknown* through = interfaces[(t + round) % kInterfaceCount].Get();
            // Every other thread only drops what it took, so no answer
            // may fall below what the test itself holds.
            if (through->AddRef() <= held) ++countsTooLow;
            IUnknown* other = nullptr;
            // The factor 3 sets the threads apart: in round 0, t = 1 asks for entry 3 and t = 2
            // for entry 6. IUnknown, entry 0, is included here.
            const Identifier& id = kIdentifiers[(t * 3 + round) % kIdentifierCount];
            if (through->QueryInterface(id.iid, reinterpret_cast<void**>(&other)) != S_OK ||
                !other) {
                // Nothing is released on this path, since a failed query handed out no reference.
                ++failedQueries;
            } else if (other->Release() <= held) {
                // The thread still holds the reference from AddRef at this point, so the answer
                // must stay above held, not merely equal to it.
                ++countsTooLow;
            }
            // This was the thread's last reference, so exactly held is allowed here when no other
            // thread has one out; hence < and not <=.
            if (through->Release() < held) ++countsTooLow;
        }
    });

    EXPECT_EQ(countsTooLow.load(), 0);
    EXPECT_EQ(failedQueries.load(), 0);
    EXPECT_EQ(RefCountOf(plugin.Get()), held);
    EXPECT_EQ(graph.RefCount(), 1) << "the object was destroyed while still referenced";

    // The vector's references have to go first, otherwise the release through plugin would not be
    // the last one and could not return 0.
    interfaces.clear();
    EXPECT_EQ(plugin.Detach()->Release(), 0u);
    EXPECT_EQ(graph.RefCount(), 0);
}

}  // namespace
