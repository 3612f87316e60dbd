// Bad input from the host, in tables: null pointers in every pointer
// argument, lengths and numbers at and past their ends, names of every
// awkward length and make-up. Buffers the plug-in must read or write exactly
// end at an inaccessible page, so one byte too many stops the program.
// Every refusal sends nothing, writes nothing and leaves every count.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FolderSnapshot.h"
#include "GuardedBuffer.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using support::ComPtr;
using support::GuardedBuffer;

constexpr auto& kPositionFile = contract::kPositionFile;
const HRESULT kSmallBuffer = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);

// Used both as a class id and as an interface id, together with a null output address. The
// expected answer there is E_POINTER, so the address has to be judged before the id.
const GUID kUnknownClass = {
    0x0BADF00D, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}};

// Fixture with one plug-in object held through three interfaces, over a position file with two
// records. Members are destroyed in reverse order of declaration, so the folder, the tuner and the
// graph outlive the interface pointers if a test stops early.
class BadInput : public testing::Test {
protected:
    // The order matters: the file is there before the object is made, the reference counts are
    // taken once the graph holds the tuner but before the plug-in exists, and the snapshot comes
    // last so that it shows the folder as the test finds it.
    void SetUp() override {
        data_.Write(kPositionFile, "[Position]\r\n0=2\r\n1=Astra,1\r\n2=Hotbird,2\r\n");
        ASSERT_EQ(graph_.AddFilter(&tuner_, contract::kTunerFilterName), S_OK);
        graphRefs_ = graph_.RefCount();
        tunerRefs_ = tuner_.RefCount();
        plugin_ = support::CreatePlugin();
        ASSERT_TRUE(plugin_);
        diseqc_ = support::DiseqcOf(plugin_.Get());
        responder_ = support::Query<IKsPropertySet>(plugin_.Get(), contract::kIID_IKsPropertySet);
        ASSERT_TRUE(diseqc_ && responder_);
        files_ = support::SnapshotOf(data_.Path());
    }

    // gtest calls this even when SetUp stopped at a failed assertion, hence the check of plugin_.
    // The other two interfaces count on the same object and go first; then Detach gives up the
    // pointer without releasing it, so that the explicit Release can be seen to return 0.
    void TearDown() override {
        diseqc_.Reset();
        responder_.Reset();
        if (plugin_) {
            EXPECT_EQ(plugin_.Detach()->Release(), 0u);
        }
        // With the object gone, the counts must be back at what SetUp recorded. A reference taken
        // while attaching or linking and not given back shows up here.
        EXPECT_EQ(graph_.RefCount(), graphRefs_);
        EXPECT_EQ(tuner_.RefCount(), tunerRefs_);
        EXPECT_EQ(tuner_.OutstandingReferences(), 0);
    }

    // E_NOTIMPL is the expected answer although the graph is taken: messages sent afterwards reach
    // the tuner in it.
    void Attach() { ASSERT_EQ(plugin_->SetFilterGraph(&graph_, 0), E_NOTIMPL); }
    // Linked, with the driver's record cleared.
    void AttachAndLink() {
        Attach();
        const BYTE halt[] = {0xE0, 0x31, 0x60};
        // Attaching alone doesn't show that the driver can be reached, so one message goes
        // through. Its calls are then cleared, which lets ExpectUntouched ask for zero.
        ASSERT_EQ(diseqc_->SendDiseqcMessage(halt, sizeof halt, 0, 0), S_OK);
        tuner_.Driver().ClearCalls();
    }

    size_t DriverCalls() { return tuner_.Driver().Calls().size(); }
    std::vector<sim::DriverBlock> Sent() { return tuner_.Driver().SentBlocks(); }

