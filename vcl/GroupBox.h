// SPDX-License-Identifier: MIT

#pragma once

#include "vcl/CustomControl.h"

#include <string>

namespace vcl {

// A captioned, etched frame around a group of controls, in the classic look.
class TGroupBox : public TCustomControl {
public:
    explicit TGroupBox(TComponent* owner);

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value);
    DWORD AccessibleRole() const override;
    std::string AccessibleName() const override;
    bool AccessibleNameIsLiteral() const override;

protected:
    void Paint() override;

private:
    std::string FCaption;
};

} // namespace vcl
