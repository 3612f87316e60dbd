// The plug-in's own IKsPropertySet: the host may read one property of its
// query set, which always holds 2; nothing can be written, and no other
// property is known. It is never the tuner pin's property set.
#include <gtest/gtest.h>

#include <windows.h>
#include <wrl/client.h>

#include <cstring>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using Microsoft::WRL::ComPtr;

using contract::kHostQuerySet;
using contract::kIID_IKsPropertySet;
// The labels in the table below call this id 49, which makes 48 and 50 its direct neighbours.
constexpr DWORD kAnswered = contract::kHostQueryProperty;

constexpr BYTE kFill = 0xCD;
// Four kFill bytes as one DWORD, for output words that must come back as they went in.
constexpr DWORD kUntouchedWord = 0xCDCDCDCD;

struct Property {
    const char* name;
    GUID set;
    DWORD id;
};

// Neighbours of the answered property: other ids of its set, the same id
// in other sets.
const Property kOtherProperties[] = {
    {"query set, 48", kHostQuerySet, 48},
    {"query set, 50", kHostQuerySet, 50},
    {"query set, 0", kHostQuerySet, 0},
    {"query set, 49 + 256", kHostQuerySet, kAnswered + 256},
    {"driver set, 49", contract::kTunerExtSet, kAnswered},
    {"null set, 49", {}, kAnswered},
    {"query set with its last byte off, 49",
     {0x3C78B8E2, 0x6C4D, 0x11D1, {0xAD, 0xE2, 0x00, 0x00, 0xF8, 0x75, 0x4B, 0x42}},
     kAnswered},
};

// Copies the bytes instead of casting the pointer, so alignment does not matter. The vector must
// hold at least four bytes; the callers here pass 8 or 64.
DWORD FirstWord(const std::vector<BYTE>& bytes) {
    DWORD word = 0;
    memcpy(&word, bytes.data(), sizeof word);
    return word;
}

class PropertyResponder : public ::testing::Test {
protected:
    void SetUp() override {
        plugin = support::CreatePlugin();
        ASSERT_TRUE(plugin);
        // A second reference on the same plug-in, taken through its other interface.
        responder = support::Query<IKsPropertySet>(plugin.Get(), kIID_IKsPropertySet);
        ASSERT_TRUE(responder);
    }

    void TearDown() override {
        // The order matters: with the responder gone only the fixture's own reference is left, so
        // the count must read 1 and the final Release must return 0. A pointer leaked by a test
        // shows up in either check.
        responder.Reset();
        // Reached with no plug-in when SetUp stopped at its first assertion.
        if (!plugin) return;
        EXPECT_EQ(support::RefCountOf(plugin.Get()), 1u);
        EXPECT_EQ(plugin.Detach()->Release(), 0u);
    }

    // The answered property reads 2 again, unchanged by whatever came before.
    void ExpectStillAnswered() {
        // Filled with 0xCD beforehand, so the 2 found afterwards can only have been written by
        // this call.
        std::vector<BYTE> buffer(8, kFill);
        DWORD returned = 0;
        // The return code says nothing about success here: the value is delivered along with
        // E_NOTIMPL, so the buffer and the returned size have to be checked.
        EXPECT_EQ(responder->Get(kHostQuerySet, kAnswered, nullptr, 0, buffer.data(), 4, &returned),
                  E_NOTIMPL);
        EXPECT_EQ(FirstWord(buffer), 2u);
        EXPECT_EQ(returned, 4u);
    }

    support::TestDataFolder data;
    ComPtr<IBDAPlugin> plugin;
    ComPtr<IKsPropertySet> responder;
};

