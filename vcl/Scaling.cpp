#include "platform/win32/User.h"
#include "vcl/Control.h"
#include "vcl/Font.h"
#include "vcl/Form.h"
#include "vcl/Messages.h"
#include "vcl/Screen.h"
#include "vcl/WinControl.h"

// Scaling a control for another screen density: its bounds, its own font,
// and for a windowed control its children.

namespace vcl {

void TControl::ChangeScale(int multiplier, int divisor)
{
    if (multiplier == divisor || divisor == 0)
        return;
    SetBounds(MulDiv(Left(), multiplier, divisor), MulDiv(Top(), multiplier, divisor),
        MulDiv(Width(), multiplier, divisor), MulDiv(Height(), multiplier, divisor));
    // A font taken from the parent follows the parent's, which is scaled there.
    if (!ParentFont())
        Font()->SetHeight(MulDiv(Font()->Height(), multiplier, divisor));
}

void TWinControl::ChangeScale(int multiplier, int divisor)
{
    TControl::ChangeScale(multiplier, divisor);
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->ChangeScale(multiplier, divisor);
}

void TCustomForm::AdoptScreenDensity()
{
    const int screen = Screen->PixelsPerInch();
    if (FPixelsPerInch > 0 && screen != FPixelsPerInch)
        Font()->SetHeight(MulDiv(Font()->Height(), screen, FPixelsPerInch));
    FPixelsPerInch = screen;
}

void TCustomForm::DpiChanged(TMessage& message)
{
    const int density = LOWORD(message.WParam);
    if (!FScaled || density <= 0 || FPixelsPerInch <= 0 || density == FPixelsPerInch)
        return;
    const int previous = FPixelsPerInch;
    FPixelsPerInch = density;
    // The form's font grows with the density, and the rest with the text
    // height that font gets, as when a form is read: a form moved to another
    // density ends up as it would have started there, and back again as it
    // was. The form then keeps its centre where the system suggests.
    const int oldTextHeight = ActualTextHeight();
    Font()->SetHeight(MulDiv(Font()->Height(), density, previous));
    const int newTextHeight = ActualTextHeight();
    if (oldTextHeight > 0 && newTextHeight > 0)
        ScaleBy(newTextHeight, oldTextHeight);
    else
        ScaleBy(density, previous);
    if (const auto* suggested = reinterpret_cast<const RECT*>(message.LParam)) {
        const int centreX = (suggested->left + suggested->right) / 2;
        const int centreY = (suggested->top + suggested->bottom) / 2;
        SetBounds(centreX - Width() / 2, centreY - Height() / 2, Width(), Height());
    }
    message.Result = 0;
}

} // namespace vcl