    // Nothing reached the driver or the files, and the object holds what it
    // held before.
    void ExpectUntouched() {
        EXPECT_EQ(DriverCalls(), 0u);
        EXPECT_EQ(support::DifferencesOf(files_, support::SnapshotOf(data_.Path())), "");
        // One reference for each pointer the fixture holds. A test that keeps another interface
        // pointer to this object must release it before calling ExpectUntouched.
        EXPECT_EQ(support::RefCountOf(plugin_.Get()), 3u);  // plug-in, diseqc, responder
        LONG count = 0;
        EXPECT_EQ(diseqc_->GetPositionCount(&count), S_OK);
        // These are the two records from SetUp, so this helper no longer fits once a new name has
        // been stored.
        EXPECT_EQ(count, 2);
    }

    support::TestDataFolder data_;
    sim::SimTunerFilter tuner_;
    sim::FakeGraph graph_;
    LONG graphRefs_ = 0;
    LONG tunerRefs_ = 0;
    ComPtr<IBDAPlugin> plugin_;
    ComPtr<IDiseqcControl> diseqc_;
    ComPtr<IKsPropertySet> responder_;
    support::FolderSnapshot files_;
};

struct NullCase {
    const char* call;
    // A callable and not a stored result, because the same call is made twice, first without a
    // graph and then linked. The lambdas refer to locals of the test, which must outlive the
    // table.
    std::function<HRESULT()> invoke;
    HRESULT expected;
};

