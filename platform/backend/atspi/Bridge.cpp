#include "platform/backend/atspi/Bridge.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace backend::atspi {

namespace {

constexpr const char* kAccessiblePrefix = "/org/a11y/atspi/accessible";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";
constexpr const char* kRegistryName = "org.a11y.atspi.Registry";
constexpr const char* kRegistryPath = "/org/a11y/atspi/registry";

constexpr const char* kAccessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* kApplicationInterface = "org.a11y.atspi.Application";
constexpr const char* kComponentInterface = "org.a11y.atspi.Component";
constexpr const char* kActionInterface = "org.a11y.atspi.Action";
constexpr const char* kCacheInterface = "org.a11y.atspi.Cache";
constexpr const char* kSocketInterface = "org.a11y.atspi.Socket";
constexpr const char* kRegistryInterface = "org.a11y.atspi.Registry";
constexpr const char* kObjectEvents = "org.a11y.atspi.Event.Object";
constexpr const char* kFocusEvents = "org.a11y.atspi.Event.Focus";
constexpr const char* kWindowEvents = "org.a11y.atspi.Event.Window";

constexpr const char* kToolkitName = "NimboCheck";
constexpr const char* kToolkitVersion = "1.0";
constexpr const char* kAtspiVersion = "2.1";
constexpr unsigned kInterfaceVersion = 1;

// Roles and states by their AT-SPI numbers and names.
constexpr std::uint32_t kApplicationRole = 75;
constexpr const char* kApplicationRoleName = "application";

struct RoleEntry {
    std::uint32_t Number;
    const char* Name;
};

RoleEntry RoleOf(AccessibleRole role)
{
    switch (role) {
    case AccessibleRole::Frame:
        return { 23, "frame" };
    case AccessibleRole::Panel:
        return { 39, "panel" };
    case AccessibleRole::CheckBox:
        return { 7, "check box" };
    case AccessibleRole::RadioButton:
        return { 44, "radio button" };
    }
    return { 39, "panel" };
}

struct StateEntry {
    std::uint32_t Bit; // ours
    unsigned Number; // AT-SPI's
    const char* Name;
};

constexpr StateEntry kStates[] = {
    { accessible_state::Active, 1, "active" },
    { accessible_state::Checked, 4, "checked" },
    { accessible_state::Enabled, 8, "enabled" },
    { accessible_state::Focusable, 11, "focusable" },
    { accessible_state::Focused, 12, "focused" },
    { accessible_state::Sensitive, 24, "sensitive" },
    { accessible_state::Showing, 25, "showing" },
    { accessible_state::Visible, 30, "visible" },
};

// Layers of the Component interface.
constexpr unsigned kWidgetLayer = 3;
constexpr unsigned kWindowLayer = 7;

// Coordinate types of the Component interface.
constexpr unsigned kScreenCoordinates = 0;
constexpr unsigned kWindowCoordinates = 1;
constexpr unsigned kParentCoordinates = 2;

std::string PathOf(AccessibleId id)
{
    if (id == kApplication)
        return kRootPath;
    char digits[17] = {};
    const auto end = std::to_chars(digits, digits + 16, id, 16).ptr;
    return std::string(kAccessiblePrefix) + "/" + std::string(digits, end);
}

// The object a path names: the one PathOf gives that path, nothing else.
std::optional<AccessibleId> IdOfPath(const char* path)
{
    if (!path)
        return std::nullopt;
    const std::string_view text(path);
    if (text == kRootPath)
        return kApplication;
    const std::string prefix = std::string(kAccessiblePrefix) + "/";
    if (!text.starts_with(prefix))
        return std::nullopt;
    const std::string_view digits = text.substr(prefix.size());
    AccessibleId id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id, 16);
    if (error != std::errc() || end != digits.data() + digits.size() || id == kApplication || PathOf(id) != text)
        return std::nullopt;
    return id;
}

// Whether a listener's event pattern takes an event: its parts are the
// first parts of the event's. Patterns come in the spelling of clients
// ("object:state-changed:checked", "focus:") or, from the registry, in that
// of the signals ("Object:StateChanged:Checked", "Focus:"); case and dashes
// make no difference.
bool Takes(std::string_view pattern, std::string_view event)
{
    const auto parts = [](std::string_view given) {
        std::string text;
        for (const char c : given) {
            if (c != '-' && c != '_')
                text += char(std::tolower(static_cast<unsigned char>(c)));
        }
        std::vector<std::string> out;
        while (!text.empty()) {
            const std::size_t colon = text.find(':');
            const std::string part = text.substr(0, colon);
            if (!part.empty())
                out.push_back(part);
            if (colon == std::string::npos)
                break;
            text.erase(0, colon + 1);
        }
        return out;
    };
    const std::vector<std::string> wanted = parts(pattern);
    const std::vector<std::string> given = parts(event);
    return wanted.size() <= given.size() && std::equal(wanted.begin(), wanted.end(), given.begin());
}

std::chrono::microseconds MonotonicNow()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::microseconds(now.tv_nsec / 1000);
}

std::string Locale()
{
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        if (const char* value = std::getenv(name); value && *value)
            return value;
    }
    return "C";
}

