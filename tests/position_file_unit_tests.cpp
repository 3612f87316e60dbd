// "MotorPosition.ini" read in one go gives the very list that reading it key
// by key gives: many generated files, ordinary and damaged, loaded both ways
// and compared record by record. Also runs under the code page 932.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "PositionFile.h"
#include "TestDataFolder.h"

namespace {

using support::TestDataFolder;

constexpr char kFile[] = "MotorPosition.ini";
// Limits how many keys KeyByKey reads, not the count it reports: "0=10001" gives a count of 10001
// with 10,000 records.
constexpr LONG kMostEntriesRead = 10000;

// The equality operator lets the last test compare a whole list at once; ExpectTheSameList
// compares field by field to name the record that differs.
struct Record {
    std::string name;
    LONG number;
    bool operator==(const Record& other) const {
        return name == other.name && number == other.number;
    }
};

// The count is the number read from key "0" and may differ from the number of records: a count of
// -1 comes with no records at all.
struct Loaded {
    LONG count = 0;
    std::vector<Record> records;
};

// The list as the keys read one by one give it: the count from key "0"
// (GetPrivateProfileIntA), then keys 1 to the count, at most 10,000, each
// read into 260 zeroed bytes (GetPrivateProfileStringA) and split at the
// first comma, the rest read by StrToIntA.
Loaded KeyByKey(const std::string& path) {
    // This is the reference the one-read loader is measured against, so it leaves parsing to the
    // Windows calls themselves. A missing file gives count 0 and no records.
    Loaded loaded;
    if (!PathFileExistsA(path.c_str())) return loaded;
    // The call returns an unsigned value. The cast turns "-1" back into -1, and the loop below
    // then reads nothing.
    loaded.count = static_cast<LONG>(GetPrivateProfileIntA("Position", "0", 0, path.c_str()));
    const LONG entries = loaded.count < kMostEntriesRead ? loaded.count : kMostEntriesRead;
    // A record is added for a missing key too, with an empty name and the number 0, so record i
    // stays the one for key i + 1.
    for (LONG k = 1; k <= entries; ++k) {
        char value[MAX_PATH] = {};
        GetPrivateProfileStringA("Position", std::to_string(k).c_str(), "", value, MAX_PATH,
                                 path.c_str());
        const char* comma = strchr(value, ',');
        // Without a comma the whole value serves as the name and also as the source of the number:
        // "7" gives the name "7" and the number 7.
        std::string name = comma ? std::string(value, static_cast<size_t>(comma - value)) : value;
        if (name.size() > MAX_PATH - 1) name.resize(MAX_PATH - 1);
        loaded.records.push_back({name, StrToIntA(comma ? comma + 1 : value)});
    }
    return loaded;
}

// Converts the loader's own types into the same Loaded that KeyByKey returns. The HRESULT travels
// separately, so a test can look at both the error and whatever was read.
Loaded InOneRead(const std::string& path, HRESULT* result) {
    sattuner::PositionFileContents contents;
    *result = sattuner::ReadPositionFile(path.c_str(), contents);
    Loaded loaded;
    loaded.count = contents.count;
    for (const sattuner::MotorPosition& record : contents.records) {
        loaded.records.push_back({record.name, record.number});
    }
    return loaded;
}

// Makes a file's first 400 bytes readable in a failure trace. The unsigned char matters: a byte
// such as 0x82 would otherwise be negative and print with leading F digits instead of as \x82.
std::string Printable(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes.substr(0, 400)) {
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

// The text as UTF-16 with a byte-order mark, the way a text editor saves it.
std::string Utf16(const std::string& ansi, bool bigEndian) {
    // The first call only measures, the second converts. The size is passed explicitly, so zero
    // bytes inside the text are converted as well and no terminator is added.
    const int length =
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0], length);
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t c : wide) {
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>((c >> 8) & 0xFF);
        // 'A' is 0x0041, which becomes the bytes 41 00 in little-endian order and 00 41 in
        // big-endian order, matching the mark written before the loop.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// Position files from a seed: mostly well formed, and broken in every way
// a hand edit, another program or a bad disk breaks them.
class FileMaker {
public:
    // The same seed repeats the same files within one build. The distribution's algorithm is left
    // to the standard library, so another library may produce different ones.
    explicit FileMaker(unsigned seed) : random_(seed) {}

    // Builds the file from top to bottom, with each part left out, repeated or damaged by chance.
    // Cutting comes after the text is complete and encoding comes last, so a cut file still
    // carries a whole byte-order mark.
    std::string File() {
        // Drawn once for the file, so most lines end alike; an entry line draws its own ending one
        // time in fifteen, which gives files with mixed endings.
        const std::string end = LineEnd();
        std::string text;
        if (OneIn(5)) text += OtherSection(end);
        if (!OneIn(12)) text += Header() + end;
        const int entries = Below(40);
        if (!OneIn(10)) text += Blanks() + "0" + Blanks() + "=" + Blanks() + Count(entries) + end;
        for (int k = 1; k <= entries; ++k) {
            if (OneIn(12)) continue;  // a missing key
            if (OneIn(8)) text += Junk() + end;
            text += Key(k) + "=" + Value(k) + (OneIn(15) ? LineEnd() : end);
        }
        if (OneIn(6)) text += "0=" + std::to_string(Below(50)) + end;  // a second count
        if (OneIn(5)) text += OtherSection(end);
        // A second section of the same name, with a rival entry 1 and a rival count, shows which
        // section a loader listens to.
        if (OneIn(8)) text += Header() + end + "1=Later,9" + end + "0=7" + end;
        // Cuts the text anywhere from nothing to its full length. The + 1 allows the full length
        // and also keeps the range valid when the text is empty.
        if (OneIn(10)) text.resize(static_cast<size_t>(Below(static_cast<int>(text.size()) + 1)));
        switch (Below(24)) {
            case 0:
                return Utf16(text, false);
            case 1:
                return Utf16(text, true);
            case 2:
                return "\xEF\xBB\xBF" + text;
            default:
                return text;
        }
    }

private:
    // Gives 0 to end - 1, so end must be at least 1.
    int Below(int end) { return std::uniform_int_distribution<int>(0, end - 1)(random_); }
    bool OneIn(int n) { return Below(n) == 0; }

    // The array size is deduced from the braced list, so a choice can be added without adjusting a
    // number.
    template <size_t N>
    const char* Pick(const char* const (&choices)[N]) {
        return choices[Below(static_cast<int>(N))];
    }

    // "\r\n" is also among the five picks, so it comes up in 11 of 15 draws.
    std::string LineEnd() {
        return OneIn(3) ? Pick({"\n", "\r", "\r\n", "\n\r", "\r\r\n"}) : "\r\n";
    }

    std::string Blanks() { return OneIn(6) ? Pick({" ", "\t", "  \t", "\x1A", "\v"}) : ""; }

    std::string Header() {
        return OneIn(4) ? Pick({"[position]", "[POSITION]", "  [Position]  ", "[Position] junk",
                                "[ Position ]", "[Position", "[Positions]", "[Position]]"})
                        : "[Position]";
    }

    // Uses the same keys as the position section, so a loader that strays into the wrong section
    // shows up with "Elsewhere" or "More" in its list.
    std::string OtherSection(const std::string& end) {
        return std::string("[") + Pick({"Other", "Plugins", "Position2", ""}) + "]" + end + "0=5" +
               end + "1=Elsewhere,3" + end + "2=More,4" + end;
    }

    std::string Count(int entries) {
        switch (Below(10)) {
            case 0:
                // Off by -5 to +4: a count too high asks for keys that are not there, one too low
                // leaves entries unread, and with few entries it can turn negative.
                return std::to_string(entries + Below(10) - 5);
            case 1:
                // The control byte and the 6 are separate literals because "\x016" would be read
                // as the single character 0x16.
                return Pick({"-1",
                             "-2147483648",
                             "0",
                             "+3",
                             " 7",
                             "007",
                             "5abc",
                             "\"12\"",
                             "'9'",
                             "\"8",
                             "0x1F",
                             "0X1F",
                             "0b101",
                             "0o17",
                             "0x",
                             "-0x3",
                             "4294967297",
                             "99999999999",
                             "+-4",
                             "\x01"
                             "6",
                             "\"\"",
                             "1e3",
                             "\xB2"});
            case 2:
                return Text(12);
            default:
                return std::to_string(entries);
        }
    }

    std::string Key(int k) {
        switch (Below(16)) {
            case 0:
                return Blanks() + std::to_string(k) + Blanks();
            case 1:
                return "0" + std::to_string(k);
            case 2:
                // For k = 3 this gives 0, 1, 2 or 3, so besides an earlier entry it can hit the
                // count's key or simply be k itself.
                return std::to_string(Below(k + 1));  // a duplicate of an earlier key
            case 3:
                return std::to_string(k) + Pick({"a", ".0", " x", ";"});
            default:
                return std::to_string(k);
        }
    }

    std::string Value(int k) {
        const std::string quote = OneIn(2) ? "\"" : "'";
        switch (Below(14)) {
            case 0:
                return Text(20);
            case 1:
                return Text(20) + "," + std::to_string(Below(300) - 20);
            case 2:
                // The quotes enclose the comma as well, so a loader has to strip them from the
                // whole value before it splits off the name.
                return quote + "Sat " + std::to_string(k) + "," + std::to_string(k) + quote;
            case 3:
                return Pick({"\"", "''", "\"x'", "'a,1", "a,1'", "\"\"\"", "\" spaced ,2 \""});
            case 4: {
                // About the 259 bytes a read keeps, with and without quotes.
                const int length = 255 + Below(8);
                std::string value = std::string(static_cast<size_t>(length), 'L') + ",5";
                return OneIn(2) ? quote + value + quote : value;
            }
            case 5:
                return std::string(static_cast<size_t>(300 + Below(300)), 'W');
            case 6:
                return Blanks() + "Padded ," + std::to_string(k) + Blanks();
            case 7:
                return Pick({"a=b,1", ";c,2", "x;y=z,3", "=,4", ",", ",,5", "", "[x],6"});
            case 8:
                return HighBytes() + "," + std::to_string(k);
            default:
                return "Sat " + std::to_string(k) + "," + std::to_string(k % 130);
        }
    }

    std::string Junk() {
        switch (Below(6)) {
            case 0:
                return Pick({"no equals sign", "=orphan", ";1=commented,1", "[broken", "   ", ""});
            case 1:
                return std::to_string(Below(20));  // a key without '=' hides later ones
            case 2: {
                std::string bytes;
                for (int i = Below(30); i > 0; --i) {
                    char c = static_cast<char>(Below(256));
                    // Line breaks are replaced so that the random bytes stay one line of junk.
                    // Zero bytes are left in.
                    if (c == '\r' || c == '\n') c = '?';
                    bytes += c;
                }
                return bytes;
            }
            default:
                return "k" + std::to_string(Below(100)) + "=v";
        }
    }

    // Bytes above 0x7F: letters in one code page, lead and trail bytes of
    // double-byte characters (or lone ones) in another.
    std::string HighBytes() {
        // Joins one to eight pieces. A lone 0x81 followed by "a" reads as a single double-byte
        // character under code page 932, and the pair 83 5C has a trail byte that looks like a
        // backslash.
        std::string bytes;
        for (int i = 1 + Below(8); i > 0; --i) {
            bytes += OneIn(2) ? Pick({"\x82\xA0", "\x83\x5C", "\x81\x40", "\xE4", "\xFC", "\x81"})
                              : Pick({"a", "b", " "});
        }
        return bytes;
    }

    std::string Text(int most) {
        std::string text;
        // About one character in four comes from this list. The sizeof - 1 at its use leaves the
        // terminating zero out of the choice.
        static const char kSpecial[] = ",=[];\t \"'\\\x81\x82\xE0\xFF\x01\x1A";
        for (int i = Below(most + 1); i > 0; --i) {
            text += OneIn(4) ? kSpecial[Below(static_cast<int>(sizeof kSpecial - 1))]
                             : static_cast<char>('A' + Below(26));
        }
        return text;
    }

    // One generator feeds all draws in sequence, so adding or removing a single draw changes the
    // files that follow it.
    std::mt19937 random_;
};

// Files written out by hand: each one thing that a loader gets wrong.
std::vector<std::string> HandWrittenFiles() {
    // Contains zero bytes inside a value and a key. The list below therefore builds the string
    // with an explicit length, since construction from a plain pointer would stop at the first
    // zero.
    static const char kNulBytes[] = "[Position]\r\n0=2\r\n1=Nul\0Byte,1\r\n2\0x=Key,2\r\n";
    const std::string entries = "1=Astra,1\r\n2=Hotbird,2\r\n3=Thor,3\r\n";
    return {
        "",
        "[Position]\r\n",
        "[Position]\r\n0=3\r\n" + entries,
        "[Position]\n0=3\n1=Astra,1\n2=Hotbird,2\n3=Thor,3\n",
        "[Position]\r0=3\r1=Astra,1\r2=Hotbird,2\r3=Thor,3\r",
        "[Position]\r\n0=3\r\n1=Astra,1\n2=Hotbird,2\r3=Thor,3",
        "[Position]\r\n0=3\r\n1=First,1\r\n1=Second,2\r\n3=\r\n3=Third,3\r\n",
        "[Position]\r\n0=4\r\n1 = Spaced , 1 \r\n2\t=\tTabbed,2\r\n3=\"Quoted,3\"\r\n"
        "4='Single,4'\r\n",
        "[Position]\r\n0=2\r\n1\r\n1=Hidden,1\r\n2=a=b;c,2\r\n",
        "[Position]\r\n; a comment\r\n\r\n0=3\r\n\r\n# no comment\r\n1=Astra,1\r\n"
        "key with spaces=Spaced,9\r\n 2 =Hotbird,2\r\n\t3=Thor,3\r\n;3=Commented,4\r\n",
        "[Position]\r\n0 = \"3\"\r\n" + entries,
        "[Other]\r\n0=9\r\n1=Elsewhere,9\r\n[Position]\r\n0=2\r\n" + entries +
            "[Position]\r\n0=3\r\n3=Late,3\r\n",
        "[Position]\r\n0=10001\r\n" + entries + "10000=Last,8\r\n10001=Beyond,9\r\n",
        "[Position]\r\n0=2000000000\r\n" + entries,
        Utf16("[Position]\r\n0=3\r\n" + entries, false),
        Utf16("[Position]\r\n0=2\r\n1=Caf\xE9,1\r\n2=\"Quoted,2\"\r\n", true),
        "\xEF\xBB\xBF[Position]\r\n0=1\r\n1=Bom,1\r\n",
        "[Position]\r\n0=1\r\n1=\"" + std::string(259, 'q') + "\"\r\n",
        "[Position]\r\n0=1\r\n1=\"" + std::string(258, 'q') + "\"\r\n",
        "[Position]\r\n0=1\r\n1=" + std::string(400, '\x82') + "\r\n",
        std::string(kNulBytes, sizeof kNulBytes - 1),
    };
}

class PositionFileTest : public testing::Test {
protected:
    // Loads the file both ways and through a new plug-in object over it.
    void ExpectTheSameList(const std::string& bytes) {
        // Puts the file's content into the message of any failure below, which is all that is
        // needed to rebuild the case by hand.
        SCOPED_TRACE(Printable(bytes));
        TestDataFolder data;
        data.Write(kFile, bytes);
        const std::string path = data.FilePath(kFile);
        const Loaded expected = KeyByKey(path);
        // Starts as an error, so a loader that forgot to report its result could not pass as S_OK.
        HRESULT result = E_UNEXPECTED;
        const Loaded loaded = InOneRead(path, &result);
        ASSERT_EQ(result, S_OK);
        EXPECT_EQ(loaded.count, expected.count);
        // Fatal, because the loop below indexes both lists by the length of the expected one.
        ASSERT_EQ(loaded.records.size(), expected.records.size());
        for (size_t i = 0; i < expected.records.size(); ++i) {
            ASSERT_EQ(loaded.records[i].name, expected.records[i].name) << "record " << i;
            ASSERT_EQ(loaded.records[i].number, expected.records[i].number) << "record " << i;
        }

        // Created only after the file is written, so that the list the object reports is the one
        // from this file.
        support::ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
        support::ComPtr<IDiseqcControl> store = support::DiseqcOf(plugin.Get());
        ASSERT_TRUE(store);
        LONG count = -1;
        ASSERT_EQ(store->GetPositionCount(&count), S_OK);
        // The object reports the number of records, not the value of key "0": for "0=10001" that
        // is 10,000.
        ASSERT_EQ(static_cast<size_t>(count), expected.records.size());
        // Samples long lists: 39 records give a step of 1 and all are compared, 10,000 give a step
        // of 201 and 50 names are compared.
        for (LONG i = 0; i < count; i += 1 + count / 50) {
            char name[MAX_PATH] = {};
            ASSERT_EQ(store->GetPositionName(static_cast<ULONG>(i), name, MAX_PATH), S_OK);
            ASSERT_EQ(std::string(name), expected.records[static_cast<size_t>(i)].name);
        }
        // Dropped first, so that the release below is the last one and can be expected to return
        // 0.
        store.Reset();
        EXPECT_EQ(plugin.Detach()->Release(), 0u);
    }
};

TEST_F(PositionFileTest, HandWrittenFilesLoadAsKeyByKey) {
    for (const std::string& bytes : HandWrittenFiles()) {
        ExpectTheSameList(bytes);
        // An ASSERT inside the helper leaves only the helper, so the loop has to ask for itself
        // whether to stop.
        if (HasFatalFailure()) return;
    }
}

TEST_F(PositionFileTest, GeneratedFilesLoadAsKeyByKey) {
    // The seed is fixed, so the file number in the trace is enough to reach a failing file again
    // by running the same build.
    FileMaker maker(20250307u);
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(testing::Message() << "file " << i);
        ExpectTheSameList(maker.File());
        if (HasFatalFailure()) return;
    }
}

