// SPDX-License-Identifier: MIT

#pragma once

/// @file
/// Reading stored form descriptions into components.

#include "forms/FormModel.h"
#include "vcl/Forward.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vcl {

class TComponent;

/// Applies a parsed stored description to a root component (a form): the
/// root's values, then each child in turn (created from its class, named, given
/// its parent, then its values while marked as being read, then its own
/// children), then the component references, then scaling, then Loaded.
class TReader {
public:
    /// A reader that fills root, which must outlive it.
    explicit TReader(TComponent& root);

    /// Raises EReadError (or EClassNotFound) with the component and property
    /// that could not be read.
    void ReadRoot(const forms::StoredObject& stored);

private:
    struct Fixup {
        TComponent* Owner; // the component whose property it is
        TObject* Instance; // the object that has the property
        const TPropInfo* Property;
        std::string Target; // the name of the component it refers to
    };

    void ReadState(TComponent& component, const forms::StoredObject& stored);
    void ReadChild(TComponent& parent, const forms::StoredObject& stored);
    void ApplyProperty(TComponent& component, const forms::StoredProperty& property);
    void ApplyValue(TComponent& component, TObject& instance, const TPropInfo& info, const forms::StoredValue& value);
    void ResolveFixups();

    TComponent& FRoot;
    std::vector<Fixup> FFixups;
    std::vector<TComponent*> FLoaded;
};

/// Reads a binary stored description ("TPF0", bare or behind a resource
/// header) into root. Damaged data raises EReadError naming the byte offset.
void ReadComponentFromBinary(TComponent& root, std::span<const std::uint8_t> data);

/// 8-bit text of the system code page from the text a stored value holds.
std::string StoredTextToAnsi(const forms::StoredValue& value);

} // namespace vcl
