// SPDX-License-Identifier: MIT

#include "vcl/Application.h"

#include "platform/win32/Icons.h"
#include "platform/win32/Platform.h"
#include "platform/win32/Resources.h"
#include "vcl/Control.h"
#include "vcl/Form.h"
#include "vcl/GroupBox.h"
#include "vcl/Messages.h"
#include "vcl/Timer.h"
#include "vcl/TypeInfo.h"
#include "vcl/WinControl.h"

#include <cerrno>

namespace vcl {

TApplication* Application = nullptr;

namespace {

std::string ProgramName()
{
    // The application's title defaults to the name of its program file.
    return program_invocation_short_name ? program_invocation_short_name : "";
}

// The class library's control that a window belongs to, looking up through
// parent windows for windows that are not the library's own.
TWinControl* FindVclWindow(HWND window)
{
    for (HWND w = window; w; w = GetParent(w)) {
        if (TWinControl* control = FindControl(w))
            return control;
    }
    return nullptr;
}

} // namespace

void InstallBackend(std::unique_ptr<backend::Backend> backend)
{
    win32::InstallBackend(std::move(backend));
}

void UninstallBackend()
{
    win32::UninstallBackend();
}

TApplication::TApplication(TComponent* owner)
    : TComponent(owner)
    , FTitle(ProgramName())
{
    Application = this;
    // The library's own classes can be named by stored descriptions.
    RegisterClass(TForm::StaticClassInfo());
    RegisterClass(TGroupBox::StaticClassInfo());
    RegisterClass(TTimer::StaticClassInfo());
    FIcon = LoadIconA(nullptr, "MAINICON");
}

TApplication::~TApplication()
{
    // Forms (and everything on them) go first, through ownership, while the
    // application object is still whole.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
    if (FIcon)
        DestroyIcon(FIcon);
    if (Application == this)
        Application = nullptr;
}

const TClassInfo& TApplication::StaticClassInfo()
{
    static const TClassInfo info("TApplication", &TComponent::StaticClassInfo());
    return info;
}

void TApplication::Initialize()
{
}

void TApplication::FormCreated(TForm* form)
{
    if (!FMainForm) {
        FMainForm = form;
        FreeNotification(form);
        form->HandleNeeded();
    }
}

void TApplication::Run()
{
    FTerminated = false;
    if (FMainForm) {
        if (FShowCommand == SW_SHOWMINNOACTIVE || FShowCommand == SW_SHOWMINIMIZED) {
            FMainForm->Show();
            ShowWindow(FMainForm->WindowHandle(), SW_MINIMIZE);
        } else {
            FMainForm->Show();
            if (FShowCommand == SW_SHOWMAXIMIZED)
                ShowWindow(FMainForm->WindowHandle(), SW_SHOWMAXIMIZED);
        }
    }
    while (!FTerminated)
        HandleMessage();
}

void TApplication::Terminate()
{
    PostQuitMessage(0);
}

void TApplication::ProcessMessages()
{
    MSG message {};
    while (ProcessMessage(message)) { }
}

void TApplication::HandleMessage()
{
    MSG message {};
    if (!ProcessMessage(message))
        Idle();
}

bool TApplication::ProcessMessage(MSG& message)
{
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (message.message == WM_QUIT) {
        FTerminated = true;
        return true;
    }
    try {
        // A button that went down or up right after the pointer came over a
        // control or left it, read from the window system in the same go,
        // is heard after the control heard that, as if the loop had been
        // idle in between: otherwise a release just outside would complete
        // a click, and a press just inside would be cancelled by the late
        // news that the pointer came.
        if (message.message >= WM_LBUTTONDOWN && message.message <= WM_MBUTTONDBLCLK)
            TrackMouseControl(&message.pt);
        if (!IsKeyMessage(message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    } catch (...) {
        HandleException(std::current_exception());
    }
    return true;
}

bool TApplication::IsKeyMessage(const MSG& message)
{
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST)
        return false;
    TWinControl* control = FindVclWindow(message.hwnd);
    if (!control)
        return false;
    return control->Perform(CN_BASE + message.message, message.wParam, message.lParam) != 0;
}

void TApplication::Idle()
{
    try {
        DoMouseIdle();
        if (OnIdle)
            OnIdle(this);
    } catch (...) {
        HandleException(std::current_exception());
    }
    if (!FTerminated)
        WaitMessage();
}

void TApplication::DoMouseIdle()
{
    POINT cursor {};
    const bool known = GetCursorPos(&cursor) != FALSE;
    TrackMouseControl(known ? &cursor : nullptr);
}

void TApplication::TrackMouseControl(const POINT* cursor)
{
    TControl* target = cursor ? FindVclWindow(WindowFromPoint(*cursor)) : nullptr;
    // While a control holds the capture, only it hears that the pointer came
    // over it or left it.
    if (TWinControl* capture = FindVclWindow(GetCapture()); capture && target != capture)
        target = nullptr;
    SetMouseControl(target);
}

void TApplication::SetMouseControl(TControl* control)
{
    if (FMouseControl == control)
        return;
    TControl* previous = FMouseControl;
    if (previous)
        RemoveFreeNotification(previous);
    FMouseControl = control;
    if (control)
        FreeNotification(control);
    if (previous)
        previous->Perform(CM_MOUSELEAVE);
    if (control && FMouseControl == control)
        control->Perform(CM_MOUSEENTER);
}

void TApplication::HandleException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowMessageText("");
    }
}

void TApplication::ShowException(const std::exception& error)
{
    ShowMessageText(error.what());
}

void TApplication::ShowMessageText(const std::string& text)
{
    HWND owner = FMainForm && FMainForm->IsShowing() ? FMainForm->WindowHandle() : nullptr;
    MessageBoxA(owner, text.c_str(), FTitle.c_str(), MB_OK | MB_ICONERROR);
}

void TApplication::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != TOperation::opRemove)
        return;
    if (component == FMainForm)
        FMainForm = nullptr;
    if (component == FMouseControl)
        FMouseControl = nullptr;
}

} // namespace vcl
