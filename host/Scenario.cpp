/*
 * Turns scenario text into a list of steps and reports the first line it cannot accept.
 * LoadScenario reads a file and hands its text to ParseScenario, which feeds one Parser line by
 * line: Words splits the line, Parse picks a branch by the first word, and the filled Step joins
 * the scenario. The Parser outlives the line, so the site, satellite names, tune defaults and LNB
 * layout from earlier lines decide what later ones may say. Helpers report trouble by throwing
 * ParseFailure, which ParseScenario turns into a ScenarioError with file name and line number.
 */
#include "Scenario.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "ResultNames.h"

namespace hostsim {

namespace {

// Sets nullName on a step instead of giving it a name, bytes or a channel. Words has already
// dropped the quotes when a word is compared with this, so the quoted form means the same.
constexpr char kNull[] = "<null>";

// Stops the parse with a message for the current line.
struct ParseFailure {
    // Holds no position: ParseScenario adds the file name and line number when it catches the
    // failure.
    std::string message;
};

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Splits a line into words: blanks separate, double quotes keep a word
// together, '#' outside quotes ends the line.
std::vector<std::string> Words(const std::string& line, std::string& written) {
    // Quotes may open in the middle of a word, so label="Das Erste" becomes the one word label=Das
    // Erste. There is no escape, hence no word can contain a double quote. The caller's "written"
    // gets the line as typed, quotes included, up to the comment and without trailing blanks; it
    // stays untouched if the split fails.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    size_t end = line.size();
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        // Needs no blank before it: "wait 2#x" reads as "wait 2". The word in progress is still
        // pushed after the loop.
        if (c == '#') {
            end = i;
            break;
        }
        if (c == '"') {
            quoted = true;
            // Set before any character arrives, so that "" yields an empty word instead of
            // vanishing. That is how a step gets an empty name, as opposed to <null>.
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            // The carriage return counts as a blank because LoadScenario reads in binary mode and
            // getline leaves it at the end of a Windows line.
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) throw ParseFailure{"a double quote is not closed"};
    if (inWord) words.push_back(word);
    written = line.substr(0, end);
    while (!written.empty() &&
           (written.back() == ' ' || written.back() == '\t' || written.back() == '\r')) {
        written.pop_back();
    }
    return words;
}

// Base 0 lets the prefix choose the base: 0x10 is 16, and 010 is octal 8. Signed and unsigned
// 32-bit values are both accepted, from -2147483648 to 4294967295.
LONG Integer(const std::string& word, const std::string& what) {
    // strtoll sets errno on overflow but does not clear it otherwise, so an old value would make a
    // good number look bad.
    errno = 0;
    char* end = nullptr;
    const long long value = strtoll(word.c_str(), &end, 0);
    // An empty word needs its own test: strtoll stops at its terminator at once, which would pass
    // as a complete 0.
    if (word.empty() || *end != '\0' || errno != 0 || value < -2147483648LL ||
        value > 4294967295LL) {
        throw ParseFailure{"bad number " + Quote(word) + " for " + what};
    }
    // Values above 2147483647 keep their 32 bits and turn negative: 4294967295 becomes -1, and
    // 3000000000 becomes -1294967296.
    return static_cast<LONG>(static_cast<unsigned long long>(value) & 0xFFFFFFFFu);
}

// Checks the range after Integer has wrapped large values, so 4294967295 fails as -1 and is not
// cut down to 255.
BYTE Byte(const std::string& word, const std::string& what) {
    const LONG value = Integer(word, what);
    if (value < 0 || value > 255) {
        throw ParseFailure{"value " + word + " for " + what + " does not fit one byte (0 to 255)"};
    }
    return static_cast<BYTE>(value);
}

// strtod also reads "inf" and "nan", and returns infinity on overflow. The isfinite test stops
// them here, because a NaN would slip through the callers' range checks: every ordering comparison
// with it is false.
double Real(const std::string& word, const std::string& what) {
    char* end = nullptr;
    const double value = strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0' || !std::isfinite(value)) {
        throw ParseFailure{"bad number " + Quote(word) + " for " + what};
    }
    return value;
}

// Degrees with an optional hemisphere letter: "52.4N", "4.9E", "30W", "-30".
double Degrees(const std::string& word, const std::string& what, char positive, char negative,
               double limit) {
    // Cut on a copy, so that messages about a clash or the limit quote the word as given. "30W"
    // and "30w" lose the letter and become -30, the same as "-30". A letter of the other axis is
    // not removed and makes Real fail.
    std::string number = word;
    double sign = 1;
    if (!number.empty()) {
        const char last = static_cast<char>(toupper(static_cast<unsigned char>(number.back())));
        if (last == positive || last == negative) {
            number.pop_back();
            if (last == negative) sign = -1;
            // A word like "-30W" could mean west or, negated twice, east, so it is refused.
            if (!number.empty() && (number[0] == '-' || number[0] == '+')) {
                throw ParseFailure{"bad " + what + " " + Quote(word) +
                                   ": a sign and a hemisphere letter together"};
            }
        }
    }
    const double value = sign * Real(number, what);
    // The limit itself is allowed: a latitude of 90 passes and 90.1 does not.
    if (std::fabs(value) > limit) {
        throw ParseFailure{what + " " + Quote(word) + " is beyond " +
                           std::to_string(static_cast<int>(limit)) + " degrees"};
    }
    return value;
}

// Each word may carry several bytes, with or without 0x: "E0 31", "E031" and "0xE031" all give E0
// and 31. It reads through to the last word, so callers need no NoMore afterwards.
std::vector<BYTE> HexBytes(const std::vector<std::string>& words, size_t first) {
    std::vector<BYTE> bytes;
    for (size_t i = first; i < words.size(); ++i) {
        std::string word = words[i];
        if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
            word = word.substr(2);
        }
        if (word.empty() || word.size() % 2 != 0) {
            throw ParseFailure{"bad hex " + Quote(words[i]) + " (two hex digits per byte)"};
        }
        for (size_t j = 0; j < word.size(); j += 2) {
            const std::string pair = word.substr(j, 2);
            // strtoul alone is too lenient: it would read "1G" as 1 and "-1" as a value that cuts
            // down to FF.
            if (!isxdigit(static_cast<unsigned char>(pair[0])) ||
                !isxdigit(static_cast<unsigned char>(pair[1]))) {
                throw ParseFailure{"bad hex " + Quote(words[i]) + " (two hex digits per byte)"};
            }
            bytes.push_back(static_cast<BYTE>(strtoul(pair.c_str(), nullptr, 16)));
        }
    }
    return bytes;
}