// A missing file counts as an empty list and succeeds, while something that is there but cannot be
// read as a file must come back as an error.
TEST_F(PositionFileTest, NoFileAndAFolderAreTold) {
    TestDataFolder data;
    HRESULT result = E_UNEXPECTED;
    EXPECT_TRUE(InOneRead(data.FilePath(kFile), &result).records.empty());
    EXPECT_EQ(result, S_OK);

    // CreateDirectoryA fails for a folder that already exists, so this also shows that looking for
    // the missing file did not create the folder.
    ASSERT_TRUE(CreateDirectoryA(data.Path().c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(data.FilePath(kFile).c_str(), nullptr));
    InOneRead(data.FilePath(kFile), &result);
    EXPECT_EQ(result, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
}

// The read grows its buffer to a bound, far above what 10,000 entries of
// 259 characters take; a section beyond it is taken as far as it fits.
TEST_F(PositionFileTest, ASectionBeyondTheBoundIsReadAsFarAsItFits) {
    // The count and the first entry come before more than 5 MB of filler, and entries 2 and 3
    // after it, so the bound falls between them.
    std::string bytes = "[Position]\r\n0=3\r\n1=Astra,1\r\n";
    const std::string filler = "f=" + std::string(1000, 'x') + "\r\n";
    while (bytes.size() < 5u * 1024 * 1024) bytes += filler;
    bytes += "2=Hotbird,2\r\n3=Thor,3\r\n";
    TestDataFolder data;
    data.Write(kFile, bytes);
    HRESULT result = E_UNEXPECTED;
    const Loaded loaded = InOneRead(data.FilePath(kFile), &result);
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(loaded.count, 3);
    // The count still calls for three records, so the two keys that lie past the bound come out
    // like missing ones, with an empty name and 0.
    EXPECT_EQ(loaded.records, (std::vector<Record>{{"Astra", 1}, {"", 0}, {"", 0}}));
}

}  // namespace
