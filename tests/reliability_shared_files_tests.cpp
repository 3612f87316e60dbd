// Several hosts over the same files. Two processes of four threads, each
// thread with an object of its own, storing at once: no entry lost, no
// number given twice. A process ended at random moments while it stores or
// registers, while this one reads the files as a host does: the position
// file is always whole and holds every store that had returned, and a
// registration that finds its entry in place leaves plugins.ini untouched.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PluginHost.h"
#include "TestDataFolder.h"

namespace {

using support::ComPtr;
using support::TestDataFolder;

constexpr char kPositionFile[] = "MotorPosition.ini";
constexpr char kRegistrationFile[] = "Plugins\\plugins.ini";
// Moments at which a child is ended, in milliseconds after it has finished
// a few operations: a store or a registration takes a few.
constexpr int kRounds = 200;
constexpr DWORD kLatestMoment = 25;
// Operations a child is let finish before that moment is counted from.
constexpr size_t kMostSettled = 3;

// plugin_child.exe beside this program, its standard output read line by
// line (it inherits this process's environment, so its data folder too).
class Child {
public:
    explicit Child(const std::string& arguments) {
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        HANDLE write = nullptr;
        if (!CreatePipe(&read_, &write, &inherited, 0)) return;
        SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write;
        startup.hStdError = write;
        std::string command = "\"" + sim::ProgramFolder() + "plugin_child.exe\" " + arguments;
        // Wine's process start can fail now and then on a loaded machine
        // (the last one was just ended): a few more tries, then the error.
        for (int attempt = 0; attempt < 5 && !process_; ++attempt) {
            PROCESS_INFORMATION started = {};
            if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &started)) {
                process_ = started.hProcess;
                CloseHandle(started.hThread);
            } else {
                startError_ = GetLastError();
            }
        }
        CloseHandle(write);
    }
    ~Child() {
        End();
        if (read_) CloseHandle(read_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return process_ != nullptr; }
    DWORD StartError() const { return startError_; }

    // The next line it said; "" once it is gone and all it said was read.
    std::string Line() {
        for (;;) {
            const size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                const std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            if (!ReadMore()) {
                std::string rest;
                rest.swap(pending_);
                return rest;
            }
        }
    }

    // Waits until it has said count lines that Line() has not yet given
    // (or is gone), and leaves them to Line(). Ending it only after so many
    // operations returned makes each round's work the same on a fast
    // machine and a slow one.
    void AwaitLines(size_t count) {
        while (static_cast<size_t>(std::count(pending_.begin(), pending_.end(), '\n')) < count) {
            if (!ReadMore()) return;
        }
    }

    // Lets it run for up to ms; true when it ended on its own.
    bool RunFor(DWORD ms) { return WaitForSingleObject(process_, ms) == WAIT_OBJECT_0; }

    // Lets it finish that many more operations, then ends it ms later, as a
    // crash would; false when it had stopped by itself before that.
    bool EndAfter(size_t operations, DWORD ms) {
        AwaitLines(operations);
        const bool ranOn = !RunFor(ms);
        End();
        return ranOn;
    }

    // Ends it where it stands, as a crash or a power cut would.
    void End() {
        if (!process_) return;
        TerminateProcess(process_, 99);
        WaitForSingleObject(process_, INFINITE);
        CloseHandle(process_);
        process_ = nullptr;
    }

    DWORD ExitCode() const {
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        return code;
    }

private:
    bool ReadMore() {
        char chunk[512];
        DWORD got = 0;
        if (!ReadFile(read_, chunk, sizeof chunk, &got, nullptr) || got == 0) return false;
        pending_.append(chunk, got);
        return true;
    }

    HANDLE process_ = nullptr;
    HANDLE read_ = nullptr;
    DWORD startError_ = ERROR_SUCCESS;
    std::string pending_;
};

// A host thread reading a file through the profile functions meanwhile, as
// hosts do now and then: each read holds the file open for a moment without
// delete sharing, which keeps a replace waiting.
class HostReading {
public:
    explicit HostReading(std::function<void()> read) : read_(std::move(read)) {
        thread_ = std::thread([this] {
            while (!stop_) {
                read_();
                ++reads_;
                Sleep(1);  // the pace of a host's reads, not a wait for anything
            }
        });
    }
    ~HostReading() {
        stop_ = true;
        thread_.join();
    }
    HostReading(const HostReading&) = delete;
    HostReading& operator=(const HostReading&) = delete;

    int Reads() const { return reads_; }

private:
    std::function<void()> read_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reads_{0};
    std::thread thread_;
};