// N and - stand for two different values, not set and not defined. PolarisationName turns these
// values back into the same letters, in capitals, so both must change together.
Polarisation PolarisationOf(const std::string& word) {
    if (word == "H" || word == "h") return BDA_POLARISATION_LINEAR_H;
    if (word == "V" || word == "v") return BDA_POLARISATION_LINEAR_V;
    if (word == "L" || word == "l") return BDA_POLARISATION_CIRCULAR_L;
    if (word == "R" || word == "r") return BDA_POLARISATION_CIRCULAR_R;
    if (word == "N" || word == "n") return BDA_POLARISATION_NOT_SET;
    if (word == "-") return BDA_POLARISATION_NOT_DEFINED;
    throw ParseFailure{"bad polarisation " + Quote(word) + " (H, V, L, R, N or -)"};
}

// Takes the lines of one scenario in order. words_, keep_ and commandWords_ are set afresh for a
// line with words; the other members build up from line to line. After a throw the current step is
// dropped and the parser is not used again.
class Parser {
public:
    explicit Parser(Scenario& scenario) : scenario_(scenario) {}

    void Line(int number, const std::string& line) {
        Step step;
        step.line = number;
        words_ = Words(line, step.text);
        // Blank and comment lines end here and leave no step, though ParseScenario still counts
        // them.
        if (words_.empty()) return;
        keep_ = true;
        Parse(step);
        if (keep_) scenario_.steps.push_back(step);
    }

private:
    // The word at index, or a "missing value" failure that says what belongs there.
    const std::string& Need(size_t index, const std::string& what) const {
        if (index >= words_.size()) {
            // "site 52.4N" without a longitude gives: missing value: 'site 52.4N' needs a
            // longitude.
            throw ParseFailure{"missing value: " + Quote(Lead(index)) + " needs " + what};
        }
        // The reference points into words_, so it holds only until the next call of Line.
        return words_[index];
    }

