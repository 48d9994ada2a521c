// SPDX-License-Identifier: MIT

#pragma once

#include "controls/NimboCheck.h"
#include "vcl/Form.h"
#include "vcl/GroupBox.h"

// The demo's one window: nine check controls and a group box, all made from
// the form's stored description. The class adds no behaviour of its own.
class TForm1 final : public vcl::TForm {
public:
    // Reads the stored description "TFORM1" once construction is complete.
    explicit TForm1(vcl::TComponent* owner);
    // Makes the form without reading any description; the program never calls it.
    TForm1(vcl::TComponent* owner, int dummy);
    ~TForm1() override;

    Nimbocheck::TNimboCheck* NimboCheck1 = nullptr;
    Nimbocheck::TNimboCheck* NimboCheck2 = nullptr;
    Nimbocheck::TNimboCheck* NimboCheck3 = nullptr;
    vcl::TGroupBox* GroupBox1 = nullptr;
    Nimbocheck::TNimboCheck* NimboCheck8 = nullptr;
    Nimbocheck::TNimboCheck* NimboCheck9 = nullptr;
    Nimbocheck::TNimboCheck* NimboCheck10 = nullptr;
    Nimbocheck::TNimboCheck* NimboCheck4 = nullptr;
    Nimbocheck::TNimboCheck* NimboCheck5 = nullptr;
    Nimbocheck::TNimboCheck* NimboCheck6 = nullptr;

    bool SetFieldReference(std::string_view name, vcl::TComponent* component) override;
};

extern TForm1* Form1;