// What a new object loads from the file.
std::vector<std::string> NamesOfANewObject() {
    ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
    ComPtr<IDiseqcControl> store = support::DiseqcOf(plugin.Get());
    if (!store) return {"<no object>"};
    std::vector<std::string> names = support::PositionNames(store.Get());
    store.Reset();
    EXPECT_EQ(plugin.Detach()->Release(), 0u);
    return names;
}

// "WORD N ..." gives N, or -1 for another line.
long NumberAfter(const std::string& line, const std::string& word) {
    if (line.compare(0, word.size() + 1, word + " ") != 0) return -1;
    return std::strtol(line.c_str() + word.size() + 1, nullptr, 10);
}

TEST(SharedFiles, TwoProcessesOfFourThreadsStoringAtOnceLoseNoEntry) {
    TestDataFolder data;
    constexpr int kThreads = 4;
    constexpr int kNames = 15;
    const std::string event = "SatTunerContention-" + std::to_string(GetCurrentProcessId());
    HANDLE start = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
    ASSERT_NE(start, nullptr);
    const std::string counts = " " + std::to_string(kThreads) + " " + std::to_string(kNames) + " ";
    Child first("contend East" + counts + event);
    Child second("contend West" + counts + event);
    ASSERT_TRUE(first.Started() && second.Started());
    ASSERT_EQ(first.Line(), "ready");
    ASSERT_EQ(second.Line(), "ready");
    SetEvent(start);  // all eight threads at once
    for (Child* child : {&first, &second}) {
        ASSERT_TRUE(child->RunFor(120000)) << "still storing after two minutes";
        EXPECT_EQ(child->ExitCode(), 0u) << child->Line();
    }
    CloseHandle(start);

    std::set<std::string> stored;
    for (const char* prefix : {"East", "West"}) {
        for (int t = 0; t < kThreads; ++t) {
            for (int k = 0; k < kNames; ++k) {
                stored.insert(std::string(prefix) + " " + std::to_string(t) + "-" +
                              std::to_string(k));
            }
        }
    }
    // The file read key by key: every name once, each with its own number.
    const std::string path = data.FilePath(kPositionFile);
    EXPECT_EQ(GetPrivateProfileIntA("Position", "0", 0, path.c_str()), 120u);
    std::map<std::string, LONG> numberOf;
    std::set<LONG> numbers;
    for (int k = 1; k <= 120; ++k) {
        char value[MAX_PATH] = {};
        GetPrivateProfileStringA("Position", std::to_string(k).c_str(), "", value, MAX_PATH,
                                 path.c_str());
        const std::string entry = value;
        const size_t comma = entry.find(',');
        ASSERT_NE(comma, std::string::npos) << "key " << k << ": " << entry;
        const LONG number = std::atoi(entry.c_str() + comma + 1);
        EXPECT_TRUE(numberOf.emplace(entry.substr(0, comma), number).second) << entry;
        EXPECT_TRUE(numbers.insert(number).second) << entry;
        EXPECT_GE(number, 1);
        EXPECT_LE(number, 127);
    }
    EXPECT_EQ(numberOf.size(), stored.size());
    for (const std::string& name : stored) EXPECT_EQ(numberOf.count(name), 1u) << name;

    // And a new object holds them all, with the same numbers.
    ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
    ComPtr<IDiseqcControl> store = support::DiseqcOf(plugin.Get());
    ASSERT_TRUE(store);
    const std::vector<std::string> names = support::PositionNames(store.Get());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), stored);
    EXPECT_EQ(names.size(), stored.size());
    for (const auto& [name, number] : numberOf) {
        LONG found = 0;
        EXPECT_EQ(store->FindPosition(name.c_str(), &found), S_OK) << name;
        EXPECT_EQ(found, number) << name;
    }
    store.Reset();
    EXPECT_EQ(plugin.Detach()->Release(), 0u);
}

