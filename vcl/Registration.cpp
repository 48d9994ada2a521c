// SPDX-License-Identifier: MIT

#include "vcl/Registration.h"

#include "vcl/Exceptions.h"

namespace vcl {

namespace {

// Keeps one process-wide designer hook in a function-local static, so it is constructed on first
// use even during another file's static initialisation. Registrations go straight to the hook and
// are not stored for one installed later.
TRegisterComponentsProc& Hook()
{
    static TRegisterComponentsProc hook;
    return hook;
}

} // namespace

TRegisterComponentsProc SetRegisterComponentsProc(TRegisterComponentsProc proc)
{
    TRegisterComponentsProc previous = std::move(Hook());
    Hook() = std::move(proc);
    return previous;
}

void RegisterComponents(const std::string& page, std::vector<const TClassInfo*> classes)
{
    if (!Hook())
        throw EComponentError(message::InvalidComponentRegistration);
    Hook()(page, classes);
}

} // namespace vcl