    // Joins with single blanks and without the quotes, so the text in a message can differ from
    // the line as typed.
    std::string Lead(size_t count) const {
        std::string text;
        for (size_t i = 0; i < count && i < words_.size(); ++i) text += (i ? " " : "") + words_[i];
        return text;
    }

    // The count is the number of words a step has used, its own name included. For "wait 2 3" a
    // count of 2 reports '3' as unexpected after 'wait 2'. Each branch must pass its full length,
    // or valid words are refused or stray ones ignored.
    void NoMore(size_t count) const {
        if (words_.size() > count) {
            throw ParseFailure{"unexpected " + Quote(words_[count]) + " after " +
                               Quote(Lead(count))};
        }
    }

    // Fills in a command with no parameter or one. The parameter is looked up right behind the
    // words that name the command, so commandWords_ must be right before the call. The value may
    // be any 32-bit number; callers that need a byte check it with ByteSized.
    void Positioner(Step& step, LONG command, size_t parameters, const std::string& what = "") {
        step.op = Op::Positioner;
        step.value1 = command;
        if (parameters >= 1) step.value2 = Integer(Need(Index(), what), what);
        NoMore(Index() + (parameters >= 1 ? 1 : 0));
    }

    // Index of the word after the words that named a positioner command.
    size_t Index() const { return commandWords_; }