TEST(SharedFiles, AStoreEndedAtAnyMomentLeavesEveryReturnedStoreInTheFile) {
    TestDataFolder data;
    const std::string path = data.FilePath(kPositionFile);
    // The count a host reads never goes back, as it would from a cut file.
    std::atomic<LONG> highestCount{0};
    std::atomic<int> wentBack{0};
    HostReading host([&] {
        const LONG count =
            static_cast<LONG>(GetPrivateProfileIntA("Position", "0", 0, path.c_str()));
        if (count < highestCount) ++wentBack;
        if (count > highestCount) highestCount = count;
    });

    std::mt19937 random(20250311u);
    std::vector<std::string> expected;  // what the file holds, in order
    long next = 1;                      // the name the next child stores first
    size_t awaited = 0;                 // operations the children were let finish
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Child child("store " + std::to_string(next));
        ASSERT_TRUE(child.Started()) << "error " << child.StartError();
        ASSERT_EQ(child.Line(), "ready");
        const size_t settled = random() % (kMostSettled + 1);
        awaited += settled;
        ASSERT_TRUE(child.EndAfter(settled, random() % (kLatestMoment + 1))) << "it stopped itself";

        long inFlight = next;
        for (std::string line = child.Line(); !line.empty(); line = child.Line()) {
            const long stored = NumberAfter(line, "stored");
            const long failed = NumberAfter(line, "failed");
            ASSERT_TRUE(stored >= 0 || failed >= 0) << line;
            if (stored >= 0) expected.push_back("Site " + std::to_string(stored));
            inFlight = (stored >= 0 ? stored : failed) + 1;
        }
        std::vector<std::string> names = NamesOfANewObject();
        // The store under way when the child was ended may have got in.
        if (names.size() == expected.size() + 1 &&
            names.back() == "Site " + std::to_string(inFlight)) {
            expected.push_back(names.back());
        }
        ASSERT_EQ(names, expected);
        next = inFlight + 1;
    }
    EXPECT_EQ(wentBack.load(), 0);
    EXPECT_GT(host.Reads(), kRounds);
    EXPECT_GE(expected.size(), awaited);
    EXPECT_GT(expected.size(), static_cast<size_t>(kRounds)) << "too few stores to tell";
    printf("  %d rounds, %zu stores in the file (%zu awaited), %d reads meanwhile\n", kRounds,
           expected.size(), awaited, host.Reads());
}

// plugins.ini is the host's, written in place as the host writes it; a
// registration that finds its entry there writes nothing, so ending one at
// any moment leaves the file as it was, to the byte and to the time.
TEST(SharedFiles, ARegistrationEndedAtAnyMomentLeavesARegisteredPluginsIniAsItWas) {
    TestDataFolder data;
    const std::string path = data.FilePath(kRegistrationFile);
    ASSERT_TRUE(CreateDirectoryA(data.Path().c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(data.FilePath("Plugins").c_str(), nullptr));
    const std::string before =
        "[Other Card]\r\nDriver=other.dll\r\n[KRVCard DVBS BDA Tuner/Demod]\r\n"
        "Driver=SatTunerPlugin.dll\r\nOrder=2\r\nNetworkType=DVB_Satellite\r\n[Last]\r\n"
        "Key=Value\r\n";
    data.Write(kRegistrationFile, before);
    WIN32_FILE_ATTRIBUTE_DATA written = {};
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &written));

    // The other plug-ins' entries are there for every read a host makes.
    std::atomic<int> missed{0};
    HostReading host([&] {
        char driver[MAX_PATH] = {};
        char key[MAX_PATH] = {};
        GetPrivateProfileStringA("Other Card", "Driver", "", driver, MAX_PATH, path.c_str());
        GetPrivateProfileStringA("Last", "Key", "", key, MAX_PATH, path.c_str());
        if (std::string(driver) != "other.dll" || std::string(key) != "Value") ++missed;
    });

    std::mt19937 random(20250312u);
    int registrations = 0;
    size_t awaited = 0;  // operations the children were let finish
    const std::string arguments = "register \"" + sim::ProgramFolder() + "SatTunerPlugin.dll\"";
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Child child(arguments);
        ASSERT_TRUE(child.Started()) << "error " << child.StartError();
        ASSERT_EQ(child.Line(), "ready");
        const size_t settled = random() % (kMostSettled + 1);
        awaited += settled;
        ASSERT_TRUE(child.EndAfter(settled, random() % (kLatestMoment + 1))) << "it stopped itself";

        for (std::string line = child.Line(); !line.empty(); line = child.Line()) {
            ASSERT_GE(NumberAfter(line, "registered"), 0) << line;
            ++registrations;
        }
        ASSERT_EQ(data.Read(kRegistrationFile), before);
        WIN32_FILE_ATTRIBUTE_DATA now = {};
        ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &now));
        ASSERT_EQ(CompareFileTime(&now.ftLastWriteTime, &written.ftLastWriteTime), 0);
    }
    EXPECT_EQ(missed.load(), 0);
    EXPECT_FALSE(data.Exists("Plugins\\plugins.ini.lock"));
    EXPECT_GE(static_cast<size_t>(registrations), awaited);
    EXPECT_GT(registrations, kRounds) << "too few registrations to tell";
    printf("  %d rounds, %d registrations returned (%zu awaited), %d reads meanwhile\n", kRounds,
           registrations, awaited, host.Reads());
}

}  // namespace
