// A channel-zap scenario: a text file of steps, one a line. '#' starts a
// comment, double quotes keep spaces in a name, <null> stands for a null
// pointer where the host could pass one.
//
// Equipment and session (no plug-in call):
//   site LATITUDE LONGITUDE         e.g. "site 52.4N 4.9E" (or signed degrees)
//   dish speed DEG_PER_S | dish angle DEG | dish step DEG_PER_STEP
//   satellite NAME LONGITUDE        names a satellite for gotox and the answers
//   lnb PORT NAME                   what hangs on a switch port (0..3)
//   lnb INPUT/PORT NAME | lnb INPUT/- NAME
//                                   more than four LNBs: a cascade of an uncommitted
//                                   switch (DiSEqC 1.1) nearest the card, a committed
//                                   switch on its INPUT (0..15) with the LNB on that
//                                   switch's PORT (0..3), or (-) the LNB straight on
//                                   the input. A tune's index=N then needs input N/4
//                                   and port N%4, or input N where no committed switch
//                                   stands behind any input. A switch farther out
//                                   hears only the messages that come while the
//                                   uncommitted switch selects its input. One cable
//                                   has lnb PORT lines or lnb INPUT/... lines, not both
//   switch misses-first | reliable  a cheap switch takes a new input only from the
//                                   second switch message in a row asking for it
//                                   (in a cascade, each switch of it)
//   defaults KEY=VALUE...           tune values that later tunes need not repeat
//   driver fail Get|QuerySupported RESULT  the driver answers RESULT, doing nothing
//   driver fail Get RESULT after-bus       it carries the block out (its message goes
//                                          on the bus), then answers RESULT
//   driver ok [METHOD]              the driver answers normally again
//   wait SECONDS                    simulated time passes
//   settings KEY=VALUE... | none    writes the plug-in's SatTunerPlugin.ini, section
//                                   [DiSEqC], with SwitchRepeats, GotoRepeats and
//                                   PauseMs as given, section [Switch] with
//                                   Uncommitted, Committed and Order (or removes it);
//                                   a new object
//                                   reads it, so a restart usually follows. The
//                                   simulated clock charges PauseMs for each pause
//                                   it sees between two requests of one step.
//                                   Latitude, Longitude, DegreesPerSecond,
//                                   MostWaitSeconds and Usals go to section [Motor],
//                                   N=LONGITUDE (e.g. 1=19.2E) to [Satellites]; the
//                                   simulated clock counts the plug-in's wait for
//                                   the dish after a tune as it measures it.
//                                   ~KEY=VALUE writes a line with a key the plug-in
//                                   does not know, a mistake on purpose (e.g.
//                                   ~DegreesPerSecnd=10 writes DegreesPerSecnd=10),
//                                   into [Motor]; the simulated host ignores it as
//                                   the plug-in does. Once the file is written the
//                                   transcript shows what SatTunerTool's check
//                                   (beside the simulator) says of each of its lines
//   host lock-wait MS               after each tune the host waits that long for a
//                                   picture; the zap summary then gives each zap's
//                                   time to picture and the zaps with no signal
//   pass NAME                       the zaps from here on add up under NAME in the
//                                   zap summary
// Host calls:
//   name TEXT | register | attach [tuner|notuner|nodriver] | detach
//   restart                         the host closes and starts again: a new plug-in
//                                   object, named, registered and attached as at
//                                   start-up; the dish, the switch and the files stay
//   tune FREQUENCY SYMBOLRATE H|V|L|R|N [low= high= switch= index= motor=
//        label= locator=dvbs|plain|none properties=yes|none without=NAME]
//   tune <null>
//   setswitch TYPE VALUE | raw HEX... | raw <null>
//   reset | halt | drive east N | drive west N | limits off | limit east
//   store slot N | goto slot N | goto angle HH LL | positioner COMMAND [P1 [P2]]
//   gotox LONGITUDE|SATELLITE       goto angle computed for the site
//   store NAME | goto NAME | goto position N | find NAME | list | capability
#pragma once

#include <windows.h>
#include <tuner.h>

#include <string>
#include <utility>
#include <vector>

namespace hostsim {

enum class Op {
    // Equipment and session
    Site,
    DishSpeed,
    DishAngle,
    DishStep,
    Satellite,
    Lnb,
    SwitchModel,
    DriverFail,
    DriverOk,
    Wait,
    Settings,
    LockWait,
    Pass,
    // Host calls
    Name,
    Register,
    Attach,
    Detach,
    Restart,
    Tune,
    SetSwitch,
    Raw,
    Positioner,
    GotoX,
    Store,
    Goto,
    GotoPosition,
    Find,
    List,
    Capability,
};

// The graph a step attaches.
enum class GraphKind { WithTuner, WithoutTuner, TunerWithoutDriver };
enum class LocatorKind { Satellite, Plain, None };

// What a tune request carries.
struct TuneValues {
    LONG frequency = 0;
    LONG symbolRate = 0;
    Polarisation polarisation = BDA_POLARISATION_NOT_SET;
    LONG lowFrequency = 9750000;
    LONG highFrequency = 10600000;
    LONG switchType = 0;
    LONG lnbIndex = 0;
    LONG motorPosition = 0;
};

struct Step {
    int line = 0;
    std::string text;  // the line as written, without comment
    Op op = Op::Wait;

    std::string name;  // names, the driver method, the tune label
    bool nullName = false;
    double number = 0;   // degrees, seconds, the gotox longitude, the lock wait in ms
    double number2 = 0;  // the site's longitude
    LONG value1 = 0;     // setswitch type, positioner command, port (lnb: -1 none), position number
    LONG value2 = 0;     // setswitch value, first parameter
    LONG value3 = 0;     // second parameter
    std::vector<BYTE> bytes;
    HRESULT result = S_OK;
    bool afterBus = false;     // driver fail: the driver does the work before it fails
    bool missesFirst = false;  // switch: the cheap switch
    int lnbInput = -1;         // lnb: the uncommitted input it hangs behind (-1: no cascade)
    // settings: the keys and values in the order written, a '~' key without
    // its mark (nullName: none)
    std::vector<std::pair<std::string, std::string>> settings;

    GraphKind graph = GraphKind::WithTuner;
    TuneValues tune;
    LocatorKind locator = LocatorKind::Satellite;
    bool withProperties = true;
    std::vector<std::string> without;  // properties the host leaves out
};

struct Scenario {
    std::string fileName;
    std::vector<Step> steps;
};

struct ScenarioError {
    std::string fileName;
    int line = 0;  // 0: the file as a whole
    std::string message;
    // "file:line: message"
    std::string Text() const;
};

bool ParseScenario(const std::string& text, const std::string& fileName, Scenario& scenario,
                   ScenarioError& error);
bool LoadScenario(const std::string& path, Scenario& scenario, ScenarioError& error);

// "H", "V", "L", "R", "N" (not set) and "-" (not defined).
const char* PolarisationName(Polarisation polarisation);

}  // namespace hostsim