TEST_F(BadInput, NullPointersAreRefusedEverywhereWithNothingDone) {
    // A pattern for FindPosition's output. A null name must leave it alone, unlike a name that
    // isn't found, which sets the number to 0.
    LONG untouched = 0x5A5A5A5A;
    BYTE data[4] = {0xCC, 0xCC, 0xCC, 0xCC};
    DWORD returned = 0xCCCCCCCC;
    IBDAPlugin* plugin = plugin_.Get();
    IDiseqcControl* diseqc = diseqc_.Get();
    IKsPropertySet* responder = responder_.Get();
    const CreateBDAPluginFn create = support::PluginModule::Instance().Create();
    const GetPluginIDListFn idList = support::PluginModule::Instance().IdList();
    // Starts as a non-null value so that its clearing can be seen; it is compared but not called
    // through.
    IBDAPlugin* created = reinterpret_cast<IBDAPlugin*>(&untouched);
    // The rows fix the exact code, since some methods answer E_POINTER and others E_INVALIDARG.
    // The 1 expected from GetPluginIDList is its plain return value, cast to fit the table, and
    // not an error.
    const std::vector<NullCase> cases = {
        {"CreateBDAPlugin(null class)", [&] { return create(nullptr, &created); }, E_POINTER},
        {"CreateBDAPlugin(null address)",
         [&] { return create(&contract::kCLSID_SatTunerPlugin, nullptr); }, E_POINTER},
        {"CreateBDAPlugin(unknown class, null address)",
         [&] { return create(&kUnknownClass, nullptr); }, E_POINTER},
        {"CreateBDAPlugin(null, null)", [&] { return create(nullptr, nullptr); }, E_POINTER},
        {"GetPluginIDList(null, 0)", [&] { return static_cast<HRESULT>(idList(nullptr, 0)); }, 1},
        {"GetPluginIDList(null, 5)", [&] { return static_cast<HRESULT>(idList(nullptr, 5)); }, 1},
        {"QueryInterface via IBDAPlugin",
         [&] { return plugin->QueryInterface(contract::kIID_IDiseqcControl, nullptr); }, E_POINTER},
        {"QueryInterface via IDiseqcControl",
         [&] { return diseqc->QueryInterface(contract::kIID_IKsPropertySet, nullptr); }, E_POINTER},
        {"QueryInterface via IKsPropertySet",
         [&] { return responder->QueryInterface(kUnknownClass, nullptr); }, E_POINTER},
        {"SetFilterGraph", [&] { return plugin->SetFilterGraph(nullptr, 0); }, E_POINTER},
        {"put_Name", [&] { return plugin->put_Name(nullptr); }, E_POINTER},
        {"get_Name", [&] { return plugin->get_Name(nullptr); }, E_POINTER},
        {"Tune", [&] { return plugin->Tune(nullptr); }, E_POINTER},
        {"SendDiseqcMessage(null, 0)", [&] { return diseqc->SendDiseqcMessage(nullptr, 0, 0, 0); },
         E_INVALIDARG},
        {"SendDiseqcMessage(null, 3)", [&] { return diseqc->SendDiseqcMessage(nullptr, 3, 0, 0); },
         E_INVALIDARG},
        {"SendDiseqcMessage(null, 151)",
         [&] { return diseqc->SendDiseqcMessage(nullptr, 151, 0, 0); }, E_INVALIDARG},
        {"SendDiseqcMessage(null, 0xFFFFFFFF)",
         [&] { return diseqc->SendDiseqcMessage(nullptr, 0xFFFFFFFF, 0, 0); }, E_INVALIDARG},
        {"GetCapability", [&] { return diseqc->GetCapability(nullptr); }, E_POINTER},
        {"GetPositionCount", [&] { return diseqc->GetPositionCount(nullptr); }, E_INVALIDARG},
        {"GetPositionName(0, null, 260)",
         [&] { return diseqc->GetPositionName(0, nullptr, MAX_PATH); }, E_INVALIDARG},
        {"GetPositionName(past the end, null, 0)",
         [&] { return diseqc->GetPositionName(0xFFFFFFFF, nullptr, 0); }, E_INVALIDARG},
        {"GotoPositionByName", [&] { return diseqc->GotoPositionByName(nullptr); }, E_INVALIDARG},
        {"FindPosition(null name)", [&] { return diseqc->FindPosition(nullptr, &untouched); },
         E_INVALIDARG},
        {"FindPosition(null number)", [&] { return diseqc->FindPosition("Astra", nullptr); },
         E_INVALIDARG},
        {"FindPosition(null, null)", [&] { return diseqc->FindPosition(nullptr, nullptr); },
         E_INVALIDARG},
        {"StorePosition", [&] { return diseqc->StorePosition(nullptr); }, E_INVALIDARG},
        {"responder Get(null data)",
         [&] {
             return responder->Get(contract::kHostQuerySet, contract::kHostQueryProperty, nullptr,
                                   0, nullptr, 4, &returned);
         },
         E_POINTER},
        {"responder Get(null returned size)",
         [&] {
             return responder->Get(contract::kHostQuerySet, contract::kHostQueryProperty, nullptr,
                                   0, data, sizeof data, nullptr);
         },
         E_POINTER},
        {"responder QuerySupported",
         [&] {
             return responder->QuerySupported(contract::kHostQuerySet, contract::kHostQueryProperty,
                                              nullptr);
         },
         E_POINTER},
        {"responder Set(nulls)",
         [&] {
             return responder->Set(contract::kHostQuerySet, contract::kHostQueryProperty, nullptr,
                                   0, nullptr, 0);
         },
         E_NOTIMPL},
    };
    // With no graph, and again with the driver linked: a refusal never
    // reaches the driver either way.
    for (bool linked : {false, true}) {
        // The round without a graph has to come first, since nothing in the loop undoes a link.
        if (linked) AttachAndLink();
        for (const NullCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.call << (linked ? ", linked" : ", no graph"));
            EXPECT_EQ(c.invoke(), c.expected);
            ExpectUntouched();
        }
    }
    EXPECT_EQ(untouched, 0x5A5A5A5A);
    EXPECT_EQ(created, nullptr);  // the null class pointer clears the address
    EXPECT_EQ(returned, 0xCCCCCCCCu);
    EXPECT_EQ(data[0], 0xCC);
}

