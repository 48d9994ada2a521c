// SPDX-License-Identifier: MIT

#include "demo/Unit1.h"

// Links the demo form to its children: SetFieldReference matches a component's name, has Bind
// store it in the field of that name, and hands any other name to the base class.
TForm1* Form1 = nullptr;

namespace {

// A null component, or one of another type, leaves the field null, because dynamic_cast yields
// null for both. The result is true even then: the name was recognised, so the base class is not
// asked.
template <class T> bool Bind(T*& field, vcl::TComponent* component)
{
    field = dynamic_cast<T*>(component);
    return true;
}

} // namespace

TForm1::TForm1(vcl::TComponent* owner)
    : vcl::TForm(owner)
{
}

TForm1::TForm1(vcl::TComponent* owner, int dummy)
    : vcl::TForm(owner, dummy)
{
}

TForm1::~TForm1() = default;

bool TForm1::SetFieldReference(std::string_view name, vcl::TComponent* component)
{
    // The members named as the children are filled as the children are made.
    if (name == "NimboCheck1")
        return Bind(NimboCheck1, component);
    if (name == "NimboCheck2")
        return Bind(NimboCheck2, component);
    if (name == "NimboCheck3")
        return Bind(NimboCheck3, component);
    if (name == "GroupBox1")
        return Bind(GroupBox1, component);
    if (name == "NimboCheck8")
        return Bind(NimboCheck8, component);
    if (name == "NimboCheck9")
        return Bind(NimboCheck9, component);
    if (name == "NimboCheck10")
        return Bind(NimboCheck10, component);
    if (name == "NimboCheck4")
        return Bind(NimboCheck4, component);
    if (name == "NimboCheck5")
        return Bind(NimboCheck5, component);
    if (name == "NimboCheck6")
        return Bind(NimboCheck6, component);
    return vcl::TForm::SetFieldReference(name, component);
}