std::string KeyBinding(char32_t key)
{
    if (key == 0)
        return {};
    std::string text = "<Alt>";
    if (key < 0x80) {
        text += char(key);
    } else if (key < 0x800) {
        text += char(0xC0 | (key >> 6));
        text += char(0x80 | (key & 0x3F));
    } else {
        text += char(0xE0 | (key >> 12));
        text += char(0x80 | ((key >> 6) & 0x3F));
        text += char(0x80 | (key & 0x3F));
    }
    return text;
}

} // namespace

// ---------------------------------------------------------------- connections

struct Bridge::Connection {
    sd_bus* Bus = nullptr;
    std::vector<sd_bus_slot*> Slots;
    bool Broken = false;

    Connection() = default;
    ~Connection()
    {
        for (sd_bus_slot* slot : Slots)
            sd_bus_slot_unref(slot);
        if (Bus)
            sd_bus_close_unref(Bus);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

// The D-Bus side of the bridge: the handlers sd-bus calls, with the bridge
// as their user data.
struct BridgeCalls {
    static Bridge& Of(void* userdata) { return *static_cast<Bridge*>(userdata); }

    static int InvalidArgument(sd_bus_error* error, const char* message)
    {
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, message);
    }

    // The object a call is for; null for the application (root) object.
    static const AccessibleNode* NodeOf(Bridge& bridge, const char* path)
    {
        const std::optional<AccessibleId> id = IdOfPath(path);
        return id ? bridge.FTree.Find(*id) : nullptr;
    }

    static int AppendReference(sd_bus_message* message, const std::string& name, const std::string& path)
    {
        return sd_bus_message_append(message, "(so)", name.c_str(), path.c_str());
    }

    static int AppendObject(Bridge& bridge, sd_bus_message* message, std::optional<AccessibleId> id)
    {
        if (!id)
            return AppendReference(message, "", kNullPath);
        return AppendReference(message, bridge.FUniqueName, PathOf(*id));
    }

    // ---- finding objects

    static int FindAccessible(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*)
    {
        Bridge& bridge = Of(userdata);
        const std::optional<AccessibleId> id = IdOfPath(path);
        if (!id || (*id != kApplication && !bridge.FTree.Contains(*id)))
            return 0;
        *found = userdata;
        return 1;
    }

    static int FindApplication(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*)
    {
        if (IdOfPath(path) != kApplication)
            return 0;
        *found = userdata;
        return 1;
    }

    static int FindComponent(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*)
    {
        if (!NodeOf(Of(userdata), path))
            return 0;
        *found = userdata;
        return 1;
    }

    static int FindAction(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*)
    {
        const AccessibleNode* node = NodeOf(Of(userdata), path);
        if (!node || node->Action.empty())
            return 0;
        *found = userdata;
        return 1;
    }

    // ---- org.a11y.atspi.Accessible

    static int AccessibleProperty(sd_bus*, const char* path, const char*, const char* property, sd_bus_message* reply,
        void* userdata, sd_bus_error* error)
    {
        Bridge& bridge = Of(userdata);
        const std::optional<AccessibleId> id = IdOfPath(path);
        const AccessibleNode* node = id ? bridge.FTree.Find(*id) : nullptr;
        if (!id || (*id != kApplication && !node))
            return sd_bus_error_set(error, SD_BUS_ERROR_UNKNOWN_OBJECT, "no such object");
        const std::string_view name(property);
        if (name == "version")
            return sd_bus_message_append(reply, "u", 1u);
        if (name == "Name")
            return sd_bus_message_append(
                reply, "s", node ? node->Name.c_str() : bridge.FOptions.ApplicationName.c_str());
        if (name == "Description" || name == "HelpText")
            return sd_bus_message_append(reply, "s", "");
        if (name == "Parent") {
            if (!node)
                return bridge.FDesktopName.empty() ? AppendReference(reply, "", kNullPath)
                                                   : AppendReference(reply, bridge.FDesktopName, bridge.FDesktopPath);
            return AppendObject(bridge, reply, node->Parent);
        }
        if (name == "ChildCount")
            return sd_bus_message_append(reply, "i", int(bridge.FTree.Children(*id).size()));
        if (name == "Locale")
            return sd_bus_message_append(reply, "s", Locale().c_str());
        if (name == "AccessibleId")
            return sd_bus_message_append(reply, "s", node ? node->ObjectName.c_str() : "");
        return sd_bus_error_set(error, SD_BUS_ERROR_UNKNOWN_PROPERTY, "no such property");
    }

    static int GetChildAtIndex(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        Bridge& bridge = Of(userdata);
        int index = 0;
        if (const int r = sd_bus_message_read(message, "i", &index); r < 0)
            return r;
        const std::vector<AccessibleId>& children
            = bridge.FTree.Children(IdOfPath(sd_bus_message_get_path(message)).value_or(kApplication));
        if (index < 0 || std::size_t(index) >= children.size())
            return InvalidArgument(error, "no child at that index");
        return sd_bus_reply_method_return(
            message, "(so)", bridge.FUniqueName.c_str(), PathOf(children[std::size_t(index)]).c_str());
    }

    static int GetChildren(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        Bridge& bridge = Of(userdata);
        const AccessibleId id = IdOfPath(sd_bus_message_get_path(message)).value_or(kApplication);
        sd_bus_message* reply = nullptr;
        int r = sd_bus_message_new_method_return(message, &reply);
        if (r < 0)
            return r;
        r = sd_bus_message_open_container(reply, 'a', "(so)");
        for (const AccessibleId child : bridge.FTree.Children(id)) {
            if (r >= 0)
                r = AppendObject(bridge, reply, child);
        }
        if (r >= 0)
            r = sd_bus_message_close_container(reply);
        if (r >= 0)
            r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r;
    }

    static int GetIndexInParent(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        Bridge& bridge = Of(userdata);
        const AccessibleId id = IdOfPath(sd_bus_message_get_path(message)).value_or(kApplication);
        return sd_bus_reply_method_return(message, "i", id == kApplication ? -1 : bridge.FTree.IndexInParent(id));
    }

    static int GetRelationSet(sd_bus_message* message, void*, sd_bus_error*)
    {
        return sd_bus_reply_method_return(message, "a(ua(so))", 0);
    }

    static int GetRole(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        const AccessibleNode* node = NodeOf(Of(userdata), sd_bus_message_get_path(message));
        return sd_bus_reply_method_return(message, "u", node ? RoleOf(node->Role).Number : kApplicationRole);
    }

    static int GetRoleName(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        const AccessibleNode* node = NodeOf(Of(userdata), sd_bus_message_get_path(message));
        return sd_bus_reply_method_return(message, "s", node ? RoleOf(node->Role).Name : kApplicationRoleName);
    }

    static int GetState(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        const AccessibleNode* node = NodeOf(Of(userdata), sd_bus_message_get_path(message));
        std::uint32_t words[2] = {};
        for (const StateEntry& entry : kStates) {
            if (node && (node->States & entry.Bit))
                words[entry.Number / 32] |= 1u << (entry.Number % 32);
        }
        return sd_bus_reply_method_return(message, "au", 2, words[0], words[1]);
    }

    static int GetAttributes(sd_bus_message* message, void*, sd_bus_error*)
    {
        return sd_bus_reply_method_return(message, "a{ss}", 1, "toolkit", kToolkitName);
    }

    static int GetApplication(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        return sd_bus_reply_method_return(message, "(so)", Of(userdata).FUniqueName.c_str(), kRootPath);
    }

    static int GetInterfaces(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        const AccessibleNode* node = NodeOf(Of(userdata), sd_bus_message_get_path(message));
        if (!node)
            return sd_bus_reply_method_return(message, "as", 2, kAccessibleInterface, kApplicationInterface);
        if (node->Action.empty())
            return sd_bus_reply_method_return(message, "as", 2, kAccessibleInterface, kComponentInterface);
        return sd_bus_reply_method_return(
            message, "as", 3, kAccessibleInterface, kComponentInterface, kActionInterface);
    }

    // ---- org.a11y.atspi.Application

    static int ApplicationProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
        void* userdata, sd_bus_error* error)
    {
        const std::string_view name(property);
        if (name == "ToolkitName")
            return sd_bus_message_append(reply, "s", kToolkitName);
        if (name == "Version" || name == "ToolkitVersion")
            return sd_bus_message_append(reply, "s", kToolkitVersion);
        if (name == "AtspiVersion")
            return sd_bus_message_append(reply, "s", kAtspiVersion);
        if (name == "InterfaceVersion")
            return sd_bus_message_append(reply, "u", kInterfaceVersion);
        if (name == "Id")
            return sd_bus_message_append(reply, "i", Of(userdata).FApplicationId);
        return sd_bus_error_set(error, SD_BUS_ERROR_UNKNOWN_PROPERTY, "no such property");
    }