// Calling a COM object starts with reading its method table pointer from its first bytes. Both
// addresses here are non-null, so a null check can't catch them; the plug-in has to answer
// E_POINTER when that read faults.
TEST_F(BadInput, ATuneRequestThatCannotBeReadIsRefused) {
    AttachAndLink();
    GuardedBuffer nothing(0);  // its only byte is the guard page itself
    EXPECT_EQ(plugin_->Tune(reinterpret_cast<ITuneRequest*>(nothing.End())), E_POINTER);
    GuardedBuffer tooShort(3);
    // Three bytes are fewer than a pointer has, so the read starts in accessible memory and runs
    // into the guard page.
    EXPECT_EQ(plugin_->Tune(reinterpret_cast<ITuneRequest*>(tooShort.Data())), E_POINTER);
    ExpectUntouched();
}

struct LengthCase {
    ULONG length;     // the length the host gives
    size_t readable;  // bytes really there, ending at the guard
    HRESULT expected;
};

TEST_F(BadInput, MessagesAreReadToTheirLengthAndNoFurther) {
    AttachAndLink();
    // 151 bytes is the longest message accepted. Longer lengths come with just 151 readable bytes,
    // so they must be refused before the message is read to its stated end. 0x197 is 407, or 256 +
    // 151: cut to one byte before the check, it would pass as 151.
    const LengthCase cases[] = {
        {0, 0, S_OK},
        {1, 1, S_OK},
        {3, 3, S_OK},
        {150, 150, S_OK},
        {151, 151, S_OK},
        {152, 151, E_INVALIDARG},
        {256, 151, E_INVALIDARG},    // low 8 bits 0
        {0x197, 151, E_INVALIDARG},  // low 8 bits 151
        {0x7FFFFFFF, 151, E_INVALIDARG},
        {0xFFFFFFFF, 151, E_INVALIDARG},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        GuardedBuffer message(c.readable);
        // Fills with 1, 2, 3 and so on up to 151, so no byte is 0 and a lost or shifted byte can
        // be told from padding.
        for (size_t i = 0; i < c.readable; ++i) message.Data()[i] = static_cast<BYTE>(i + 1);
        tuner_.Driver().ClearCalls();
        EXPECT_EQ(diseqc_->SendDiseqcMessage(message.Data(), c.length, 0xFFFFFFFF, 0x80000000),
                  c.expected);
        const std::vector<sim::DriverBlock> sent = Sent();
        if (FAILED(c.expected)) {
            EXPECT_EQ(DriverCalls(), 0u);
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        // Zeroed first, so comparing the encoded bytes also demands zeros after the message. The
        // extreme values given as the last two arguments appear nowhere in it and must leave no
        // trace in what is sent.
        sim::DriverBlock expected = {};
        memcpy(expected.message, message.Data(), c.readable);
        expected.messageLength = static_cast<BYTE>(c.length);
        expected.command = contract::kCommandDiseqc;
        EXPECT_EQ(tuner_.Driver().OfferedBytes().back(), expected.Encode());
    }
}

TEST_F(BadInput, SwitchTypesAndCommandsPastTheirEndsSendNothing) {
    const ULONG values[] = {0, 3, 4, 0x1FF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (bool attached : {false, true}) {
        if (attached) AttachAndLink();
        for (ULONG command : {10ul, 11ul, 0x7FFFFFFFul, 0x80000000ul, 0xFFFFFFFFul}) {
            SCOPED_TRACE(testing::Message() << "command " << command);
            EXPECT_EQ(diseqc_->PositionerCommand(command, 0xFF, 0xFF), E_FAIL);
        }
        for (LONG number : {0L, -1L, 3L, 256L, LONG(0x7FFFFFFF), LONG(0x80000000)}) {
            SCOPED_TRACE(testing::Message() << "goto " << number);
            EXPECT_EQ(diseqc_->GotoPosition(number), E_FAIL);  // no record has it
        }
        if (!attached) continue;  // without a graph the link fails first
        for (ULONG type : {4ul, 5ul, 0x7FFFFFFFul, 0x80000000ul, 0xFFFFFFFFul}) {
            for (ULONG value : values) {
                SCOPED_TRACE(testing::Message() << "switch " << type << ", " << value);
                EXPECT_EQ(diseqc_->SetSwitch(type, value), E_FAIL);
            }
        }
    }
    ExpectUntouched();

    // In range, any value gives one well-formed block.
    for (ULONG type = 0; type <= 3; ++type) {
        for (ULONG value : values) {
            SCOPED_TRACE(testing::Message() << "switch " << type << ", " << value);
            tuner_.Driver().ClearCalls();
            EXPECT_EQ(diseqc_->SetSwitch(type, value), S_OK);
            const std::vector<sim::DriverBlock> sent = Sent();
            ASSERT_EQ(sent.size(), 1u);
            // Type 3 goes out as a four-byte message, the others as a switch command without
            // message bytes. The mask 0xF1 keeps the upper four bits and the lowest one: the
            // former must be set and the latter clear, so 0xF0 and 0xF6 pass while 0xF1 fails.
            if (type == 3) {
                EXPECT_EQ(sent[0].messageLength, 4);
                EXPECT_EQ(sent[0].message[3] & 0xF1, 0xF0);
            } else {
                EXPECT_EQ(sent[0].messageLength, 0);
                EXPECT_EQ(sent[0].command, ULONG(contract::kCommandSwitch));
            }
        }
    }
}

TEST_F(BadInput, PositionNamesFitTheirBufferExactlyOrAreRefused) {
    LONG count = 0;
    ASSERT_EQ(diseqc_->GetPositionCount(&count), S_OK);
    // Indexes start at 0, so with two records index 2 is the first past the end. 0x80000000 and
    // 0xFFFFFFFF would be negative as signed numbers and slip under a signed comparison with the
    // count.
    for (ULONG index : {ULONG(count), 0x7FFFFFFFul, 0x80000000ul, 0xFFFFFFFFul}) {
        SCOPED_TRACE(testing::Message() << "index " << index);
        GuardedBuffer buffer(8);
        EXPECT_EQ(diseqc_->GetPositionName(index, buffer.Chars(), 8), E_OUTOFMEMORY);
        EXPECT_EQ(buffer.Data()[0], 0xCC);
    }
    // "Hotbird" and its terminator: 8 bytes.
    GuardedBuffer none(0);
    EXPECT_EQ(diseqc_->GetPositionName(1, none.Chars(), 0), kSmallBuffer);
    GuardedBuffer short7(7);
    EXPECT_EQ(diseqc_->GetPositionName(1, short7.Chars(), 7), kSmallBuffer);
    // One byte short: the first byte becomes a terminator and the second keeps the buffer's fill,
    // so the host sees an empty string and not a cut name.
    EXPECT_EQ(short7.Data()[0], 0);
    EXPECT_EQ(short7.Data()[1], 0xCC);
    GuardedBuffer exact(8);
    EXPECT_EQ(diseqc_->GetPositionName(1, exact.Chars(), 8), S_OK);
    EXPECT_EQ(memcmp(exact.Data(), "Hotbird", 8), 0);
    GuardedBuffer padded(12);
    EXPECT_EQ(diseqc_->GetPositionName(1, padded.Chars(), 12), S_OK);
    // The literal has 7 letters, four written zeros and its own terminator, 12 bytes in all. The
    // five bytes after the name must therefore be 0 and no longer the 0xCC fill.
    EXPECT_EQ(memcmp(padded.Data(), "Hotbird\0\0\0\0", 12), 0);
    ExpectUntouched();
}

struct NameCase {
    std::string name;
    HRESULT expected;  // what StorePosition answers
};

// The limit comes from the whole entry: 257 characters plus a comma and a one-digit number make
// 259, and the terminator fills 260. With 258 characters the entry no longer fits. The five
// accepted names get the numbers 3 to 7, so the limit stays the same throughout the table.
TEST_F(BadInput, StoredNamesOfEveryLengthAreReadExactlyToTheirEnd) {
    AttachAndLink();
    // Each name sits at a guard page with its terminator as the last byte.
    // A new name gets number 3, so the entry adds ",3".
    const std::vector<NameCase> cases = {
        {"", S_OK},
        {"Astra 19.2E", S_OK},
        {"Astra, 19.2E", E_INVALIDARG},  // would end at the comma when read back
        {std::string(255, 'a'), S_OK},
        {std::string(256, 'b'), S_OK},
        {std::string(257, 'c'), S_OK},
        {std::string(258, 'd'), E_INVALIDARG},
        {std::string(259, 'e'), E_INVALIDARG},
        {std::string(260, 'f'), E_INVALIDARG},
        {std::string(1000, 'g'), E_INVALIDARG},
        {"Line\rbreak", E_INVALIDARG},
        {"Line\nbreak", E_INVALIDARG},
        {"\r\n[Position]\r\n0=0", E_INVALIDARG},
    };
    LONG expectedCount = 2;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name.size() << " bytes: " << c.name.substr(0, 16));
        const auto name = GuardedBuffer::NewText(c.name);
        tuner_.Driver().ClearCalls();
        LONG number = -1;
        EXPECT_EQ(diseqc_->FindPosition(name->Chars(), &number), E_FAIL);
        EXPECT_EQ(diseqc_->GotoPositionByName(name->Chars()), E_FAIL);
        const support::FolderSnapshot before = support::SnapshotOf(data_.Path());
        EXPECT_EQ(diseqc_->StorePosition(name->Chars()), c.expected);
        if (FAILED(c.expected)) {
            // The refusal must come before the positioner is told, or it would hold a slot that no
            // record names.
            EXPECT_EQ(DriverCalls(), 0u);
            EXPECT_EQ(support::DifferencesOf(before, support::SnapshotOf(data_.Path())), "");
            continue;
        }
        ++expectedCount;
        ASSERT_EQ(Sent().size(), 1u);
        // Read back through a buffer that fits exactly.
        GuardedBuffer back(c.name.size() + 1);
        // A new record goes to the end: the first store raises the count to 3 and is read back at
        // index 2.
        EXPECT_EQ(diseqc_->GetPositionName(static_cast<ULONG>(expectedCount - 1), back.Chars(),
                                           static_cast<ULONG>(back.Size())),
                  S_OK);
        EXPECT_EQ(std::string(back.Chars()), c.name);
    }
    LONG count = 0;
    EXPECT_EQ(diseqc_->GetPositionCount(&count), S_OK);
    EXPECT_EQ(count, expectedCount);
}

