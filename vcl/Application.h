// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// The application object and the backend the library runs on.

#include "platform/win32/Platform.h"
#include "platform/win32/User.h"
#include "vcl/Component.h"
#include "vcl/Exceptions.h"

#include <exception>
#include <string>

namespace vcl {

class TControl;
class TForm;

/// The program's application object: creates forms, runs the message loop,
/// shows exceptions, and sends the pointer-entered and pointer-left
/// notifications from its idle-time check of the control under the pointer.
class TApplication : public TComponent {
public:
    /// Makes the application object, sets Application to it and registers the library's own form
    /// classes.
    explicit TApplication(TComponent* owner);
    /// Destroys the forms it owns and clears Application.
    ~TApplication() override;

    /// The class information of this class, for the registry and the form reader.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    /// Does nothing; kept so that programs start as they do on the platform.
    void Initialize();

    /// Creates a form of class T owned by the application and stores it in
    /// reference. The first form created becomes the main form and gets its
    /// window at once. When reading the form's stored description fails, the
    /// form is destroyed, reference is reset to null and the error passes on.
    /// The form's OnCreate runs in between, once the description is read.
    template <class T> void CreateForm(T*& reference)
    {
        reference = nullptr;
        T* form = new T(this);
        reference = form;
        try {
            if (form->ReadsDescription())
                form->ReadFromResource();
        } catch (...) {
            reference = nullptr;
            delete form;
            throw;
        }
        form->DoCreate();
        FormCreated(form);
    }

    /// Shows the main form and handles messages until Terminate.
    void Run();
    /// Ends the message loop once the current message is handled, by posting WM_QUIT.
    void Terminate();
    /// Whether the message loop has taken WM_QUIT.
    bool Terminated() const { return FTerminated; }
    /// Handles every message that is waiting, then returns.
    void ProcessMessages();
    /// Handles one message, or runs the idle-time work and waits for one.
    void HandleMessage();

    /// Shows an exception in a message box, drops EAbort, and goes on.
    void HandleException(std::exception_ptr error);
    /// Shows the exception's message in an error box over the main form.
    void ShowException(const std::exception& error);
    /// Shows text in an error box titled with Title, over the main form while it is shown.
    void ShowMessageText(const std::string& text);

    /// The first form CreateForm made, or null.
    TForm* MainForm() const { return FMainForm; }
    /// The program's title, which message boxes carry; the program's name by default.
    ///@{
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& title) { FTitle = title; }
    ///@}
    /// The program's icon from its MAINICON resource, which forms show in their frames; null
    /// without one.
    HICON IconHandle() const { return FIcon; }
    /// How the main form is first shown: SW_SHOWNORMAL, SW_SHOWMAXIMIZED or SW_SHOWMINNOACTIVE.
    void SetShowCommand(int command) { FShowCommand = command; }

    /// The control the pointer was last over, as the idle-time check saw it.
    TControl* MouseControl() const { return FMouseControl; }
    /// The idle-time check itself; tests call it after moving the pointer.
    void DoMouseIdle();

    /// Fired when the message queue has run empty, before the loop waits for the next message.
    TNotifyEvent OnIdle;

protected:
    /// Forgets the main form or the control under the pointer when it goes away.
    void Notification(TComponent* component, TOperation operation) override;

private:
    void FormCreated(TForm* form);
    bool ProcessMessage(MSG& message);
    bool IsKeyMessage(const MSG& message);
    void Idle();
    // Tells the controls that the pointer came or went, as it is at the
    // point (at no point: over none of ours).
    void TrackMouseControl(const POINT* cursor);
    void SetMouseControl(TControl* control);

    TForm* FMainForm = nullptr;
    bool FTerminated = false;
    std::string FTitle;
    HICON FIcon = nullptr;
    int FShowCommand = SW_SHOWNORMAL;
    TControl* FMouseControl = nullptr;
};

/// The one application object of the program, set while it exists.
extern TApplication* Application;

/// Sets up the window system the library runs on; done once, before the
/// application object is made. A test installs the headless backend instead.
void InstallBackend(std::unique_ptr<backend::Backend> backend);
/// Takes the backend away again, closing every window it still has.
void UninstallBackend();

} // namespace vcl