    static int SetApplicationId(
        sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata, sd_bus_error*)
    {
        int id = 0;
        const int r = sd_bus_message_read(value, "i", &id);
        if (r < 0)
            return r;
        Of(userdata).FApplicationId = id;
        return 1;
    }

    static int GetLocale(sd_bus_message* message, void*, sd_bus_error*)
    {
        unsigned category = 0;
        if (const int r = sd_bus_message_read(message, "u", &category); r < 0)
            return r;
        return sd_bus_reply_method_return(message, "s", Locale().c_str());
    }

    static int GetApplicationBusAddress(sd_bus_message* message, void*, sd_bus_error*)
    {
        // No private connection is offered: everything goes over the bus.
        return sd_bus_reply_method_return(message, "s", "");
    }

    // ---- org.a11y.atspi.Component

    // Where the coordinates of a call start, on the screen.
    static std::optional<gfx::Point> Origin(Bridge& bridge, const AccessibleNode& node, unsigned coordinates)
    {
        const auto originOf = [&](std::optional<AccessibleId> id) {
            const AccessibleNode* other = id ? bridge.FTree.Find(*id) : nullptr;
            return other ? other->Screen.Origin() : gfx::Point {};
        };
        switch (coordinates) {
        case kScreenCoordinates:
            return gfx::Point {};
        case kWindowCoordinates:
            return originOf(bridge.FTree.FrameOf(node.Id));
        case kParentCoordinates:
            return originOf(node.Parent);
        default:
            return std::nullopt;
        }
    }

    static int ReadPoint(
        sd_bus_message* message, const AccessibleNode*& node, gfx::Point& screen, void* userdata, sd_bus_error* error)
    {
        Bridge& bridge = Of(userdata);
        int x = 0;
        int y = 0;
        unsigned coordinates = 0;
        if (const int r = sd_bus_message_read(message, "iiu", &x, &y, &coordinates); r < 0)
            return r;
        node = NodeOf(bridge, sd_bus_message_get_path(message));
        const std::optional<gfx::Point> origin = node ? Origin(bridge, *node, coordinates) : std::nullopt;
        if (!origin)
            return InvalidArgument(error, "unknown coordinate type");
        screen = { x + origin->X, y + origin->Y };
        return 1;
    }

