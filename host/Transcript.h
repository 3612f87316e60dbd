// What the host simulator prints: every host call with its result by name,
// every block the driver saw, decoded, with the bus time and what the dish
// did, then the zap summary and the plug-in's files.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "DishModel.h"

namespace hostsim {

// One block as the driver saw it during a step.
struct BlockReport {
    double time = 0;          // simulated time when it reached the driver
    bool carriedOut = false;  // the dish got it, whatever the driver answered
    HRESULT result = S_OK;    // the driver's answer to Get
    std::vector<BYTE> bytes;  // the 188 bytes
    sim::DishAnswer answer;   // blocks carried out only
    std::string where;        // what the answer points at, e.g. "on Astra 19.2E"
};

class Transcript {
public:
    explicit Transcript(std::ostream& out) : out_(out) {}

    void Title(const std::string& text);
    void Section(const std::string& text);
    // A scenario line.
    void Step(int line, const std::string& text);
    // A step of the host's own: stage "start", "restart" or "end".
    void Stage(const std::string& stage, const std::string& text);
    void Call(const std::string& call, HRESULT result, const std::string& detail = "");
    void Note(const std::string& text);
    // A request the driver turned away before any block was offered.
    void Unsupported(double time, HRESULT result);
    void Block(const BlockReport& block);
    // A file of the plug-in's data folder, printed whole.
    void File(const std::string& title, const std::string& path, bool exists,
              const std::string& contents);

    std::ostream& Out() { return out_; }

private:
    std::ostream& out_;
};

// "12.345 s"
std::string FormatSeconds(double seconds);
// "69.0 ms"
std::string FormatMilliseconds(double seconds);

}  // namespace hostsim