    void Parse(Step& step) {
        const std::string& first = words_[0];
        // Empty when the word is missing. attach takes that as the default graph, while drive
        // reports it.
        const std::string second = words_.size() > 1 ? words_[1] : "";
        // A previous line such as "drive east 5" may have left 2 here.
        commandWords_ = 1;

        if (first == "site") {
            step.op = Op::Site;
            step.number = Degrees(Need(1, "a latitude"), "latitude", 'N', 'S', 90);
            step.number2 = Degrees(Need(2, "a longitude"), "longitude", 'E', 'W', 180);
            NoMore(3);
            // Lets later gotox lines through; GotoX refuses to work before a site line.
            hasSite_ = true;
        } else if (first == "dish") {
            const std::string& what = Need(1, "speed, angle or step");
            if (what == "speed") {
                step.op = Op::DishSpeed;
                step.number = Real(Need(2, "degrees per second"), "the dish speed");
                if (step.number <= 0) throw ParseFailure{"the dish speed must be above 0"};
            } else if (what == "angle") {
                step.op = Op::DishAngle;
                step.number = Degrees(Need(2, "an angle"), "dish angle", 'E', 'W', 80);
            } else if (what == "step") {
                step.op = Op::DishStep;
                step.number = Real(Need(2, "degrees per step"), "the dish step");
                if (step.number <= 0) throw ParseFailure{"the dish step must be above 0"};
            } else {
                throw ParseFailure{"unknown dish setting " + Quote(what) +
                                   " (speed, angle or step)"};
            }
            // Shared by the three dish settings, each of which is exactly three words long.
            NoMore(3);
        } else if (first == "satellite") {
            step.op = Op::Satellite;
            step.name = Need(1, "a name");
            step.number = Degrees(Need(2, "a longitude"), "longitude", 'E', 'W', 180);
            NoMore(3);
            // A second line with the same name replaces the longitude for the gotox lines after
            // it. Steps parsed earlier keep the number they copied.
            satellites_[step.name] = step.number;
        } else if (first == "lnb") {
            Lnb(step);
        } else if (first == "switch") {
            step.op = Op::SwitchModel;
            const std::string& how = Need(1, "misses-first or reliable");
            if (how != "misses-first" && how != "reliable") {
                throw ParseFailure{"unknown switch " + Quote(how) + " (misses-first or reliable)"};
            }
            step.missesFirst = how == "misses-first";
            NoMore(2);
        } else if (first == "settings") {
            Settings(step);
        } else if (first == "host") {
            if (Need(1, "lock-wait") != "lock-wait") {
                throw ParseFailure{"unknown host setting " + Quote(words_[1]) + " (lock-wait)"};
            }
            step.op = Op::LockWait;
            step.number = Real(Need(2, "milliseconds"), "the lock wait");
            if (step.number < 0) throw ParseFailure{"a lock wait cannot be negative"};
            NoMore(3);
        } else if (first == "pass") {
            step.op = Op::Pass;
            step.name = Need(1, "a name");
            NoMore(2);
        } else if (first == "defaults") {
            Need(1, "KEY=VALUE settings");
            // Without a step, TuneKey refuses label, locator, properties and without, which belong
            // to a single tune. Several defaults lines add up, and a later value for the same key
            // wins.
            for (size_t i = 1; i < words_.size(); ++i) TuneKey(words_[i], defaults_, nullptr);
            keep_ = false;  // only later tunes see it
            return;
        } else if (first == "driver") {
            const std::string& what = Need(1, "fail or ok");
            if (what == "fail") {
                step.op = Op::DriverFail;
                step.name = Method(Need(2, "the method (Get or QuerySupported)"));
                const std::string& result = Need(3, "the result it answers");
                // ParseResult has to run first, since SUCCEEDED looks at the value it fills in. A
                // success code such as S_OK is refused because the step describes a failure.
                if (!ParseResult(result, step.result) || SUCCEEDED(step.result)) {
                    throw ParseFailure{"bad result " + Quote(result) +
                                       " (a failure code by name or in hex)"};
                }
                if (words_.size() > 4) {
                    if (words_[4] != "after-bus") {
                        throw ParseFailure{"unexpected " + Quote(words_[4]) + " after " +
                                           Quote(Lead(4)) + " (only 'after-bus' may follow)"};
                    }
                    if (step.name != "Get") {
                        throw ParseFailure{
                            "'after-bus' is for Get: QuerySupported carries no block"};
                    }
                    step.afterBus = true;
                }
                NoMore(5);
            } else if (what == "ok") {
                step.op = Op::DriverOk;
                if (words_.size() > 2) step.name = Method(words_[2]);
                NoMore(3);
            } else {
                throw ParseFailure{"unknown driver setting " + Quote(what) + " (fail or ok)"};
            }
        } else if (first == "wait") {
            step.op = Op::Wait;
            step.number = Real(Need(1, "seconds"), "the wait");
            if (step.number < 0) throw ParseFailure{"a wait cannot be negative"};
            NoMore(2);
        } else if (first == "name") {
            step.op = Op::Name;
            NameArgument(step, "the plug-in's name");
            NoMore(2);
        } else if (first == "register") {
            step.op = Op::Register;
            NoMore(1);
        } else if (first == "attach") {
            step.op = Op::Attach;
            if (second.empty() || second == "tuner") {
                step.graph = GraphKind::WithTuner;
            } else if (second == "notuner") {
                step.graph = GraphKind::WithoutTuner;
            } else if (second == "nodriver") {
                step.graph = GraphKind::TunerWithoutDriver;
            } else {
                throw ParseFailure{"unknown graph " + Quote(second) +
                                   " (tuner, notuner or nodriver)"};
            }
            NoMore(2);
        } else if (first == "detach") {
            step.op = Op::Detach;
            NoMore(1);
        } else if (first == "restart") {
            step.op = Op::Restart;
            NoMore(1);
        } else if (first == "tune") {
            Tune(step);
        } else if (first == "setswitch") {
            step.op = Op::SetSwitch;
            step.value1 = Integer(Need(1, "a switch type"), "the switch type");
            step.value2 = Integer(Need(2, "a value"), "the switch value");
            NoMore(3);
        } else if (first == "raw") {
            step.op = Op::Raw;
            Need(1, "hex bytes or <null>");
            if (words_[1] == kNull) {
                step.nullName = true;
                NoMore(2);
            } else {
                step.bytes = HexBytes(words_, 1);
            }
        } else if (first == "reset") {
            Positioner(step, 0, 0);
        } else if (first == "halt") {
            Positioner(step, 3, 0);
        } else if (first == "drive") {
            if (second != "east" && second != "west") {
                // Throws only if the word is missing; a wrong word reaches the message below.
                Need(1, "east or west");
                throw ParseFailure{"drive " + Quote(second) + ": east or west"};
            }
            // Two words name the command, so Positioner finds its parameter at index 2: "drive
            // east 5" gives command 1 with value2 5.
            commandWords_ = 2;
            Positioner(step, second == "east" ? 1 : 2, 1, "a number of steps");
            ByteSized(step.value2, "the number of steps");
        } else if (first == "limits") {
            if (Need(1, "'off'") != "off") throw ParseFailure{"'limits' takes only 'off'"};
            commandWords_ = 2;
            Positioner(step, 4, 0);
        } else if (first == "limit") {
            if (Need(1, "'east'") != "east") throw ParseFailure{"'limit' takes only 'east'"};
            commandWords_ = 2;
            Positioner(step, 5, 0);
        } else if (first == "positioner") {
            // The general form, which does not check the command number. "positioner 8 3" fills
            // value1 and value2 just as "goto slot 3" does. The parameters are optional and must
            // fit a byte.
            step.op = Op::Positioner;
            step.value1 = Integer(Need(1, "a command number"), "the command number");
            if (words_.size() > 2) step.value2 = Byte(words_[2], "the first parameter");
            if (words_.size() > 3) step.value3 = Byte(words_[3], "the second parameter");
            NoMore(4);
        } else if (first == "gotox") {
            GotoX(step);
        } else if (first == "store" || first == "goto") {
            StoreOrGoto(step, first == "store");
        } else if (first == "find") {
            step.op = Op::Find;
            NameArgument(step, "a position name");
            NoMore(2);
        } else if (first == "list") {
            step.op = Op::List;
            NoMore(1);
        } else if (first == "capability") {
            step.op = Op::Capability;
            NoMore(1);
        } else {
            throw ParseFailure{"unknown step " + Quote(first)};
        }
    }