    static int Contains(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        const AccessibleNode* node = nullptr;
        gfx::Point screen;
        if (const int r = ReadPoint(message, node, screen, userdata, error); r < 0)
            return r;
        return sd_bus_reply_method_return(message, "b", node->Screen.Contains(screen) ? 1 : 0);
    }

    static int GetAccessibleAtPoint(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        Bridge& bridge = Of(userdata);
        const AccessibleNode* node = nullptr;
        gfx::Point screen;
        if (const int r = ReadPoint(message, node, screen, userdata, error); r < 0)
            return r;
        const std::optional<AccessibleId> child = bridge.FTree.ChildAt(node->Id, screen);
        if (!child)
            return sd_bus_reply_method_return(message, "(so)", "", kNullPath);
        return sd_bus_reply_method_return(message, "(so)", bridge.FUniqueName.c_str(), PathOf(*child).c_str());
    }

    static int ReadExtents(
        sd_bus_message* message, const AccessibleNode*& node, gfx::Rect& extents, void* userdata, sd_bus_error* error)
    {
        Bridge& bridge = Of(userdata);
        unsigned coordinates = 0;
        if (const int r = sd_bus_message_read(message, "u", &coordinates); r < 0)
            return r;
        node = NodeOf(bridge, sd_bus_message_get_path(message));
        const std::optional<gfx::Point> origin = node ? Origin(bridge, *node, coordinates) : std::nullopt;
        if (!origin)
            return InvalidArgument(error, "unknown coordinate type");
        extents = node->Screen.Translated(-origin->X, -origin->Y);
        return 1;
    }

    static int GetExtents(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        const AccessibleNode* node = nullptr;
        gfx::Rect extents;
        if (const int r = ReadExtents(message, node, extents, userdata, error); r < 0)
            return r;
        return sd_bus_reply_method_return(message, "(iiii)", extents.X, extents.Y, extents.Width, extents.Height);
    }

    static int GetPosition(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        const AccessibleNode* node = nullptr;
        gfx::Rect extents;
        if (const int r = ReadExtents(message, node, extents, userdata, error); r < 0)
            return r;
        return sd_bus_reply_method_return(message, "ii", extents.X, extents.Y);
    }

    static int GetSize(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        const AccessibleNode* node = NodeOf(Of(userdata), sd_bus_message_get_path(message));
        return sd_bus_reply_method_return(message, "ii", node->Screen.Width, node->Screen.Height);
    }

    static int GetLayer(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        const AccessibleNode* node = NodeOf(Of(userdata), sd_bus_message_get_path(message));
        return sd_bus_reply_method_return(
            message, "u", node->Role == AccessibleRole::Frame ? kWindowLayer : kWidgetLayer);
    }

    static int GetMDIZOrder(sd_bus_message* message, void*, sd_bus_error*)
    {
        return sd_bus_reply_method_return(message, "n", -1);
    }

    static int GetAlpha(sd_bus_message* message, void*, sd_bus_error*)
    {
        return sd_bus_reply_method_return(message, "d", 1.0);
    }

    static int GrabFocus(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        Bridge& bridge = Of(userdata);
        const AccessibleNode* node = NodeOf(bridge, sd_bus_message_get_path(message));
        const bool can = bridge.FTree.CanFocus(node->Id);
        if (can) {
            NativeEvent event;
            event.Type = NativeEvent::Kind::AccessibleFocus;
            event.Object = node->Id;
            bridge.FPost(event);
        }
        return sd_bus_reply_method_return(message, "b", can ? 1 : 0);
    }

    // Moving, resizing and scrolling are the user's and the window manager's.
    static int Refuse(sd_bus_message* message, void*, sd_bus_error*)
    {
        return sd_bus_reply_method_return(message, "b", 0);
    }

    // ---- org.a11y.atspi.Action

    static int ActionProperty(
        sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*, sd_bus_error* error)
    {
        const std::string_view name(property);
        if (name == "version")
            return sd_bus_message_append(reply, "u", 1u);
        if (name == "NActions")
            return sd_bus_message_append(reply, "i", 1);
        return sd_bus_error_set(error, SD_BUS_ERROR_UNKNOWN_PROPERTY, "no such property");
    }

    static int ReadAction(sd_bus_message* message, const AccessibleNode*& node, void* userdata, sd_bus_error* error)
    {
        int index = 0;
        if (const int r = sd_bus_message_read(message, "i", &index); r < 0)
            return r;
        node = NodeOf(Of(userdata), sd_bus_message_get_path(message));
        if (index != 0)
            return InvalidArgument(error, "no action of that number");
        return 1;
    }

    static int GetActionName(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        const AccessibleNode* node = nullptr;
        if (const int r = ReadAction(message, node, userdata, error); r < 0)
            return r;
        return sd_bus_reply_method_return(message, "s", node->Action.c_str());
    }

    static int GetActionDescription(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        const AccessibleNode* node = nullptr;
        if (const int r = ReadAction(message, node, userdata, error); r < 0)
            return r;
        return sd_bus_reply_method_return(message, "s", "");
    }

    static int GetKeyBinding(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        const AccessibleNode* node = nullptr;
        if (const int r = ReadAction(message, node, userdata, error); r < 0)
            return r;
        return sd_bus_reply_method_return(message, "s", KeyBinding(node->AccessKey).c_str());
    }

