// The host's own calls to the plug-in, one per scenario line: its name,
// registration, the graph, the switch, raw messages, the positioner and the
// named positions. Each prints the call and its result.
#include <cmath>

#include "HostContract.h"
#include "HostSession.h"
#include "HostText.h"
#include "DiseqcDecoder.h"
#include "TextFormat.h"

namespace hostsim {

namespace {

using sim::Format;

// Indexed by the command number, 0 for "reset" to 9 for "goto angle", so the order is fixed and
// the bound in Positioner must match the length.
const char* const kPositionerNames[] = {
    "reset",      "drive east", "drive west", "halt", "limits off",
    "east limit", "command 76", "store",      "goto", "goto angle",
};

// A name the host passes, or null.
const char* NameOrNull(const Step& step) { return step.nullName ? nullptr : step.name.c_str(); }
// Null is shown without quotes, which keeps it apart from a name that is spelled "null".
std::string ShownName(const Step& step) { return step.nullName ? "null" : Quoted(step.name); }

}  // namespace

void HostSession::PutName(const Step& step) {
    if (step.nullName) {
        transcript_.Call("put_Name(null)", plugin_->put_Name(nullptr));
    } else {
        const std::wstring name = Wide(step.name);
        transcript_.Call("put_Name(" + Quoted(step.name) + ")", plugin_->put_Name(name.c_str()));
    }
    // Reads the name back even when the put failed, so the transcript shows what the plug-in now
    // answers. The null start leaves SysFreeString something it accepts if get_Name writes
    // nothing.
    BSTR name = nullptr;
    // A statement of its own: within one argument list, Narrow(name) could be evaluated before
    // get_Name has filled the name.
    const HRESULT read = plugin_->get_Name(&name);
    transcript_.Call("get_Name", read, Quoted(Narrow(name)));
    SysFreeString(name);
}

void HostSession::RegisterPlugin(const Step&) {
    transcript_.Call("RegisterPlugin", plugin_->RegisterPlugin());
}

void HostSession::ReleaseGraph(const Step&) {
    transcript_.Call("ReleaseFilterGraph", plugin_->ReleaseFilterGraph(),
                     "(the plug-in drops the tuner link and the graph)");
}

// Both values go on without a range check, so a scenario can also try inputs that no switch has.
void HostSession::SetSwitch(const Step& step) {
    transcript_.Call(
        Format("SetSwitch(%lu, %lu)", static_cast<unsigned long>(step.value1),
               static_cast<unsigned long>(step.value2)),
        diseqc_->SetSwitch(static_cast<ULONG>(step.value1), static_cast<ULONG>(step.value2)));
}

void HostSession::SendRaw(const Step& step) {
    if (step.nullName) {
        // The length stays at 3, so the null pointer is the only thing that sets this call apart
        // from an ordinary short message.
        transcript_.Call("SendDiseqcMessage(null, 3)",
                         diseqc_->SendDiseqcMessage(nullptr, 3, 0, 0));
        return;
    }
    transcript_.Call(
        "SendDiseqcMessage(" + sim::HexBytes(step.bytes) +
            Format(", %u)", static_cast<unsigned>(step.bytes.size())),
        diseqc_->SendDiseqcMessage(step.bytes.data(), static_cast<ULONG>(step.bytes.size()), 0, 0));
}

// The casts to BYTE keep the low eight bits of the second and third values: 300 arrives as 44.
void HostSession::PositionerStep(const Step& step) {
    Positioner(static_cast<ULONG>(step.value1), static_cast<BYTE>(step.value2),
               static_cast<BYTE>(step.value3));
}

// Shared by the scenario's own positioner lines and by GotoX, so both print the call in the same
// form.
void HostSession::Positioner(ULONG command, BYTE first, BYTE second) {
    // A command of 10 or more only lacks a name here; it is still sent, and the plug-in's result
    // is printed.
    const std::string name = command < 10 ? kPositionerNames[command] : "no such command";
    // The angle's bytes read best in hex, counts and slots in decimal.
    const char* format = command == contract::kPositionerGotoAngle
                             ? "PositionerCommand(%lu %s, 0x%02X, 0x%02X)"
                             : "PositionerCommand(%lu %s, %u, %u)";
    transcript_.Call(
        Format(format, static_cast<unsigned long>(command), name.c_str(), first, second),
        diseqc_->PositionerCommand(command, first, second));
}

void HostSession::GotoX(const Step& step) {
    const std::string satellite =
        step.name.empty() ? sim::DishModel::FormatAngle(step.number) : step.name;
    // Tested before the motor angle is worked out: a satellite that can't be seen gets a note and
    // no call at all.
    if (!SatelliteVisible(site_, step.number)) {
        transcript_.Note(satellite + " is below the horizon at this site; nothing sent");
        return;
    }
    const double angle = MotorAngle(site_, step.number);
    const std::array<BYTE, 2> bytes = GotoAngleBytes(angle);
    // The sign becomes a letter: an angle of -12.5 is printed as "12.50 W". The two bytes shown
    // are the ones sent below.
    transcript_.Note(
        Format("USALS: satellite %s seen from %.2f, %.2f: motor angle %.2f %c -> "
               "%02X %02X",
               satellite.c_str(), site_.latitude, site_.longitude, std::fabs(angle),
               angle < 0 ? 'W' : 'E', bytes[0], bytes[1]));
    Positioner(contract::kPositionerGotoAngle, bytes[0], bytes[1]);
}

void HostSession::StorePosition(const Step& step) {
    transcript_.Call("StorePosition(" + ShownName(step) + ")",
                     diseqc_->StorePosition(NameOrNull(step)));
}

void HostSession::GotoByName(const Step& step) {
    transcript_.Call("GotoPositionByName(" + ShownName(step) + ")",
                     diseqc_->GotoPositionByName(NameOrNull(step)));
}

void HostSession::GotoPosition(const Step& step) {
    transcript_.Call(Format("GotoPosition(%ld)", static_cast<long>(step.value1)),
                     diseqc_->GotoPosition(step.value1));
}

void HostSession::FindPosition(const Step& step) {
    // Stays at -1 in the transcript if the plug-in fails without writing a number.
    LONG number = -1;
    const HRESULT found = diseqc_->FindPosition(NameOrNull(step), &number);
    transcript_.Call("FindPosition(" + ShownName(step) + ")", found,
                     Format("number %ld", static_cast<long>(number)));
}

void HostSession::List(const Step&) {
    LONG count = 0;
    const HRESULT counted = diseqc_->GetPositionCount(&count);
    transcript_.Call("GetPositionCount", counted, Format("count %ld", static_cast<long>(count)));
    // After a failure the count can't be relied on, so no names are asked for.
    if (FAILED(counted)) return;
    for (LONG index = 0; index < count; ++index) {
        // Zeroed for each index, so a call that fails without writing shows an empty name and not
        // the one before.
        char name[MAX_PATH] = {};
        const HRESULT named = diseqc_->GetPositionName(static_cast<ULONG>(index), name, MAX_PATH);
        LONG number = 0;
        // Looks up the number only for a name that was read; otherwise the failure is carried over
        // and the detail stays at the name alone.
        const HRESULT found = SUCCEEDED(named) ? diseqc_->FindPosition(name, &number) : named;
        std::string detail = Quoted(name);
        if (SUCCEEDED(found)) {
            detail += Format(", number %ld", static_cast<long>(number));
            // Compares the plug-in's record with the simulated positioner's memory: a number can
            // be on file while the slot of that number is empty.
            const auto slot = dish_.Slots().find(number);
            detail += slot == dish_.Slots().end()
                          ? ", the positioner holds nothing there"
                          : ", the positioner holds " + sim::DishModel::FormatAngle(slot->second);
        }
        // The result printed is that of GetPositionName; a failed FindPosition shows only in the
        // missing number.
        transcript_.Call(Format("GetPositionName(%ld)", static_cast<long>(index)), named, detail);
    }
}

void HostSession::GetCapability(const Step&) {
    LONG capability = 0;
    const HRESULT asked = diseqc_->GetCapability(&capability);
    transcript_.Call("GetCapability", asked,
                     Format("capability %ld", static_cast<long>(capability)));
}

}  // namespace hostsim