TEST_F(PropertyResponder, GetOfTheAnsweredPropertyWritesTwoAndItsSizeYetAnswersNotImpl) {
    struct Case {
        DWORD dataSize;
        bool withInstance;
    };
    // 4 is the smallest size that fits the answer, 5 is no multiple of a DWORD, and 64 is the
    // whole buffer. The returned size stays 4 for each, because it reports what was written and
    // not what was offered.
    const Case cases[] = {{4, false}, {5, true}, {64, false}, {64, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.dataSize) +
                     (c.withInstance ? ", with instance data" : ""));
        std::vector<BYTE> instance(16, kFill);
        // 64 bytes whatever size is passed on, so a write past the stated size lands in memory the
        // test can inspect: with size 4, bytes 4 to 63 must still be 0xCD.
        std::vector<BYTE> buffer(64, kFill);
        DWORD returned = kUntouchedWord;
        EXPECT_EQ(
            responder->Get(kHostQuerySet, kAnswered, c.withInstance ? instance.data() : nullptr,
                           c.withInstance ? 16 : 0, buffer.data(), c.dataSize, &returned),
            E_NOTIMPL);
        EXPECT_EQ(FirstWord(buffer), 2u);
        EXPECT_EQ(returned, 4u);
        // Four bytes, not one more; the instance data only read.
        EXPECT_EQ(std::vector<BYTE>(buffer.begin() + 4, buffer.end()),
                  std::vector<BYTE>(60, kFill));
        EXPECT_EQ(instance, std::vector<BYTE>(16, kFill));
    }
}

TEST_F(PropertyResponder, GetOfAnyOtherPropertyWritesNothing) {
    // The id 49 + 256 = 305 has the same low byte as 49, so it catches a comparison of that byte
    // alone; the set with one byte changed catches an incomplete comparison of the GUID.
    for (const Property& property : kOtherProperties) {
        SCOPED_TRACE(property.name);
        std::vector<BYTE> buffer(64, kFill);
        DWORD returned = kUntouchedWord;
        // Buffer, size and returned-size address are all usable, so the property is the only
        // reason for the refusal. The code is the same as for the answered property, and only the
        // untouched outputs tell the two apart.
        EXPECT_EQ(
            responder->Get(property.set, property.id, nullptr, 0, buffer.data(), 64, &returned),
            E_NOTIMPL);
        EXPECT_EQ(buffer, std::vector<BYTE>(64, kFill));
        EXPECT_EQ(returned, kUntouchedWord);
    }
}