    static int GetActions(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        const AccessibleNode* node = NodeOf(Of(userdata), sd_bus_message_get_path(message));
        return sd_bus_reply_method_return(
            message, "a(sss)", 1, node->Action.c_str(), "", KeyBinding(node->AccessKey).c_str());
    }

    static int DoAction(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        Bridge& bridge = Of(userdata);
        const AccessibleNode* node = nullptr;
        if (const int r = ReadAction(message, node, userdata, error); r < 0)
            return r;
        const bool can = bridge.FTree.CanAct(node->Id, 0);
        if (can) {
            NativeEvent event;
            event.Type = NativeEvent::Kind::AccessibleAction;
            event.Object = node->Id;
            bridge.FPost(event);
        }
        return sd_bus_reply_method_return(message, "b", can ? 1 : 0);
    }

    // ---- org.a11y.atspi.Cache

    static int VersionProperty(
        sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
    {
        return sd_bus_message_append(reply, "u", 1u);
    }

    static int GetItems(sd_bus_message* message, void*, sd_bus_error*)
    {
        // Nothing is cached: every client asks the objects themselves.
        return sd_bus_reply_method_return(message, "a((so)(so)(so)iiassusau)", 0);
    }

    // ---- answers and signals of the bus

    static int OnAddress(sd_bus_message* reply, void* userdata, sd_bus_error*)
    {
        Bridge& bridge = Of(userdata);
        const char* address = nullptr;
        if (!sd_bus_message_is_method_error(reply, nullptr) && sd_bus_message_read(reply, "s", &address) > 0 && address
            && *address)
            bridge.Open(address, true);
        // Asked once; the session bus has done its part either way.
        bridge.FSession->Broken = true;
        return 0;
    }

    static int OnEmbedded(sd_bus_message* reply, void* userdata, sd_bus_error*)
    {
        Bridge& bridge = Of(userdata);
        bridge.FEmbedPending = false;
        const char* name = nullptr;
        const char* path = nullptr;
        if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "(so)", &name, &path) <= 0)
            return 0;
        bridge.FDesktopName = name;
        bridge.FDesktopPath = path;
        bridge.FEmbedded = true;
        return 0;
    }

    static int OnRegisteredEvents(sd_bus_message* reply, void* userdata, sd_bus_error*)
    {
        Bridge& bridge = Of(userdata);
        if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_enter_container(reply, 'a', "(ss)") <= 0)
            return 0;
        const char* bus = nullptr;
        const char* event = nullptr;
        while (sd_bus_message_read(reply, "(ss)", &bus, &event) > 0)
            bridge.FListeners.emplace_back(bus, event);
        sd_bus_message_exit_container(reply);
        return 0;
    }

    static int OnListenerRegistered(sd_bus_message* signal, void* userdata, sd_bus_error*)
    {
        const char* bus = nullptr;
        const char* event = nullptr;
        if (sd_bus_message_read(signal, "ss", &bus, &event) > 0)
            Of(userdata).FListeners.emplace_back(bus, event);
        return 0;
    }

    static int OnListenerDeregistered(sd_bus_message* signal, void* userdata, sd_bus_error*)
    {
        Bridge& bridge = Of(userdata);
        const char* bus = nullptr;
        const char* event = nullptr;
        if (sd_bus_message_read(signal, "ss", &bus, &event) <= 0)
            return 0;
        const auto it = std::find(
            bridge.FListeners.begin(), bridge.FListeners.end(), std::pair<std::string, std::string>(bus, event));
        if (it != bridge.FListeners.end())
            bridge.FListeners.erase(it);
        return 0;
    }

    static int OnRegistryAvailable(sd_bus_message* signal, void* userdata, sd_bus_error*)
    {
        // A registry that started anew knows nobody: register again, and
        // learn again who listens. The registry that our own registration
        // started announces itself too; it already has us, or will have.
        Bridge& bridge = Of(userdata);
        const char* name = nullptr;
        const char* path = nullptr;
        if (sd_bus_message_read(signal, "(so)", &name, &path) <= 0)
            return 0;
        if (bridge.FEmbedPending || (bridge.FEmbedded && bridge.FDesktopName == name))
            return 0;
        bridge.FEmbedded = false;
        bridge.FListeners.clear();
        bridge.Embed();
        bridge.AskRegisteredEvents();
        return 0;
    }
};

