/*
 * Prints a run as indented plain text. Each method writes its entry to the stream at once and
 * keeps nothing, so the text follows the order of the calls. The indentation shows what belongs to
 * what: steps and stages at the left edge, calls and notes below them, then driver blocks, with
 * the dish's answers deepest.
 */
#include "Transcript.h"

#include <cstdio>
#include <cstring>

#include "DiseqcDecoder.h"
#include "ResultNames.h"
#include "TextFormat.h"

namespace hostsim {

namespace {

constexpr const char kStepIndent[] = "  ";
constexpr const char kBlockIndent[] = "    ";
constexpr const char kAnswerIndent[] = "               ";

}  // namespace

std::string FormatSeconds(double seconds) { return sim::Format("%.3f s", seconds); }

std::string FormatMilliseconds(double seconds) { return sim::Format("%.1f ms", seconds * 1000.0); }

void Transcript::Title(const std::string& text) {
    // The underline is as long as the text in bytes.
    out_ << text << "\n" << std::string(text.size(), '=') << "\n";
}

void Transcript::Section(const std::string& text) {
    out_ << "\n" << text << "\n" << std::string(text.size(), '-') << "\n";
}

void Transcript::Step(int line, const std::string& text) {
    out_ << "\n[line " << line << "] " << text << "\n";
}

void Transcript::Stage(const std::string& stage, const std::string& text) {
    out_ << "\n[" << stage << "] " << text << "\n";
}

void Transcript::Call(const std::string& call, HRESULT result, const std::string& detail) {
    out_ << kStepIndent << call << " -> " << ResultName(result);
    if (!detail.empty()) out_ << "  " << detail;
    out_ << "\n";
}

void Transcript::Note(const std::string& text) { out_ << kStepIndent << text << "\n"; }

void Transcript::Unsupported(double time, HRESULT result) {
    out_ << kBlockIndent << FormatSeconds(time) << "  driver QuerySupported -> "
         << ResultName(result) << ": no block offered\n";
}

void Transcript::Block(const BlockReport& block) {
    out_ << kBlockIndent << FormatSeconds(block.time) << "  "
         << sim::DescribeBlockBytes(block.bytes) << "\n";
    // A block that was not carried out has no dish answer, so the method must leave before it
    // reads block.answer.
    if (!block.carriedOut) {
        out_ << kAnswerIndent << "refused: driver Get -> " << ResultName(block.result)
             << "; nothing reaches the dish cable\n";
        return;
    }
    const sim::DishAnswer& answer = block.answer;
    out_ << kAnswerIndent;
    // Without bytes nothing went over the bus, so there is no bus time to print.
    if (answer.bytes.empty()) {
        out_ << "driver only";
    } else {
        out_ << "bus " << FormatMilliseconds(answer.busSeconds);
    }
    out_ << " -> " << answer.effect;
    if (!block.where.empty()) out_ << " (" << block.where << ")";
    out_ << "\n";
    // The driver can carry a block out and still answer with a failure. The effect above stands,
    // and this line adds the refusal.
    if (FAILED(block.result)) {
        out_ << kAnswerIndent << "then refused: driver Get -> " << ResultName(block.result)
             << " after carrying the block out\n";
    }
}

void Transcript::File(const std::string& title, const std::string& path, bool exists,
                      const std::string& contents) {
    Section(title);
    out_ << path << "\n";
    if (!exists) {
        out_ << "(no such file)\n";
        return;
    }
    std::string text = contents;
    // Private-profile files carry CR LF; the console wants plain lines.
    for (size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at)) {
        text.erase(at, 1);
    }
    out_ << text;
    // Ends an unfinished last line, so that the next output starts on its own; an empty file adds
    // no blank line.
    if (!text.empty() && text.back() != '\n') out_ << "\n";
}

}  // namespace hostsim
