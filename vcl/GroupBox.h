// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Group boxes.

#include "vcl/CustomControl.h"

#include <string>

namespace vcl {

/// A captioned, etched frame around a group of controls, in the classic look.
class TGroupBox : public TCustomControl {
public:
    /// Makes a group box of 185 x 105 pixels that accepts controls.
    explicit TGroupBox(TComponent* owner);

    /// The class information of this class, for the registry and the form reader.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    /// The text drawn in the frame's top edge; a change repaints the box.
    ///@{
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value);
    ///@}
    /// A grouping, to assistive technology.
    DWORD AccessibleRole() const override;
    /// The caption, as it is drawn.
    std::string AccessibleName() const override;
    /// True: the caption is drawn without an access key.
    bool AccessibleNameIsLiteral() const override;

protected:
    /// Draws the etched frame and the caption.
    void Paint() override;

private:
    std::string FCaption;
};

} // namespace vcl