namespace {

constexpr auto kNoFlags = 0;

const sd_bus_vtable kAccessibleVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("version", "u", BridgeCalls::AccessibleProperty, 0, kNoFlags),
    SD_BUS_PROPERTY("Name", "s", BridgeCalls::AccessibleProperty, 0, kNoFlags),
    SD_BUS_PROPERTY("Description", "s", BridgeCalls::AccessibleProperty, 0, kNoFlags),
    SD_BUS_PROPERTY("Parent", "(so)", BridgeCalls::AccessibleProperty, 0, kNoFlags),
    SD_BUS_PROPERTY("ChildCount", "i", BridgeCalls::AccessibleProperty, 0, kNoFlags),
    SD_BUS_PROPERTY("Locale", "s", BridgeCalls::AccessibleProperty, 0, kNoFlags),
    SD_BUS_PROPERTY("AccessibleId", "s", BridgeCalls::AccessibleProperty, 0, kNoFlags),
    SD_BUS_PROPERTY("HelpText", "s", BridgeCalls::AccessibleProperty, 0, kNoFlags),
    SD_BUS_METHOD("GetChildAtIndex", "i", "(so)", BridgeCalls::GetChildAtIndex, kNoFlags),
    SD_BUS_METHOD("GetChildren", "", "a(so)", BridgeCalls::GetChildren, kNoFlags),
    SD_BUS_METHOD("GetIndexInParent", "", "i", BridgeCalls::GetIndexInParent, kNoFlags),
    SD_BUS_METHOD("GetRelationSet", "", "a(ua(so))", BridgeCalls::GetRelationSet, kNoFlags),
    SD_BUS_METHOD("GetRole", "", "u", BridgeCalls::GetRole, kNoFlags),
    SD_BUS_METHOD("GetRoleName", "", "s", BridgeCalls::GetRoleName, kNoFlags),
    SD_BUS_METHOD("GetLocalizedRoleName", "", "s", BridgeCalls::GetRoleName, kNoFlags),
    SD_BUS_METHOD("GetState", "", "au", BridgeCalls::GetState, kNoFlags),
    SD_BUS_METHOD("GetAttributes", "", "a{ss}", BridgeCalls::GetAttributes, kNoFlags),
    SD_BUS_METHOD("GetApplication", "", "(so)", BridgeCalls::GetApplication, kNoFlags),
    SD_BUS_METHOD("GetInterfaces", "", "as", BridgeCalls::GetInterfaces, kNoFlags),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kApplicationVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ToolkitName", "s", BridgeCalls::ApplicationProperty, 0, kNoFlags),
    SD_BUS_PROPERTY("Version", "s", BridgeCalls::ApplicationProperty, 0, kNoFlags),
    SD_BUS_PROPERTY("ToolkitVersion", "s", BridgeCalls::ApplicationProperty, 0, kNoFlags),
    SD_BUS_PROPERTY("AtspiVersion", "s", BridgeCalls::ApplicationProperty, 0, kNoFlags),
    SD_BUS_PROPERTY("InterfaceVersion", "u", BridgeCalls::ApplicationProperty, 0, kNoFlags),
    SD_BUS_WRITABLE_PROPERTY("Id", "i", BridgeCalls::ApplicationProperty, BridgeCalls::SetApplicationId, 0, kNoFlags),
    SD_BUS_METHOD("GetLocale", "u", "s", BridgeCalls::GetLocale, kNoFlags),
    SD_BUS_METHOD("GetApplicationBusAddress", "", "s", BridgeCalls::GetApplicationBusAddress, kNoFlags),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kComponentVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("version", "u", BridgeCalls::VersionProperty, 0, kNoFlags),
    SD_BUS_METHOD("Contains", "iiu", "b", BridgeCalls::Contains, kNoFlags),
    SD_BUS_METHOD("GetAccessibleAtPoint", "iiu", "(so)", BridgeCalls::GetAccessibleAtPoint, kNoFlags),
    SD_BUS_METHOD("GetExtents", "u", "(iiii)", BridgeCalls::GetExtents, kNoFlags),
    SD_BUS_METHOD("GetPosition", "u", "ii", BridgeCalls::GetPosition, kNoFlags),
    SD_BUS_METHOD("GetSize", "", "ii", BridgeCalls::GetSize, kNoFlags),
    SD_BUS_METHOD("GetLayer", "", "u", BridgeCalls::GetLayer, kNoFlags),
    SD_BUS_METHOD("GetMDIZOrder", "", "n", BridgeCalls::GetMDIZOrder, kNoFlags),
    SD_BUS_METHOD("GrabFocus", "", "b", BridgeCalls::GrabFocus, kNoFlags),
    SD_BUS_METHOD("GetAlpha", "", "d", BridgeCalls::GetAlpha, kNoFlags),
    SD_BUS_METHOD("SetExtents", "iiiiu", "b", BridgeCalls::Refuse, kNoFlags),
    SD_BUS_METHOD("SetPosition", "iiu", "b", BridgeCalls::Refuse, kNoFlags),
    SD_BUS_METHOD("SetSize", "ii", "b", BridgeCalls::Refuse, kNoFlags),
    SD_BUS_METHOD("ScrollTo", "u", "b", BridgeCalls::Refuse, kNoFlags),
    SD_BUS_METHOD("ScrollToPoint", "uii", "b", BridgeCalls::Refuse, kNoFlags),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kActionVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("version", "u", BridgeCalls::ActionProperty, 0, kNoFlags),
    SD_BUS_PROPERTY("NActions", "i", BridgeCalls::ActionProperty, 0, kNoFlags),
    SD_BUS_METHOD("GetDescription", "i", "s", BridgeCalls::GetActionDescription, kNoFlags),
    SD_BUS_METHOD("GetName", "i", "s", BridgeCalls::GetActionName, kNoFlags),
    SD_BUS_METHOD("GetLocalizedName", "i", "s", BridgeCalls::GetActionName, kNoFlags),
    SD_BUS_METHOD("GetKeyBinding", "i", "s", BridgeCalls::GetKeyBinding, kNoFlags),
    SD_BUS_METHOD("GetActions", "", "a(sss)", BridgeCalls::GetActions, kNoFlags),
    SD_BUS_METHOD("DoAction", "i", "b", BridgeCalls::DoAction, kNoFlags),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kCacheVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("version", "u", BridgeCalls::VersionProperty, 0, kNoFlags),
    SD_BUS_METHOD("GetItems", "", "a((so)(so)(so)iiassusau)", BridgeCalls::GetItems, kNoFlags),
    SD_BUS_SIGNAL("AddAccessible", "((so)(so)(so)iiassusau)", kNoFlags),
    SD_BUS_SIGNAL("RemoveAccessible", "(so)", kNoFlags),
    SD_BUS_VTABLE_END,
};

} // namespace