// The field takes 259 characters and a terminator: 259 come back whole, 260 lose the last one, and
// put_Name answers S_OK either way. Commas and line breaks, which StorePosition refuses, are kept
// here.
TEST_F(BadInput, PluginNamesOfEveryLengthAreCutToTheField) {
    const std::vector<std::wstring> names = {
        L"",
        L"Dish, roof\r\nnorth",
        std::wstring(255, L'a'),
        std::wstring(256, L'b'),
        std::wstring(259, L'c'),
        std::wstring(260, L'd'),
        std::wstring(1000, L'e'),
    };
    for (const std::wstring& name : names) {
        SCOPED_TRACE(testing::Message() << name.size() << " characters");
        const auto text = GuardedBuffer::NewWide(name);
        EXPECT_EQ(plugin_->put_Name(text->Wide()), S_OK);
        BSTR back = nullptr;
        EXPECT_EQ(plugin_->get_Name(&back), S_OK);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::wstring(back, SysStringLen(back)), name.substr(0, 259));
        SysFreeString(back);
    }
    ExpectUntouched();
}

// Under the double-byte code page 932 the second byte of a character can be
// a backslash or an ASCII letter; neither may be taken for one.
class BadInputDoubleByte : public BadInput {
protected:
    void SetUp() override {
        if (GetACP() != 932) GTEST_SKIP() << "needs the ANSI code page 932";
        BadInput::SetUp();
    }
};

