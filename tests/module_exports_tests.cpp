// The module's two exports as a host calls them, and the module's own
// handle surviving the threads that come and go in the host process.
#include <gtest/gtest.h>

#include <windows.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <thread>

#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using Microsoft::WRL::ComPtr;

// As the host knows them (HostContract.h), not taken from the product's header.
constexpr const GUID& kPluginClass = contract::kCLSID_SatTunerPlugin;
constexpr const GUID& kProxyClass = contract::kCLSID_Proxy;
using contract::kHostQuerySet;
using contract::kIID_IUnknown;
constexpr GUID kSevenInterfaces[] = {
    contract::kIID_IBDAPlugin,           contract::kIID_IBDA_DigitalDemodulator,
    contract::kIID_IBDA_FrequencyFilter, contract::kIID_IBDA_SignalStatistics,
    contract::kIID_IBDA_Topology,        contract::kIID_IDiseqcControl,
    contract::kIID_IKsPropertySet,
};

constexpr GUID kFiller = {
    0x5E5E5E5E, 0x5E5E, 0x5E5E, {0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E}};

IBDAPlugin* const kStale = reinterpret_cast<IBDAPlugin*>(static_cast<uintptr_t>(0xBAADF00D));

CreateBDAPluginFn Create() { return support::PluginModule::Instance().Create(); }
GetPluginIDListFn IdList() { return support::PluginModule::Instance().IdList(); }

class ModuleExports : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Create(), nullptr) << "SatTunerPlugin.dll or CreateBDAPlugin is missing";
        ASSERT_NE(IdList(), nullptr) << "GetPluginIDList is missing";
    }

    support::TestDataFolder data;
};

TEST_F(ModuleExports, PluginIdListNamesThePluginClassInTheFirstEntryOnly) {
    struct Case {
        bool withList;
        ULONG capacity;
        bool firstWritten;
    };
    const Case cases[] = {
        {false, 0, false}, {false, 5, false}, {true, 0, false}, {true, 1, true}, {true, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.withList ? "list" : "null") + ", capacity " +
                     std::to_string(c.capacity));
        GUID list[5] = {kFiller, kFiller, kFiller, kFiller, kFiller};
        EXPECT_EQ(IdList()(c.withList ? list : nullptr, c.capacity), 1u);
        EXPECT_TRUE(IsEqualGUID(list[0], c.firstWritten ? kPluginClass : kFiller));
        for (int i = 1; i < 5; ++i) EXPECT_TRUE(IsEqualGUID(list[i], kFiller)) << "entry " << i;
    }
}

TEST_F(ModuleExports, EitherClassGivesANewPluginHoldingOneReference) {
    for (const GUID& classId : {kPluginClass, kProxyClass}) {
        const bool proxy = IsEqualGUID(classId, kProxyClass);
        SCOPED_TRACE(proxy ? "proxy class" : "plug-in class");
        IBDAPlugin* object = kStale;
        ASSERT_EQ(Create()(&classId, &object), S_OK);
        ASSERT_NE(object, nullptr);
        ASSERT_NE(object, kStale);

        // The one reference CreateBDAPlugin leaves, and nothing more.
        EXPECT_EQ(object->AddRef(), 2u);
        EXPECT_EQ(object->Release(), 1u);

        // The pointer handed out is the identity, and the object is the whole
        // plug-in: every interface is there and the responder answers.
        IUnknown* identity = nullptr;
        ASSERT_EQ(object->QueryInterface(kIID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
        EXPECT_EQ(identity, static_cast<IUnknown*>(object));
        identity->Release();
        for (const GUID& iid : kSevenInterfaces) {
            EXPECT_TRUE(support::Query<IUnknown>(object, iid));
        }
        auto responder = support::Query<IKsPropertySet>(object, kSevenInterfaces[6]);
        ASSERT_TRUE(responder);
        DWORD support = 0;
        EXPECT_EQ(responder->QuerySupported(kHostQuerySet, 49, &support), S_OK);

        // Each call builds its own object.
        ComPtr<IBDAPlugin> second;
        ASSERT_EQ(Create()(&classId, second.GetAddressOf()), S_OK);
        EXPECT_NE(second.Get(), object);
        EXPECT_EQ(support::RefCountOf(second.Get()), 1u);

        // The last Release destroys it, and the graph it held goes with it.
        sim::FakeGraph graph;
        EXPECT_EQ(object->SetFilterGraph(&graph, 0), E_NOTIMPL);
        EXPECT_EQ(graph.RefCount(), 1);
        responder.Reset();
        EXPECT_EQ(object->Release(), 0u);
        EXPECT_EQ(graph.RefCount(), 0);
    }
}

TEST_F(ModuleExports, UnknownClassGivesNoInterfaceAndANullPointer) {
    const GUID classes[] = {
        {},
        kIID_IUnknown,
        kSevenInterfaces[0],  // the plug-in interface is no class
        {0xDFC01A9B, 0x5803, 0x4772, {0xA5, 0xFB, 0xD7, 0x29, 0x59, 0x2F, 0x53, 0xEB}},
        {0x17CCA71A, 0xECD7, 0x11D0, {0xB9, 0x08, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}},
    };
    for (const GUID& classId : classes) {
        SCOPED_TRACE(::testing::PrintToString(classId.Data1));
        IBDAPlugin* object = kStale;
        EXPECT_EQ(Create()(&classId, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
    }
}

TEST_F(ModuleExports, NullAddressesAreRefused) {
    const GUID unknownClass = {};
    struct Case {
        const char* name;
        const GUID* classId;
        bool withObject;
    };
    const Case cases[] = {
        {"null class id", nullptr, true},
        {"null object address", &kPluginClass, false},
        {"null object address, proxy class", &kProxyClass, false},
        {"null object address, unknown class", &unknownClass, false},
        {"both null", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IBDAPlugin* object = kStale;
        EXPECT_EQ(Create()(c.classId, c.withObject ? &object : nullptr), E_POINTER);
        if (c.withObject) {
            EXPECT_EQ(object, nullptr);
        }
    }
}

// The module's handle is what registration names the plug-in by: threads
// starting and ending in the host (each one a notification to the module)
// must not change it.
TEST_F(ModuleExports, ThreadNotificationsLeaveTheModuleHandle) {
    const std::string registrationFile = data.FilePath(contract::kRegistrationFile);
    const auto registeredDriver = [&registrationFile] {
        char driver[MAX_PATH] = {};
        GetPrivateProfileStringA(contract::kRegistrationSection, contract::kDriverKey, "", driver,
                                 MAX_PATH, registrationFile.c_str());
        return std::string(driver);
    };
    const auto registerPlugin = [] {
        ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
        return plugin && plugin->RegisterPlugin() == S_OK;
    };

    // On a thread that started after the module was loaded...
    bool registered = false;
    std::thread([&] { registered = registerPlugin(); }).join();
    EXPECT_TRUE(registered);
    EXPECT_EQ(registeredDriver(), "SatTunerPlugin.dll");

    // ...and after that thread and another one have ended.
    std::thread([] {}).join();
    ASSERT_TRUE(DeleteFileA(registrationFile.c_str()));
    EXPECT_TRUE(registerPlugin());
    EXPECT_EQ(registeredDriver(), "SatTunerPlugin.dll");
}

}  // namespace