    // "lnb PORT NAME", or in a cascade "lnb INPUT/PORT NAME" and "lnb INPUT/- NAME".
    void Lnb(Step& step) {
        // "lnb 2 NAME" sets only the port. "lnb 3/2 NAME" sets input 3 and port 2, and "lnb 3/-
        // NAME" sets input 3 and port -1. A step counts as a cascade when lnbInput is not
        // negative, so the plain form relies on Step starting it below zero.
        step.op = Op::Lnb;
        const std::string& where = Need(1, "a port (0 to 3) or INPUT/PORT");
        const size_t slash = where.find('/');
        if (slash == std::string::npos) {
            step.value1 = Integer(where, "the port");
            if (step.value1 < 0 || step.value1 > 3) {
                throw ParseFailure{"port " + where + " is not 0 to 3"};
            }
        } else {
            const std::string input = where.substr(0, slash);
            const std::string port = where.substr(slash + 1);
            step.lnbInput = Integer(input, "the uncommitted input");
            if (step.lnbInput < 0 || step.lnbInput > 15) {
                throw ParseFailure{"uncommitted input " + input + " is not 0 to 15"};
            }
            step.value1 = port == "-" ? -1 : Integer(port, "the committed port");
            // Compares the text, not the value, so a typed "-1" is refused and cannot pass for
            // "-".
            if (port != "-" && (step.value1 < 0 || step.value1 > 3)) {
                throw ParseFailure{"committed port " + port + " is not 0 to 3 (or - for none)"};
            }
        }
        step.name = Need(2, "a name");
        NoMore(3);
        const bool cascade = step.lnbInput >= 0;
        // The first lnb line settles the layout for the whole scenario. After "lnb 0 A" a line
        // "lnb 1/0 B" fails, and so does the reverse order.
        if ((cascade && plainLnbs_) || (!cascade && !leads_.empty())) {
            throw ParseFailure{
                "an LNB on a switch port and one behind an uncommitted input: one cable has "
                "either a committed switch alone (lnb PORT) or a cascade (lnb INPUT/PORT)"};
        }
        plainLnbs_ = plainLnbs_ || !cascade;
        if (!cascade) return;
        const bool straight = step.value1 < 0;
        const auto lead = leads_.find(step.lnbInput);
        // One input leads to one thing. "lnb 3/0 A" and "lnb 3/1 B" go together, as both sit
        // behind a committed switch, but "lnb 3/- C" after them is refused.
        if (lead != leads_.end() && lead->second != straight) {
            throw ParseFailure{"uncommitted input " + std::to_string(step.lnbInput) + " leads " +
                               (lead->second ? "straight to an LNB" : "to a committed switch") +
                               " already"};
        }
        leads_[step.lnbInput] = straight;
    }