TEST_F(BadInputDoubleByte, NamesWithDoubleByteCharactersRoundTripAndMatchExactly) {
    AttachAndLink();
    // 0x83 0x41 and 0x83 0x61 are two different katakana; their second
    // bytes are 'A' and 'a'. 0x95 0x5C ends in a backslash.
    const std::string katakanaA = "\x83\x41";
    // The two names differ by 0x20 in their second byte, just as 'A' and 'a' do. A comparison that
    // folds case byte by byte would take them for one name, and the second store would replace the
    // first record.
    const std::string katakanaOther = "\x83\x61";
    const std::string withBackslash = "Sat \x95\x5C\x8E\xA6";
    ASSERT_NE(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, katakanaOther.c_str(), -1, nullptr, 0),
              0);

    EXPECT_EQ(diseqc_->StorePosition(katakanaA.c_str()), S_OK);
    LONG number = -1;
    EXPECT_EQ(diseqc_->FindPosition(katakanaOther.c_str(), &number), E_FAIL);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(diseqc_->StorePosition(katakanaOther.c_str()), S_OK);
    EXPECT_EQ(diseqc_->StorePosition(withBackslash.c_str()), S_OK);
    EXPECT_EQ(diseqc_->FindPosition(("ab" + katakanaA).c_str(), &number), E_FAIL);
    EXPECT_EQ(diseqc_->StorePosition(("ab" + katakanaA).c_str()), S_OK);
    // ASCII letters do match regardless of case, so "AB" finds "ab". Its number is 6 because the
    // file from SetUp holds 1 and 2 and the three stores before it took 3, 4 and 5.
    EXPECT_EQ(diseqc_->FindPosition(("AB" + katakanaA).c_str(), &number), S_OK);
    EXPECT_EQ(number, 6);

    // A new object reads the same names back from the file.
    ComPtr<IBDAPlugin> again = support::CreatePlugin();
    ComPtr<IDiseqcControl> reread = support::DiseqcOf(again.Get());
    const std::pair<std::string, LONG> expected[] = {
        {katakanaA, 3}, {katakanaOther, 4}, {withBackslash, 5}, {"ab" + katakanaA, 6}};
    for (const auto& entry : expected) {
        EXPECT_EQ(reread->FindPosition(entry.first.c_str(), &number), S_OK);
        EXPECT_EQ(number, entry.second);
    }
    reread.Reset();
    EXPECT_EQ(again.Detach()->Release(), 0u);
}

TEST_F(BadInputDoubleByte, APluginNameIsCutBeforeAHalfCharacter) {
    const wchar_t hyou = L'\x8868';  // 0x95 0x5C in code page 932
    const std::wstring names[] = {std::wstring(130, hyou), L"a" + std::wstring(130, hyou)};
    for (const std::wstring& name : names) {
        const auto text = GuardedBuffer::NewWide(name);
        EXPECT_EQ(plugin_->put_Name(text->Wide()), S_OK);
        BSTR back = nullptr;
        EXPECT_EQ(plugin_->get_Name(&back), S_OK);
        ASSERT_NE(back, nullptr);
        // The field holds 259 bytes. 130 double-byte characters need 260, so the last one is
        // dropped whole, leaving 129 * 2 = 258. With "a" in front, 1 + 129 * 2 = 259 fits exactly,
        // which keeps 130 characters.
        const size_t kept = name[0] == L'a' ? 130 : 129;  // 259 and 258 bytes
        EXPECT_EQ(std::wstring(back, SysStringLen(back)), name.substr(0, kept));
        SysFreeString(back);
    }
}

}  // namespace
