// SPDX-License-Identifier: MIT

#include "vcl/Reader.h"

#include "forms/BinaryFormReader.h"
#include "forms/FormError.h"
#include "platform/win32/CodePage.h"
#include "vcl/Component.h"
#include "vcl/Control.h"
#include "vcl/Exceptions.h"
#include "vcl/Form.h"
#include "vcl/TypeInfo.h"
#include "vcl/WinControl.h"

#include <cstring>

namespace vcl {

namespace {

// Raises the error without saying where it happened; ApplyProperty catches it and puts the
// component and property in front. Being noreturn, it lets the switches below end a case with it
// without falling through.
[[noreturn]] void InvalidValue(const std::string& detail)
{
    throw EReadError(std::string(message::InvalidPropertyValue) + (detail.empty() ? "" : ": " + detail));
}

// Turns a stored value into the one integer form that SetOrdinal takes, checking it against the
// property's kind rather than converting between kinds: a Boolean property refuses the integer 1,
// for instance.
std::int64_t OrdinalOf(const TPropInfo& info, const forms::StoredValue& value)
{
    switch (info.Kind) {
    case TTypeKind::Integer:
        if (value.IsInteger())
            return std::get<std::int64_t>(value.Data);
        // An integer property with a table of identifiers may also be stored by name; a name
        // missing from the table ends in the same error as a value of the wrong type.
        if (value.Type == forms::ValueType::Ident && info.Idents) {
            if (auto v = info.Idents->ValueOf(std::get<std::string>(value.Data)))
                return *v;
        }
        InvalidValue("an integer is expected");
    case TTypeKind::Boolean:
        if (value.Type == forms::ValueType::True)
            return 1;
        if (value.Type == forms::ValueType::False)
            return 0;
        InvalidValue("True or False is expected");
    case TTypeKind::Enumeration:
        if (value.Type == forms::ValueType::Ident) {
            if (auto v = info.Enum->ValueOf(std::get<std::string>(value.Data)))
                return *v;
            InvalidValue("unknown value " + std::get<std::string>(value.Data));
        }
        InvalidValue("an identifier is expected");
    case TTypeKind::Set: {
        if (value.Type != forms::ValueType::Set)
            InvalidValue("a set is expected");
        std::uint64_t bits = 0;
        for (const std::string& element : std::get<std::vector<std::string>>(value.Data)) {
            auto v = info.Enum->ValueOf(element);
            // The set is packed into 64 bits, one for each element's ordinal, so an ordinal of 64
            // or more has no bit and shifting by it would be undefined. Elements with ordinals 0
            // and 2 give 1 | 4 = 5; a repeated element changes nothing.
            if (!v || *v >= 64)
                InvalidValue("unknown set element " + element);
            bits |= std::uint64_t(1) << unsigned(*v);
        }
        return std::int64_t(bits);
    }
    default:
        InvalidValue("");
    }
}

double FloatOf(const forms::StoredValue& value)
{
    switch (value.Type) {
    case forms::ValueType::Extended:
        return std::get<forms::Extended80>(value.Data).ToDouble();
    case forms::ValueType::Single:
        return std::get<float>(value.Data);
    case forms::ValueType::Double:
    case forms::ValueType::Date:
        return std::get<double>(value.Data);
    case forms::ValueType::Currency:
        // Currency is stored as a whole number of ten-thousandths, so 12500 becomes 1.25.
        return double(std::get<std::int64_t>(value.Data)) / 10000.0;
    default:
        // Whole numbers are accepted for a floating-point property, as they may be stored in an
        // integer type.
        if (value.IsInteger())
            return double(std::get<std::int64_t>(value.Data));
        InvalidValue("a number is expected");
    }
}

} // namespace

// Byte strings pass through unchanged, whereas UTF-8 and wide text go through UTF-16 to the ANSI
// code page. Malformed UTF-8 raises an error instead of being replaced.
std::string StoredTextToAnsi(const forms::StoredValue& value)
{
    switch (value.Type) {
    case forms::ValueType::String:
    case forms::ValueType::LString:
        return std::get<std::string>(value.Data);
    case forms::ValueType::UTF8String: {
        auto units = forms::DecodeUtf8(std::get<std::string>(value.Data));
        if (!units)
            InvalidValue("the text is not UTF-8");
        return win32::WideToAnsi(*units);
    }
    case forms::ValueType::WString:
    case forms::ValueType::UString:
        return win32::WideToAnsi(std::get<std::u16string>(value.Data));
    default:
        InvalidValue("a string is expected");
    }
}

TReader::TReader(TComponent& root)
    : FRoot(root)
{
}

// Runs the phases of a read in an order that matters: all properties and children first, then the
// references between components, then scaling, and Loaded last, when every component exists and
// has its final references.
void TReader::ReadRoot(const forms::StoredObject& stored)
{
    FRoot.SetComponentStateFlag(TComponentStateFlag::csLoading, true);
    FLoaded.push_back(&FRoot);
    // A root that already has a name keeps it; the stored name only fills an empty one.
    if (!stored.Name.empty() && FRoot.Name().empty())
        FRoot.SetName(stored.Name);
    ReadState(FRoot, stored);
    ResolveFixups();
    if (auto* form = dynamic_cast<TCustomForm*>(&FRoot); form && form->Scaled()) {
        // The density step comes first because it changes the font's height, which
        // ActualTextHeight then measures. A form designed with text height 13 that measures 16
        // here is scaled by 16 / 13, so a length of 130 becomes about 160. Equal or non-positive
        // heights skip the scaling.
        form->AdoptScreenDensity();
        const int actual = form->ActualTextHeight();
        if (actual > 0 && form->TextHeight() > 0 && actual != form->TextHeight())
            form->ScaleBy(actual, form->TextHeight());
    }
    // Components were added before their own children were read, so the root comes first and each
    // parent precedes its children.
    for (TComponent* component : FLoaded)
        component->Loaded();
}

// Applies the component's own properties before creating its children, then recurses through
// ReadChild. csReading is cleared on both the normal and the failing path, so it covers just this
// component's reading, nested children included.
void TReader::ReadState(TComponent& component, const forms::StoredObject& stored)
{
    component.SetComponentStateFlag(TComponentStateFlag::csReading, true);
    try {
        for (const forms::StoredProperty& property : stored.Properties)
            ApplyProperty(component, property);
        for (const forms::StoredObject& child : stored.Children)
            ReadChild(component, child);
    } catch (...) {
        component.SetComponentStateFlag(TComponentStateFlag::csReading, false);
        throw;
    }
    component.SetComponentStateFlag(TComponentStateFlag::csReading, false);
}

void TReader::ReadChild(TComponent& parent, const forms::StoredObject& stored)
{
    if (stored.IsInherited || stored.IsInline)
        throw EReadError("Error reading " + stored.Name + ": inherited and inline components are not supported");
    const TClassInfo& info = FindClass(stored.ClassName);
    // The root owns every component, however deeply nested; that is what lets ResolveFixups find
    // them all by asking the root. Nesting in the description decides only the visual parent, set
    // below.
    TComponent* child = info.Create(&FRoot);
    child->SetComponentStateFlag(TComponentStateFlag::csLoading, true);
    FLoaded.push_back(child);
    if (!stored.Name.empty())
        child->SetName(stored.Name);
    if (auto* control = dynamic_cast<TControl*>(child)) {
        // The parent is set before the child's properties are read, so they are applied to a
        // control already in place. A child that is not a control, or whose container is not
        // windowed, gets no parent here.
        if (auto* windowed = dynamic_cast<TWinControl*>(&parent))
            control->SetParent(windowed);
    }
    ReadState(*child, stored);
}

void TReader::ApplyProperty(TComponent& component, const forms::StoredProperty& property)
{
    // Built before the value is applied, so an error names the component as it was then; an
    // unnamed component is shown by its class name.
    const std::string where
        = (component.Name().empty() ? component.ClassName() : component.Name()) + "." + property.Name;
    try {
        TObject* instance = &component;
        std::string_view path = property.Name;
        // Follows a dotted name one object at a time. For "Font.Height" the first pass finds Font,
        // moves instance to the object it returns and leaves "Height" as the path; the second
        // finds no dot and applies the value there.
        for (;;) {
            const std::size_t dot = path.find('.');
            const std::string_view segment = path.substr(0, dot);
            const TClassInfo& classInfo = instance->ClassInfo();
            if (dot == std::string_view::npos) {
                if (const TPropInfo* info = classInfo.FindProperty(segment)) {
                    ApplyValue(component, *instance, *info, property.Value);
                    return;
                }
                // Tried only when no published property has the name: data that a class reads by
                // itself from a binary block.
                if (const TDefinedProperty* defined = classInfo.FindDefined(segment)) {
                    if (property.Value.Type != forms::ValueType::Binary || !defined->ReadBinary)
                        InvalidValue("binary data is expected");
                    const auto& bytes = std::get<std::vector<std::byte>>(property.Value.Data);
                    defined->ReadBinary(*instance,
                        std::span<const std::uint8_t>(
                            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
                    return;
                }
                throw EReadError(Format(message::UnknownProperty, { segment }));
            }
            const TPropInfo* info = classInfo.FindProperty(segment);
            if (!info)
                throw EReadError(Format(message::UnknownProperty, { segment }));
            if (info->Kind != TTypeKind::Class || !info->GetObject)
                InvalidValue(std::string(segment) + " has no properties of its own");
            instance = info->GetObject(*instance);
            if (!instance)
                InvalidValue(std::string(segment) + " is empty");
            path = path.substr(dot + 1);
        }
    } catch (const EReadError& error) {
        throw EReadError("Error reading " + where + ": " + error.Message());
    } catch (const Exception& error) {
        throw EReadError("Error reading " + where + ": " + error.Message());
    }
}

// Dispatches on the property's kind, not the value's, and stores the value through the matching
// setter. Component references are the exception: they are queued in FFixups for ResolveFixups.
void TReader::ApplyValue(
    TComponent& component, TObject& instance, const TPropInfo& info, const forms::StoredValue& value)
{
    switch (info.Kind) {
    case TTypeKind::Integer:
    case TTypeKind::Boolean:
    case TTypeKind::Enumeration:
    case TTypeKind::Set:
        if (!info.SetOrdinal)
            InvalidValue("the property is read-only");
        info.SetOrdinal(instance, OrdinalOf(info, value));
        return;
    case TTypeKind::String:
        if (!info.SetString)
            InvalidValue("the property is read-only");
        info.SetString(instance, StoredTextToAnsi(value));
        return;
    case TTypeKind::Float:
        if (!info.SetFloat)
            InvalidValue("the property is read-only");
        info.SetFloat(instance, FloatOf(value));
        return;
    case TTypeKind::Component:
        // Nil needs no lookup, so it is set at once instead of being queued.
        if (value.Type == forms::ValueType::Nil) {
            info.SetComponent(instance, nullptr);
            return;
        }
        if (value.Type != forms::ValueType::Ident)
            InvalidValue("a component name is expected");
        // References are resolved once the whole description is read, so
        // they may name components stored later.
        FFixups.push_back({ &component, &instance, &info, std::get<std::string>(value.Data) });
        return;
    case TTypeKind::Method: {
        // Nil leaves the event as it is; the setter is not called.
        if (value.Type == forms::ValueType::Nil)
            return;
        if (value.Type != forms::ValueType::Ident || !info.SetMethod)
            InvalidValue("an event handler is expected");
        const std::string& name = std::get<std::string>(value.Data);
        // Handlers are looked up on the root, even for an event of a nested component or
        // sub-object. An empty result means that the root has no method of that name.
        const TMethod handler = FRoot.MethodAddress(name);
        if (std::holds_alternative<std::monostate>(handler))
            throw EReadError("Method '" + name + "' not found");
        if (!info.SetMethod(instance, handler))
            InvalidValue("method '" + name + "' is of another type than the event");
        return;
    }
    case TTypeKind::Class:
        InvalidValue("a value for an object is expected");
    }
}

void TReader::ResolveFixups()
{
    for (const Fixup& fixup : FFixups) {
        // The root is compared by name first, since it is the one asked for its components and a
        // reference may name the root itself.
        TComponent* target = SameText(fixup.Target, FRoot.Name()) ? &FRoot : FRoot.FindComponent(fixup.Target);
        const std::string where = (fixup.Owner->Name().empty() ? fixup.Owner->ClassName() : fixup.Owner->Name()) + "."
            + fixup.Property->Name;
        if (!target)
            throw EReadError("Error reading " + where + ": Invalid property value: no component named " + fixup.Target);
        // Setters run here outside ApplyProperty and its handlers, so their errors get the
        // component and property name added separately.
        try {
            fixup.Property->SetComponent(*fixup.Instance, target);
        } catch (const Exception& error) {
            throw EReadError("Error reading " + where + ": " + error.Message());
        }
    }
    FFixups.clear();
}

// Parses the whole description before touching root, so damaged data raises EReadError with root
// unchanged. The parser's own error type is translated, so callers need to handle only the class
// library's exceptions for it.
void ReadComponentFromBinary(TComponent& root, std::span<const std::uint8_t> data)
{
    forms::StoredObject stored;
    try {
        stored = forms::ReadBinaryForm(
            std::span<const std::byte>(reinterpret_cast<const std::byte*>(data.data()), data.size()));
    } catch (const forms::FormError& error) {
        throw EReadError(error.what());
    }
    TReader reader(root);
    reader.ReadRoot(stored);
}

} // namespace vcl