    void ByteSized(LONG value, const std::string& what) const {
        if (value < 0 || value > 255) {
            throw ParseFailure{"value " + std::to_string(value) + " for " + what +
                               " does not fit one byte (0 to 255)"};
        }
    }

    // The file's text is written as given, odd values included: the plug-in
    // takes the default for those. Only the key names are checked; a key
    // the plug-in does not know is written only as a mistake on purpose,
    // marked with '~'.
    void Settings(Step& step) const {
        step.op = Op::Settings;
        if (Need(1, "KEY=VALUE settings or 'none'") == "none") {
            step.nullName = true;
            NoMore(2);
            return;
        }
        for (size_t i = 1; i < words_.size(); ++i) {
            // The mark is stripped before the key is stored: "~Pause=5" is kept as Pause with
            // value 5, while "~pausems=5" is refused, since the comparison below ignores case.
            const bool unknownOnPurpose = words_[i].compare(0, 1, "~") == 0;
            const std::string word = words_[i].substr(unknownOnPurpose ? 1 : 0);
            const size_t equals = word.find('=');
            if (equals == std::string::npos || equals == 0) {
                throw ParseFailure{"expected KEY=VALUE or 'none', not " + Quote(words_[i])};
            }
            const std::string key = word.substr(0, equals);
            // Keys of digits alone count as known. The key cannot be empty here, which would
            // otherwise pass this test too.
            bool known = key.find_first_not_of("0123456789") == std::string::npos;  // [Satellites]
            for (const char* name :
                 {"SwitchRepeats", "GotoRepeats", "PauseMs", "Uncommitted", "Committed", "Order",
                  "Latitude", "Longitude", "DegreesPerSecond", "MostWaitSeconds", "Usals"}) {
                known = known || _stricmp(key.c_str(), name) == 0;
            }
            if (unknownOnPurpose && known) {
                throw ParseFailure{"'~' is for a key the plug-in does not know, not " + Quote(key)};
            }
            if (!known && !unknownOnPurpose) {
                // The cascade's and the motor's keys are for the few scenarios with
                // such equipment.
                throw ParseFailure{"unknown setting " + Quote(key) +
                                   " (SwitchRepeats, GotoRepeats or PauseMs)"};
            }
            // Keeps the order, the spelling and any repeated keys. The value may be empty, unlike
            // in TuneKey, and may itself contain '='.
            step.settings.emplace_back(key, word.substr(equals + 1));
        }
    }

