// The step dispatcher: which part of the session plays each kind of
// scenario line. After a step the equipment settles, and where the driver
// carried something out the transcript tells what the card now receives;
// a zap does both itself.
#include "HostSession.h"

namespace hostsim {

bool HostSession::Play(const Step& step) {
    using Player = void (HostSession::*)(const Step&);
    struct Entry {
        Op op;
        Player play;
        bool reportsItself;
    };
    static const Entry kSteps[] = {
        // Equipment and session
        {Op::Site, &HostSession::SetSite, false},
        {Op::DishSpeed, &HostSession::SetDishSpeed, false},
        {Op::DishStep, &HostSession::SetDishStep, false},
        {Op::DishAngle, &HostSession::SetDishAngle, false},
        {Op::Satellite, &HostSession::NameSatellite, false},
        {Op::Lnb, &HostSession::NameLnb, false},
        {Op::SwitchModel, &HostSession::SetSwitchModel, false},
        {Op::DriverFail, &HostSession::SetDriverFailure, false},
        {Op::DriverOk, &HostSession::SetDriverFailure, false},
        {Op::Settings, &HostSession::WriteSettings, false},
        {Op::LockWait, &HostSession::SetLockWait, false},
        {Op::Pass, &HostSession::StartPass, false},
        {Op::Wait, &HostSession::Wait, false},
        // Host calls
        {Op::Name, &HostSession::PutName, false},
        {Op::Register, &HostSession::RegisterPlugin, false},
        {Op::Attach, &HostSession::AttachStep, false},
        {Op::Detach, &HostSession::ReleaseGraph, false},
        {Op::Restart, &HostSession::Restart, false},
        {Op::Tune, &HostSession::Tune, true},
        {Op::SetSwitch, &HostSession::SetSwitch, false},
        {Op::Raw, &HostSession::SendRaw, false},
        {Op::Positioner, &HostSession::PositionerStep, false},
        {Op::GotoX, &HostSession::GotoX, false},
        {Op::Store, &HostSession::StorePosition, false},
        {Op::Goto, &HostSession::GotoByName, false},
        {Op::GotoPosition, &HostSession::GotoPosition, false},
        {Op::Find, &HostSession::FindPosition, false},
        {Op::List, &HostSession::List, false},
        {Op::Capability, &HostSession::GetCapability, false},
    };

    if (step.line > 0) transcript_.Step(step.line, step.text);
    bool reportsItself = false;
    for (const Entry& entry : kSteps) {
        if (entry.op != step.op) continue;
        (this->*entry.play)(step);
        reportsItself = entry.reportsItself;
        break;
    }
    if (!open_) return false;  // a restart left no plug-in to play against
    if (reportsItself) return true;
    const DriverCount count = ReportDriver();
    SettleDishes();
    if (count.carriedOut > 0) transcript_.Note(CardSummary());
    return true;
}

}  // namespace hostsim