// ---------------------------------------------------------------- the bridge

Bridge::Bridge(ServiceOptions options, Post post)
    : FOptions(std::move(options))
    , FPost(std::move(post))
    , FTree([this](const AccessibleEvent& event) { Announce(event); })
{
}

Bridge::~Bridge() = default;

std::unique_ptr<Bridge> Bridge::Connect(const BusChoice& choice, const ServiceOptions& options, Post post)
{
    std::unique_ptr<Bridge> bridge(new Bridge(options, std::move(post)));
    if (!bridge->Open(choice.Address, choice.From != BusChoice::Source::SessionBus))
        return nullptr;
    return bridge;
}

bool Bridge::Open(const std::string& address, bool accessibility)
{
    auto connection = std::make_unique<Connection>();
    if (sd_bus_new(&connection->Bus) < 0)
        return false;
    sd_bus* bus = connection->Bus;
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0)
        return false;
    if (accessibility) {
        struct Table {
            const char* Interface;
            const sd_bus_vtable* Vtable;
            sd_bus_object_find_t Find;
        };
        const Table tables[] = {
            { kAccessibleInterface, kAccessibleVtable, BridgeCalls::FindAccessible },
            { kApplicationInterface, kApplicationVtable, BridgeCalls::FindApplication },
            { kComponentInterface, kComponentVtable, BridgeCalls::FindComponent },
            { kActionInterface, kActionVtable, BridgeCalls::FindAction },
        };
        for (const Table& table : tables) {
            sd_bus_slot* slot = nullptr;
            if (sd_bus_add_fallback_vtable(
                    bus, &slot, kAccessiblePrefix, table.Interface, table.Vtable, table.Find, this)
                < 0)
                return false;
            connection->Slots.push_back(slot);
        }
        sd_bus_slot* slot = nullptr;
        if (sd_bus_add_object_vtable(bus, &slot, kCachePath, kCacheInterface, kCacheVtable, this) < 0)
            return false;
        connection->Slots.push_back(slot);
    }
    // Starting only begins the connection; the greeting and the name
    // arrive while Process runs.
    if (sd_bus_start(bus) < 0)
        return false;
    if (accessibility) {
        FBus = std::move(connection);
        return true;
    }
    sd_bus_slot* slot = nullptr;
    if (sd_bus_call_method_async(
            bus, &slot, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", BridgeCalls::OnAddress, this, "")
        < 0)
        return false;
    connection->Slots.push_back(slot);
    FSession = std::move(connection);
    return true;
}

int Bridge::Descriptor() const
{
    const Connection* connection = FSession ? FSession.get() : FBus.get();
    if (!connection || FFailed)
        return -1;
    return sd_bus_get_fd(connection->Bus);
}

short Bridge::Events() const
{
    const Connection* connection = FSession ? FSession.get() : FBus.get();
    if (!connection || FFailed)
        return 0;
    const int events = sd_bus_get_events(connection->Bus);
    return events < 0 ? short(0) : short(events);
}

std::optional<Milliseconds> Bridge::Timeout() const
{
    const Connection* connection = FSession ? FSession.get() : FBus.get();
    if (!connection || FFailed)
        return std::nullopt;
    std::uint64_t deadline = 0;
    if (sd_bus_get_timeout(connection->Bus, &deadline) < 0 || deadline == UINT64_MAX)
        return std::nullopt;
    const std::chrono::microseconds left = std::chrono::microseconds(deadline) - MonotonicNow();
    return std::max(std::chrono::ceil<Milliseconds>(left), Milliseconds(0));
}

void Bridge::Process()
{
    for (Connection* connection : { FSession.get(), FBus.get() }) {
        if (!connection || connection->Broken)
            continue;
        int r = 0;
        do
            r = sd_bus_process(connection->Bus, nullptr);
        while (r > 0 && !connection->Broken);
        if (r < 0)
            connection->Broken = true;
    }
    // The session bus was only needed for the address, which is now known or not to be had.
    if (FSession && FSession->Broken) {
        FSession.reset();
        if (!FBus)
            FFailed = true;
    }
    if (!FBus)
        return;
    if (FBus->Broken || sd_bus_is_open(FBus->Bus) <= 0) {
        Lost();
        return;
    }
    if (!FStarted && sd_bus_is_ready(FBus->Bus) > 0)
        Ready();
}