    static std::string Method(const std::string& word) {
        if (word != "Get" && word != "QuerySupported") {
            throw ParseFailure{"unknown driver method " + Quote(word) + " (Get or QuerySupported)"};
        }
        return word;
    }

    // An empty quoted word gives an empty name, while <null> sets nullName and leaves the name
    // alone.
    void NameArgument(Step& step, const std::string& what) {
        const std::string& word = Need(1, what);
        if (word == kNull) {
            step.nullName = true;
        } else {
            step.name = word;
        }
    }

    void StoreOrGoto(Step& step, bool store) {
        const std::string& what = Need(
            1, store ? "a name or 'slot N'" : "a name, 'slot N', 'position N' or 'angle HH LL'");
        // The keyword counts only with something behind it: "goto slot 3" is command 8 with value
        // 3, but "goto slot" alone means a position named slot. The same holds for position and
        // angle.
        if (what == "slot" && words_.size() > 2) {
            commandWords_ = 2;
            Positioner(step, store ? 7 : 8, 1, "a slot number");
            ByteSized(step.value2, "the slot number");
            return;
        }
        // Only goto knows position and angle. "store position 3" falls through to the name form,
        // where NoMore refuses the 3.
        if (!store && what == "position" && words_.size() > 2) {
            step.op = Op::GotoPosition;
            step.value1 = Integer(words_[2], "the position number");
            NoMore(3);
            return;
        }
        if (!store && what == "angle" && words_.size() > 2) {
            step.op = Op::Positioner;
            step.value1 = 9;
            const std::vector<BYTE> bytes = HexBytes(words_, 2);
            if (bytes.size() != 2) {
                throw ParseFailure{"'goto angle' needs two hex bytes, not " +
                                   std::to_string(bytes.size())};
            }
            step.value2 = bytes[0];
            step.value3 = bytes[1];
            return;
        }
        step.op = store ? Op::Store : Op::Goto;
        NameArgument(step, "a name");
        NoMore(2);
    }

    void GotoX(Step& step) {
        step.op = Op::GotoX;
        const std::string& where = Need(1, "a satellite longitude or name");
        // Names are tried before numbers, so a satellite named "19.2E" wins over that longitude.
        const auto named = satellites_.find(where);
        if (named != satellites_.end()) {
            step.name = where;
            step.number = named->second;
        } else {
            const char c = where[0];
            // Only picks the better message: a word that cannot start a number is reported as an
            // unknown satellite, not as a bad longitude.
            if (!isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '+' && c != '.') {
                throw ParseFailure{"unknown satellite " + Quote(where) +
                                   " (name it with 'satellite NAME LONGITUDE' first)"};
            }
            step.number = Degrees(where, "longitude", 'E', 'W', 180);
        }
        NoMore(2);
        if (!hasSite_) {
            throw ParseFailure{"gotox needs the site: put 'site LATITUDE LONGITUDE' before it"};
        }
    }

    void Tune(Step& step) {
        step.op = Op::Tune;
        // Starts from a copy of the defaults, so keys on this line override them for this tune
        // alone. A defaults line further down does not change it.
        step.tune = defaults_;
        const std::string& first = Need(1, "a frequency, a symbol rate and a polarisation");
        if (first == kNull) {
            step.nullName = true;
            NoMore(2);
            return;
        }
        step.tune.frequency = Integer(first, "the frequency");
        step.tune.symbolRate = Integer(Need(2, "a symbol rate"), "the symbol rate");
        step.tune.polarisation = PolarisationOf(Need(3, "a polarisation (H, V, L, R or N)"));
        for (size_t i = 4; i < words_.size(); ++i) TuneKey(words_[i], step.tune, &step);
    }

