// SPDX-License-Identifier: MIT

#include "vcl/Timer.h"

#include "platform/win32/Platform.h"
#include "vcl/Exceptions.h"
#include "vcl/TypeInfo.h"

#include <unordered_map>

namespace vcl {

namespace {

// The running timers by the id the window system gave them; a tick for an id
// that is no longer here (a timer killed with its tick already queued) is dropped.
std::unordered_map<UINT_PTR, TTimer*>& RunningTimers()
{
    static std::unordered_map<UINT_PTR, TTimer*> timers;
    return timers;
}

} // namespace

TTimer::TTimer(TComponent* owner)
    : TComponent(owner)
{
}

TTimer::~TTimer()
{
    // An entry left in the map would let a later tick reach a destroyed object.
    if (FTicking) {
        KillTimer(nullptr, FTimerId);
        RunningTimers().erase(FTimerId);
    }
}

const TClassInfo& TTimer::StaticClassInfo()
{
    static const TClassInfo info = [] {
        using C = TTimer;
        TClassInfo i("TTimer", &TComponent::StaticClassInfo(), [](TComponent* owner) { return new TTimer(owner); });
        i.Add(prop::Boolean<C>("Enabled", &C::Enabled, &C::SetEnabled, true));
        i.Add(prop::Integer<C>("Interval", &C::Interval, &C::SetInterval, 1000));
        i.Add(prop::Method<C, TNotifyEvent>("OnTimer", &C::OnTimer, &C::SetOnTimer));
        return i;
    }();
    return info;
}

void TTimer::SetEnabled(bool value)
{
    if (FEnabled == value)
        return;
    FEnabled = value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned milliseconds)
{
    if (FInterval == milliseconds)
        return;
    FInterval = milliseconds;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    FOnTimer = std::move(handler);
    // There is no check for an unchanged handler here, so each assignment restarts a running timer
    // and its current interval begins again.
    UpdateTimer();
}

void CALLBACK TTimer::TimerProcedure(HWND, UINT, UINT_PTR id, DWORD)
{
    // The timer belongs to no window, so the id is what leads from a tick back to its object.
    auto found = RunningTimers().find(id);
    if (found != RunningTimers().end())
        found->second->Tick();
}

// Stops the timer if it runs, then starts a new one if it is enabled, has a nonzero interval and
// has a handler. The setters store their value first, because this works from the fields.
void TTimer::UpdateTimer()
{
    if (FTicking) {
        KillTimer(nullptr, FTimerId);
        RunningTimers().erase(FTimerId);
        // Cleared before the checks below, so that an early return or a failed SetTimer leaves the
        // object marked as stopped and the destructor does not kill an id it no longer holds.
        FTicking = false;
        FTimerId = 0;
    }
    if (!FEnabled || FInterval == 0 || !FOnTimer)
        return;
    const UINT_PTR id = SetTimer(nullptr, 0, FInterval, &TTimer::TimerProcedure);
    // The property value that led here stays stored when this throws, with no timer running.
    if (!id)
        throw EOutOfResources("Not enough timers available: " + win32::LastErrorText());
    FTimerId = id;
    FTicking = true;
    RunningTimers()[id] = this;
}

void TTimer::Tick()
{
    if (FEnabled && FOnTimer)
        FOnTimer(this);
}

} // namespace vcl