TEST_F(PropertyResponder, GetWithoutRoomForTheAnswerWritesNothing) {
    struct Case {
        const char* name;
        bool withBuffer;
        DWORD dataSize;
        bool withReturned;
        HRESULT expected;
    };
    // Each row breaks one argument and keeps the others usable: a missing pointer gives E_POINTER,
    // a size below the four bytes of the answer E_INVALIDARG.
    const Case cases[] = {
        {"null buffer", false, 4, true, E_POINTER},
        {"null returned-size address", true, 4, false, E_POINTER},
        {"size 0", true, 0, true, E_INVALIDARG},
        {"size 1", true, 1, true, E_INVALIDARG},
        {"size 3", true, 3, true, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> buffer(8, kFill);
        DWORD returned = kUntouchedWord;
        EXPECT_EQ(responder->Get(kHostQuerySet, kAnswered, nullptr, 0,
                                 c.withBuffer ? buffer.data() : nullptr, c.dataSize,
                                 c.withReturned ? &returned : nullptr),
                  c.expected);
        // Sizes 1 and 3 must not get a part of the answer either.
        EXPECT_EQ(buffer, std::vector<BYTE>(8, kFill));
        EXPECT_EQ(returned, kUntouchedWord);
    }
}

TEST_F(PropertyResponder, QuerySupportedAddsTheGetBitAndKeepsTheCallersBits) {
    // The result is the old value with bit 0 added: 2 | 1 = 3, and 0xFFFFFFFE | 1 = 0xFFFFFFFF. A
    // plain assignment of 1 would fail on both.
    struct Case {
        DWORD before;
        DWORD after;
    };
    // Never the set bit (2): the property can't be written.
    const Case cases[] = {{0, 1}, {2, 3}, {1, 1}, {0xFFFFFFFE, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        DWORD support = c.before;
        EXPECT_EQ(responder->QuerySupported(kHostQuerySet, kAnswered, &support), S_OK);
        EXPECT_EQ(support, c.after);
    }
}

TEST_F(PropertyResponder, QuerySupportedOfAnyOtherPropertyIsNotImplAndLeavesTheFlags) {
    for (const Property& property : kOtherProperties) {
        SCOPED_TRACE(property.name);
        DWORD support = kUntouchedWord;
        EXPECT_EQ(responder->QuerySupported(property.set, property.id, &support), E_NOTIMPL);
        EXPECT_EQ(support, kUntouchedWord);
    }
}

TEST_F(PropertyResponder, QuerySupportedWithoutFlagsIsRefusedForEveryProperty) {
    EXPECT_EQ(responder->QuerySupported(kHostQuerySet, kAnswered, nullptr), E_POINTER);
    // An unknown property with a null address gives E_POINTER and not E_NOTIMPL, so the address is
    // checked before the property.
    for (const Property& property : kOtherProperties) {
        EXPECT_EQ(responder->QuerySupported(property.set, property.id, nullptr), E_POINTER)
            << property.name;
    }
}

TEST_F(PropertyResponder, SetIsNotImplAndChangesNothing) {
    // The one readable property goes first, since being readable must not make it writable.
    std::vector<Property> properties = {{"the answered property", kHostQuerySet, kAnswered}};
    properties.insert(properties.end(), std::begin(kOtherProperties), std::end(kOtherProperties));
    for (const Property& property : properties) {
        SCOPED_TRACE(property.name);
        std::vector<BYTE> instance(16, kFill);
        // Not the 2 that Get delivers, so a value stored by mistake would show in the last check
        // of this test.
        std::vector<BYTE> value(8, 0x07);
        EXPECT_EQ(responder->Set(property.set, property.id, instance.data(), 16, value.data(), 8),
                  E_NOTIMPL);
        // Null arguments get the same answer as usable ones; Set does not report E_POINTER.
        EXPECT_EQ(responder->Set(property.set, property.id, nullptr, 0, nullptr, 0), E_NOTIMPL);
        EXPECT_EQ(instance, std::vector<BYTE>(16, kFill));
        EXPECT_EQ(value, std::vector<BYTE>(8, 0x07));
    }
    ExpectStillAnswered();
}

// Once the plug-in is linked to the card's driver, a host asking the plug-in
// for IKsPropertySet still gets the plug-in's own responder, not the pin's.
TEST_F(PropertyResponder, IsTheObjectsOwnEvenWhenLinkedToTheDriver) {
    sim::SimTunerFilter tuner;  // outlives the graph that holds it
    sim::FakeGraph graph;
    ASSERT_EQ(graph.AddFilter(&tuner, contract::kTunerFilterName), S_OK);
    // Taken with the filter already in the graph, so it includes the graph's hold on the tuner.
    const LONG tunerCount = tuner.RefCount();
    ASSERT_EQ(plugin->SetFilterGraph(&graph, 0), E_NOTIMPL);

    // The first driver request makes the link.
    EXPECT_EQ(support::DiseqcOf(plugin.Get())->SetSwitch(contract::kSwitchNone, 0), S_OK);
    // Without a link there would be no pin's property set to confuse with the plug-in's own, and
    // the checks below would prove nothing.
    EXPECT_GT(tuner.Driver().RefCount(), 0) << "the plug-in did not link to the driver";
    // Recorded after SetSwitch, whose own requests would otherwise count against the query.
    const size_t driverCalls = tuner.Driver().Calls().size();

    // This extra reference ends with the test body, before TearDown expects a count of 1.
    const auto asked = support::Query<IKsPropertySet>(plugin.Get(), kIID_IKsPropertySet);
    EXPECT_EQ(asked.Get(), responder.Get());
    // The cast picks the driver's IKsPropertySet part, so two pointers of the same interface are
    // compared.
    EXPECT_NE(asked.Get(), static_cast<IKsPropertySet*>(&tuner.Driver()));
    ExpectStillAnswered();
    EXPECT_EQ(tuner.Driver().Calls().size(), driverCalls) << "the query reached the driver";

    // Detached again, the plug-in holds nothing of the graph or the tuner.
    EXPECT_EQ(plugin->ReleaseFilterGraph(), E_NOTIMPL);
    // Graph and tuner are locals, destroyed before TearDown releases the plug-in. A reference
    // still held then would make that release call into objects that no longer exist.
    EXPECT_EQ(graph.RefCount(), 0);
    EXPECT_EQ(tuner.OutstandingReferences(), 0);
    EXPECT_EQ(tuner.RefCount(), tunerCount);
}

}  // namespace