    // One KEY=VALUE of a tune or of the defaults (step: null for defaults).
    void TuneKey(const std::string& word, TuneValues& values, Step* step) {
        // Splits at the first '=', so a label may contain further ones.
        const size_t equals = word.find('=');
        if (equals == std::string::npos || equals == 0) {
            throw ParseFailure{"expected KEY=VALUE, not " + Quote(word)};
        }
        const std::string key = word.substr(0, equals);
        const std::string value = word.substr(equals + 1);
        if (value.empty())
            throw ParseFailure{"missing value: " + Quote(key + "=") + " needs a value"};
        if (key == "low") {
            values.lowFrequency = Integer(value, "low");
        } else if (key == "high") {
            values.highFrequency = Integer(value, "high");
        } else if (key == "switch") {
            values.switchType = Integer(value, "switch");
        } else if (key == "index") {
            values.lnbIndex = Integer(value, "index");
        } else if (key == "motor") {
            values.motorPosition = Integer(value, "motor");
        } else if (step && key == "label") {
            step->name = value;
        } else if (step && key == "locator") {
            if (value == "dvbs") {
                step->locator = LocatorKind::Satellite;
            } else if (value == "plain") {
                step->locator = LocatorKind::Plain;
            } else if (value == "none") {
                step->locator = LocatorKind::None;
            } else {
                throw ParseFailure{"bad locator " + Quote(value) + " (dvbs, plain or none)"};
            }
        } else if (step && key == "properties") {
            if (value != "yes" && value != "none") {
                throw ParseFailure{"bad properties " + Quote(value) + " (yes or none)"};
            }
            step->withProperties = value == "yes";
        } else if (step && key == "without") {
            // Adds to a list, so the key may be repeated; for the other keys the last value wins.
            // The word is not checked here.
            step->without.push_back(value);
        } else {
            throw ParseFailure{"unknown tune setting " + Quote(key)};
        }
    }

    Scenario& scenario_;
    std::vector<std::string> words_;
    // How many words name the current command: 1 for "reset", 2 for "drive east" or "goto slot".
    size_t commandWords_ = 1;
    bool keep_ = true;
    TuneValues defaults_;
    bool hasSite_ = false;
    std::map<std::string, double> satellites_;
    bool plainLnbs_ = false;     // an lnb PORT line came
    std::map<int, bool> leads_;  // the cascade's inputs so far: straight to an LNB or not
};

}  // namespace

std::string ScenarioError::Text() const {
    if (line <= 0) return fileName + ": " + message;
    return fileName + ":" + std::to_string(line) + ": " + message;
}

bool ParseScenario(const std::string& text, const std::string& fileName, Scenario& scenario,
                   ScenarioError& error) {
    // Drops whatever the caller's scenario held. After a failure it contains the steps before the
    // bad line, so the return value must be checked before using it.
    scenario = Scenario();
    scenario.fileName = fileName;
    Parser parser(scenario);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        try {
            parser.Line(number, line);
        } catch (const ParseFailure& failure) {
            error = {fileName, number, failure.message};
            return false;
        }
    }
    return true;
}

bool LoadScenario(const std::string& path, Scenario& scenario, ScenarioError& error) {
    // Binary mode keeps the line ends as they are; Words drops the carriage returns. If opening
    // fails, the caller's scenario is left as it was.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = {path, 0, "cannot be read"};
        return false;
    }
    std::ostringstream text;
    // An empty file sets the fail bit on this stream, but str() still gives an empty text, which
    // parses as a scenario without steps.
    text << in.rdbuf();
    return ParseScenario(text.str(), path, scenario, error);
}

const char* PolarisationName(Polarisation polarisation) {
    switch (polarisation) {
        case BDA_POLARISATION_LINEAR_H:
            return "H";
        case BDA_POLARISATION_LINEAR_V:
            return "V";
        case BDA_POLARISATION_CIRCULAR_L:
            return "L";
        case BDA_POLARISATION_CIRCULAR_R:
            return "R";
        case BDA_POLARISATION_NOT_DEFINED:
            return "-";
        // Covers not set and also any value without a letter of its own.
        default:
            return "N";
    }
}

}  // namespace hostsim
