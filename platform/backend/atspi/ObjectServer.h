// SPDX-License-Identifier: MIT

#pragma once

#include "platform/backend/Backend.h"
#include "platform/backend/accessibility/AccessibleTree.h"

#include <systemd/sd-bus.h>

#include <functional>
#include <string>
#include <vector>

namespace backend::atspi {

// The program's objects on the accessibility bus: answers every call of
// assistive technology on them (the Accessible, Application, Component,
// Action and Cache interfaces) from the accessible tree, and hands the
// requests it can carry out (an action, the focus) to the program as events.
// Calls it cannot answer (unknown objects, among them those of windows that
// are gone, wrong arguments) get a D-Bus error.
class ObjectServer {
public:
    using Post = std::function<void(const NativeEvent&)>;

    ObjectServer(const AccessibleTree& tree, std::string applicationName, Post post);
    ObjectServer(const ObjectServer&) = delete;
    ObjectServer& operator=(const ObjectServer&) = delete;

    // Serves the objects on a connection; the slots are the caller's to
    // release. False when sd-bus refuses.
    bool Serve(sd_bus* bus, std::vector<sd_bus_slot*>& slots);
    // The program's name on the bus, which references to its objects carry.
    void SetUniqueName(std::string name) { FUniqueName = std::move(name); }
    // The desktop the registry embedded the program in: the parent of the
    // application object. Empty while there is none.
    void SetDesktop(std::string name, std::string path);
    // Hands a request of assistive technology to the program.
    void Request(const NativeEvent& event) const { FPost(event); }

    const AccessibleTree& Tree() const { return FTree; }
    const std::string& UniqueName() const { return FUniqueName; }
    const std::string& ApplicationName() const { return FApplicationName; }
    const std::string& DesktopName() const { return FDesktopName; }
    const std::string& DesktopPath() const { return FDesktopPath; }
    int ApplicationId() const { return FApplicationId; }
    void SetApplicationId(int id) { FApplicationId = id; }

private:
    const AccessibleTree& FTree;
    std::string FApplicationName;
    Post FPost;
    std::string FUniqueName;
    std::string FDesktopName;
    std::string FDesktopPath;
    int FApplicationId = 0;
};

} // namespace backend::atspi