void Bridge::Ready()
{
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(FBus->Bus, &unique) < 0 || !unique) {
        Lost();
        return;
    }
    FUniqueName = unique;
    FStarted = true;
    // No sender in the rules: signals carry the registry's unique name, which
    // the library cannot compare with the well-known one it was given.
    struct Match {
        const char* Path;
        const char* Interface;
        const char* Member;
        sd_bus_message_handler_t Handler;
    };
    const Match matches[] = {
        { kRegistryPath, kRegistryInterface, "EventListenerRegistered", BridgeCalls::OnListenerRegistered },
        { kRegistryPath, kRegistryInterface, "EventListenerDeregistered", BridgeCalls::OnListenerDeregistered },
        { nullptr, kSocketInterface, "Available", BridgeCalls::OnRegistryAvailable },
    };
    for (const Match& match : matches) {
        sd_bus_slot* slot = nullptr;
        if (sd_bus_match_signal_async(
                FBus->Bus, &slot, nullptr, match.Path, match.Interface, match.Member, match.Handler, nullptr, this)
            >= 0)
            FBus->Slots.push_back(slot);
    }
    AskRegisteredEvents();
    Embed();
    NativeEvent event;
    event.Type = NativeEvent::Kind::AccessibilityStarted;
    FPost(event);
}

void Bridge::Embed()
{
    sd_bus_slot* slot = nullptr;
    if (sd_bus_call_method_async(FBus->Bus, &slot, kRegistryName, kRootPath, kSocketInterface, "Embed",
            BridgeCalls::OnEmbedded, this, "(so)", FUniqueName.c_str(), kRootPath)
        >= 0) {
        FBus->Slots.push_back(slot);
        FEmbedPending = true;
    }
}

void Bridge::AskRegisteredEvents()
{
    sd_bus_slot* slot = nullptr;
    if (sd_bus_call_method_async(FBus->Bus, &slot, kRegistryName, kRegistryPath, kRegistryInterface,
            "GetRegisteredEvents", BridgeCalls::OnRegisteredEvents, this, "")
        >= 0)
        FBus->Slots.push_back(slot);
}

void Bridge::Lost()
{
    // FIXME: a bus that goes away is not looked for again; the program
    // stays out of reach of assistive technology until it is started anew.
    const bool started = FStarted;
    FBus.reset();
    FStarted = false;
    FEmbedded = false;
    FFailed = true;
    FTree.Clear();
    FListeners.clear();
    if (started) {
        NativeEvent event;
        event.Type = NativeEvent::Kind::AccessibilityStopped;
        FPost(event);
    }
}

void Bridge::Update(const AccessibleNode& node)
{
    FTree.Update(node);
}

void Bridge::Remove(AccessibleId id)
{
    FTree.Remove(id);
}

bool Bridge::Wanted(std::string_view event) const
{
    return std::any_of(FListeners.begin(), FListeners.end(),
        [&](const std::pair<std::string, std::string>& listener) { return Takes(listener.second, event); });
}

void Bridge::Announce(const AccessibleEvent& event)
{
    if (!FBus || !FStarted)
        return;
    sd_bus* bus = FBus->Bus;
    const std::string path = PathOf(event.Object);
    const AccessibleNode* node = FTree.Find(event.Object);
    // Every event has the body (siiva{sv}): a detail, two numbers, a value
    // and no further properties.
    switch (event.Type) {
    case AccessibleEvent::Kind::ChildAdded:
    case AccessibleEvent::Kind::ChildRemoved: {
        const char* operation = event.Type == AccessibleEvent::Kind::ChildAdded ? "add" : "remove";
        if (!Wanted(std::string("object:children-changed:") + operation))
            return;
        sd_bus_emit_signal(bus, path.c_str(), kObjectEvents, "ChildrenChanged", "siiva{sv}", operation, event.Index, 0,
            "(so)", FUniqueName.c_str(), PathOf(event.Child).c_str(), 0);
        return;
    }
    case AccessibleEvent::Kind::StateChanged: {
        const auto entry = std::find_if(
            std::begin(kStates), std::end(kStates), [&](const StateEntry& s) { return s.Bit == event.State; });
        if (entry == std::end(kStates) || !Wanted(std::string("object:state-changed:") + entry->Name))
            return;
        sd_bus_emit_signal(bus, path.c_str(), kObjectEvents, "StateChanged", "siiva{sv}", entry->Name,
            event.Value ? 1 : 0, 0, "i", 0, 0);
        return;
    }
    case AccessibleEvent::Kind::NameChanged:
        if (!node || !Wanted("object:property-change:accessible-name"))
            return;
        sd_bus_emit_signal(bus, path.c_str(), kObjectEvents, "PropertyChange", "siiva{sv}", "accessible-name", 0, 0,
            "s", node->Name.c_str(), 0);
        return;
    case AccessibleEvent::Kind::RoleChanged:
        if (!node || !Wanted("object:property-change:accessible-role"))
            return;
        sd_bus_emit_signal(bus, path.c_str(), kObjectEvents, "PropertyChange", "siiva{sv}", "accessible-role", 0, 0,
            "u", RoleOf(node->Role).Number, 0);
        return;
    case AccessibleEvent::Kind::Focused:
        if (!Wanted("focus:"))
            return;
        sd_bus_emit_signal(bus, path.c_str(), kFocusEvents, "Focus", "siiva{sv}", "", 0, 0, "i", 0, 0);
        return;
    case AccessibleEvent::Kind::Activated:
    case AccessibleEvent::Kind::Deactivated: {
        const bool activated = event.Type == AccessibleEvent::Kind::Activated;
        if (!node || !Wanted(activated ? "window:activate" : "window:deactivate"))
            return;
        sd_bus_emit_signal(bus, path.c_str(), kWindowEvents, activated ? "Activate" : "Deactivate", "siiva{sv}", "", 0,
            0, "s", node->Name.c_str(), 0);
        return;
    }
    }
}

} // namespace backend::atspi
