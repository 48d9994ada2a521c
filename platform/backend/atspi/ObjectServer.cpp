// SPDX-License-Identifier: MIT

#include "platform/backend/atspi/ObjectServer.h"

#include "platform/backend/atspi/Protocol.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace backend::atspi {

using namespace protocol;

namespace {

// Given out by ApplicationProperty, and by GetAttributes as the one attribute of every object.
constexpr const char* kToolkitName = "NimboCheck";
// Answers both Version and ToolkitVersion.
constexpr const char* kToolkitVersion = "1.0";
constexpr const char* kAtspiVersion = "2.1";
// Unsigned because it is sent as "u", and sd-bus reads its variable arguments by the type string
// alone.
constexpr unsigned kInterfaceVersion = 1;

// Layers of the Component interface.
constexpr unsigned kWidgetLayer = 3;
// For objects whose role is Frame; all others are in the widget layer (GetLayer).
constexpr unsigned kWindowLayer = 7;

// Coordinate types of the Component interface.
constexpr unsigned kScreenCoordinates = 0;
constexpr unsigned kWindowCoordinates = 1;
// Origin turns each of these three into a starting point on the screen and refuses any other
// number.
constexpr unsigned kParentCoordinates = 2;

// The first variable that is set and not empty wins, in the order in which POSIX lets them
// override each other: with LC_ALL empty, LC_MESSAGES unset and LANG "de_DE.UTF-8" the answer is
// "de_DE.UTF-8". The environment is read anew at each call.
std::string Locale()
{
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        if (const char* value = std::getenv(name); value && *value)
            return value;
    }
    return "C";
}

// A method's answer built piece by piece, released however the building ends.
struct Reply {
    // The call is borrowed from sd-bus without a reference of its own, so a Reply must not outlive
    // the handler that makes it.
    explicit Reply(sd_bus_message* call)
        : Call(call)
    {
    }
    // sd-bus takes a null message here, so this also holds when Start failed or was never reached.
    ~Reply() { sd_bus_message_unref(Message); }
    // A copy would drop the same reference twice.
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    int Start() { return sd_bus_message_new_method_return(Call, &Message); }
    // With a null bus the message goes out on the one it was made for, and the null cookie says
    // that no answer is awaited. Sending takes its own reference, so the destructor still has ours
    // to drop.
    int Send() { return sd_bus_send(nullptr, Message, nullptr); }

    sd_bus_message* Call;
    sd_bus_message* Message = nullptr;
};

// The handlers sd-bus calls, with the server as their user data.
struct Calls {
    // Serve registers the server itself as user data and the finders hand the same pointer on, so
    // the cast holds in finders, property handlers and method handlers alike. The object meant is
    // not in the user data: it is worked out from the path each time.
    static ObjectServer& Of(void* userdata) { return *static_cast<ObjectServer*>(userdata); }

    static int InvalidArgument(sd_bus_error* error, const char* message)
    {
        // Setting the error gives back a negative number, which a handler returns as it is to have
        // sd-bus answer the call with that error.
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, message);
    }

    // The object a call is for; null for the application (root) object.
    static const AccessibleNode* NodeOf(ObjectServer& server, const char* path)
    {
        // Null also comes back for a path that cannot be read and for an object no longer in the
        // tree. A caller that must tell these from the application has to look at the id too, as
        // AccessibleProperty does.
        const std::optional<AccessibleId> id = IdOfPath(path);
        return id ? server.Tree().Find(*id) : nullptr;
    }

    // A reference is a bus name and an object path. D-Bus allows no empty path, so "no object" is
    // sent as an empty name with kNullPath.
    static int AppendReference(sd_bus_message* message, const std::string& name, const std::string& path)
    {
        return sd_bus_message_append(message, "(so)", name.c_str(), path.c_str());
    }

    // Objects of this program carry its unique bus name, so that a client knows which connection
    // to ask about them.
    static int AppendObject(ObjectServer& server, sd_bus_message* message, std::optional<AccessibleId> id)
    {
        if (!id)
            return AppendReference(message, "", kNullPath);
        return AppendReference(message, server.UniqueName(), PathOf(*id));
    }

    // ---- finding objects

    static int FindAccessible(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*)
    {
        // A finder's 0 tells sd-bus that the interface does not exist at that path; 1 lets the
        // handler run with what was put in found. The application is let through without a look in
        // the tree, since it has no node there.
        ObjectServer& server = Of(userdata);
        const std::optional<AccessibleId> id = IdOfPath(path);
        if (!id || (*id != kApplication && !server.Tree().Contains(*id)))
            return 0;
        *found = userdata;
        return 1;
    }

    static int FindApplication(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*)
    {
        // An empty optional equals no id, so a path that cannot be read is refused here as well.
        if (IdOfPath(path) != kApplication)
            return 0;
        *found = userdata;
        return 1;
    }

    static int FindComponent(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*)
    {
        // NodeOf gives null for the application, so that object has no Component interface. The
        // handlers of kComponentVtable rely on this: GetSize, GetLayer and GrabFocus use their
        // node without a test.
        if (!NodeOf(Of(userdata), path))
            return 0;
        *found = userdata;
        return 1;
    }

    static int FindAction(sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*)
    {
        // An object without an action name has no Action interface at all. That is why the
        // handlers behind kActionVtable may count on a node and on exactly one action.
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
        ObjectServer& server = Of(userdata);
        const std::optional<AccessibleId> id = IdOfPath(path);
        // The id and the node are kept apart because the application has an id but no node, while
        // an object that is gone has neither a node nor the application's id. Only the second is
        // an error.
        const AccessibleNode* node = id ? server.Tree().Find(*id) : nullptr;
        if (!id || (*id != kApplication && !node))
            return sd_bus_error_set(error, SD_BUS_ERROR_UNKNOWN_OBJECT, "no such object");
        // One handler serves every property of the table. The type given to each append has to be
        // the one kAccessibleVtable declares for that name.
        const std::string_view name(property);
        if (name == "version")
            return sd_bus_message_append(reply, "u", 1u);
        if (name == "Name")
            return sd_bus_message_append(reply, "s", node ? node->Name.c_str() : server.ApplicationName().c_str());
        if (name == "Description" || name == "HelpText")
            return sd_bus_message_append(reply, "s", "");
        if (name == "Parent") {
            // The application's parent lies outside this program: it is the desktop object told to
            // SetDesktop, under that object's own bus name. While the desktop's name is empty, the
            // answer is the null reference.
            if (!node)
                return server.DesktopName().empty()
                    ? AppendReference(reply, "", kNullPath)
                    : AppendReference(reply, server.DesktopName(), server.DesktopPath());
            return AppendObject(server, reply, node->Parent);
        }
        // The size is cast because "i" makes sd-bus read an int from the variable arguments, where
        // a size_t would have the wrong width. The id is used and not the node, so the
        // application's children are counted too.
        if (name == "ChildCount")
            return sd_bus_message_append(reply, "i", int(server.Tree().Children(*id).size()));
        if (name == "Locale")
            return sd_bus_message_append(reply, "s", Locale().c_str());
        if (name == "AccessibleId")
            return sd_bus_message_append(reply, "s", node ? node->ObjectName.c_str() : "");
        // Not reached for the names kAccessibleVtable lists today; a property added there without
        // a branch above ends here.
        return sd_bus_error_set(error, SD_BUS_ERROR_UNKNOWN_PROPERTY, "no such property");
    }

    static int GetChildAtIndex(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        ObjectServer& server = Of(userdata);
        int index = 0;
        if (const int r = sd_bus_message_read(message, "i", &index); r < 0)
            return r;
        // FindAccessible has already accepted the path by the time a method runs, so the fallback
        // only settles the optional.
        const std::vector<AccessibleId>& children
            = server.Tree().Children(IdOfPath(sd_bus_message_get_path(message)).value_or(kApplication));
        // The sign is tested first, so the cast sees only 0 and up. With three children 0, 1 and 2
        // pass, while -1 and 3 are refused.
        if (index < 0 || std::size_t(index) >= children.size())
            return InvalidArgument(error, "no child at that index");
        return sd_bus_reply_method_return(
            message, "(so)", server.UniqueName().c_str(), PathOf(children[std::size_t(index)]).c_str());
    }

    static int GetChildren(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        ObjectServer& server = Of(userdata);
        const AccessibleId id = IdOfPath(sd_bus_message_get_path(message)).value_or(kApplication);
        // From here each step runs only while r is not negative. The first failure skips the rest
        // and is returned, and the half-built answer is released by Reply. An object without
        // children gets an empty array, not an error.
        Reply reply(message);
        int r = reply.Start();
        if (r >= 0)
            r = sd_bus_message_open_container(reply.Message, 'a', "(so)");
        for (const AccessibleId child : server.Tree().Children(id)) {
            if (r >= 0)
                r = AppendObject(server, reply.Message, child);
        }
        if (r >= 0)
            r = sd_bus_message_close_container(reply.Message);
        return r >= 0 ? reply.Send() : r;
    }

    static int GetIndexInParent(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        ObjectServer& server = Of(userdata);
        const AccessibleId id = IdOfPath(sd_bus_message_get_path(message)).value_or(kApplication);
        // The application's place among the desktop's children is not in this tree, so it answers
        // -1.
        return sd_bus_reply_method_return(message, "i", id == kApplication ? -1 : server.Tree().IndexInParent(id));
    }

    // A radio button is a member of its group, which holds it too: readers
    // say "2 of 3" from that.
    static int GetRelationSet(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        ObjectServer& server = Of(userdata);
        // For an object without a group the list is empty, and the answer is then an empty array
        // of relations.
        const std::vector<AccessibleId> group
            = server.Tree().GroupOf(IdOfPath(sd_bus_message_get_path(message)).value_or(kApplication));
        Reply reply(message);
        int r = reply.Start();
        if (r >= 0)
            r = sd_bus_message_open_container(reply.Message, 'a', "(ua(so))");
        if (r >= 0 && !group.empty()) {
            // The letter 'r' is sd-bus's name for a structure, whose contents are given without
            // the parentheses. Three grouped buttons A, B and C make one relation: kMemberOf with
            // the array A, B, C.
            r = sd_bus_message_open_container(reply.Message, 'r', "ua(so)");
            if (r >= 0)
                r = sd_bus_message_append(reply.Message, "u", kMemberOf);
            if (r >= 0)
                r = sd_bus_message_open_container(reply.Message, 'a', "(so)");
            for (const AccessibleId member : group) {
                if (r >= 0)
                    r = AppendObject(server, reply.Message, member);
            }
            // Containers close in the reverse of the order they were opened in: the members, then
            // the relation, then the array of relations.
            if (r >= 0)
                r = sd_bus_message_close_container(reply.Message);
            if (r >= 0)
                r = sd_bus_message_close_container(reply.Message);
        }
        if (r >= 0)
            r = sd_bus_message_close_container(reply.Message);
        return r >= 0 ? reply.Send() : r;
    }

    static int GetRole(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        const AccessibleNode* node = NodeOf(Of(userdata), sd_bus_message_get_path(message));
        // No node means the application, which has a role of its own outside the table of node
        // roles.
        return sd_bus_reply_method_return(message, "u", node ? RoleOf(node->Role).Number : kApplicationRole.Number);
    }

    // Serves GetLocalizedRoleName too, so both names are the same text.
    static int GetRoleName(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        const AccessibleNode* node = NodeOf(Of(userdata), sd_bus_message_get_path(message));
        return sd_bus_reply_method_return(message, "s", node ? RoleOf(node->Role).Name : kApplicationRole.Name);
    }

    static int GetState(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        const AccessibleNode* node = NodeOf(Of(userdata), sd_bus_message_get_path(message));
        // The states go out as 64 bits in two words, the low one first. An entry's number gives
        // the word by division and the bit by remainder: 35 is bit 3 of words[1]. Numbers in
        // kStates must therefore stay below 64. The application, having no node, answers two zero
        // words.
        std::uint32_t words[2] = {};
        for (const StateEntry& entry : kStates) {
            if (node && (node->States & entry.Bit))
                words[entry.Number / 32] |= 1u << (entry.Number % 32);
        }
        // For an array the type string is followed by the count of elements and then the elements:
        // here 2 and the two words.
        return sd_bus_reply_method_return(message, "au", 2, words[0], words[1]);
    }

    static int GetAttributes(sd_bus_message* message, void*, sd_bus_error*)
    {
        // The 1 counts the dictionary's entries; the key and value follow.
        return sd_bus_reply_method_return(message, "a{ss}", 1, "toolkit", kToolkitName);
    }

    static int GetApplication(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        // The same answer for every object: the root of this program.
        return sd_bus_reply_method_return(message, "(so)", Of(userdata).UniqueName().c_str(), kRootPath);
    }

    static int GetInterfaces(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        const AccessibleNode* node = NodeOf(Of(userdata), sd_bus_message_get_path(message));
        // This list has to say what the finders allow: Component for every node, Action only where
        // there is an action name, Application only on the root. A change to FindComponent,
        // FindAction or FindApplication needs the same change here.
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
        // As in AccessibleProperty, the types must be those of kApplicationVtable. The object
        // needs no look-up, because FindApplication lets only the root through.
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
            return sd_bus_message_append(reply, "i", Of(userdata).ApplicationId());
        return sd_bus_error_set(error, SD_BUS_ERROR_UNKNOWN_PROPERTY, "no such property");
    }

    static int SetApplicationId(
        sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata, sd_bus_error*)
    {
        // The value arrives as a message already standing at the new number. A failed read leaves
        // the old number in place and refuses the write.
        int id = 0;
        const int r = sd_bus_message_read(value, "i", &id);
        if (r < 0)
            return r;
        Of(userdata).SetApplicationId(id);
        return 1;
    }

    static int GetLocale(sd_bus_message* message, void*, sd_bus_error*)
    {
        unsigned category = 0;
        // The category is read, so a malformed call fails, but it does not change the answer: each
        // one gets the locale found by Locale().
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
    static std::optional<gfx::Point> Origin(ObjectServer& server, const AccessibleNode& node, unsigned coordinates)
    {
        // Without a frame or parent, or with one that has no node, the origin is (0, 0), and the
        // coordinates then count from the screen's corner. An object directly under the
        // application gets this for parent coordinates.
        const auto originOf = [&](std::optional<AccessibleId> id) {
            const AccessibleNode* other = id ? server.Tree().Find(*id) : nullptr;
            return other ? other->Screen.Origin() : gfx::Point {};
        };
        switch (coordinates) {
        case kScreenCoordinates:
            return gfx::Point {};
        case kWindowCoordinates:
            // With the frame at (100, 50), the window point (10, 20) is (110, 70) on the screen.
            return originOf(server.Tree().FrameOf(node.Id));
        case kParentCoordinates:
            return originOf(node.Parent);
        default:
            // The callers turn this into an invalid-argument error.
            return std::nullopt;
        }
    }

    static int ReadPoint(
        sd_bus_message* message, const AccessibleNode*& node, gfx::Point& screen, void* userdata, sd_bus_error* error)
    {
        // On a result that is not negative, node is set and not null and screen holds the point in
        // screen coordinates. On a negative one the caller must return it at once and use neither.
        ObjectServer& server = Of(userdata);
        int x = 0;
        int y = 0;
        unsigned coordinates = 0;
        if (const int r = sd_bus_message_read(message, "iiu", &x, &y, &coordinates); r < 0)
            return r;
        node = NodeOf(server, sd_bus_message_get_path(message));
        // A missing node and an unknown coordinate type both leave the origin empty and are
        // refused by the one test below.
        const std::optional<gfx::Point> origin = node ? Origin(server, *node, coordinates) : std::nullopt;
        if (!origin)
            return InvalidArgument(error, "unknown coordinate type");
        // Any numbers can come: the sum is taken wide, and a point that lies
        // off every screen is refused.
        const std::int64_t screenX = std::int64_t(x) + origin->X;
        const std::int64_t screenY = std::int64_t(y) + origin->Y;
        constexpr std::int64_t kLowest = std::numeric_limits<int>::min();
        constexpr std::int64_t kHighest = std::numeric_limits<int>::max();
        // With x at 2147483647 and an origin of 100 the sum is 2147483747, above kHighest: the
        // call is refused where a sum of two ints would have overflowed.
        if (screenX < kLowest || screenX > kHighest || screenY < kLowest || screenY > kHighest)
            return InvalidArgument(error, "point out of range");
        // The test above makes these casts lossless.
        screen = { int(screenX), int(screenY) };
        return 1;
    }

    static int Contains(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        const AccessibleNode* node = nullptr;
        gfx::Point screen;
        if (const int r = ReadPoint(message, node, screen, userdata, error); r < 0)
            return r;
        // The client's coordinates are already turned into the screen's, the ones node->Screen is
        // kept in. sd-bus reads "b" as an int.
        return sd_bus_reply_method_return(message, "b", node->Screen.Contains(screen) ? 1 : 0);
    }

    static int GetAccessibleAtPoint(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        ObjectServer& server = Of(userdata);
        const AccessibleNode* node = nullptr;
        gfx::Point screen;
        if (const int r = ReadPoint(message, node, screen, userdata, error); r < 0)
            return r;
        // Finding nothing at the point is a normal answer, the null reference; only a bad
        // coordinate type or a point out of range is an error.
        const std::optional<AccessibleId> child = server.Tree().ChildAt(node->Id, screen);
        if (!child)
            return sd_bus_reply_method_return(message, "(so)", "", kNullPath);
        return sd_bus_reply_method_return(message, "(so)", server.UniqueName().c_str(), PathOf(*child).c_str());
    }

    static int ReadExtents(
        sd_bus_message* message, const AccessibleNode*& node, gfx::Rect& extents, void* userdata, sd_bus_error* error)
    {
        // The counterpart of ReadPoint with the same promise about node, but in the other
        // direction: the origin is taken away from the screen rectangle instead of added to a
        // point.
        ObjectServer& server = Of(userdata);
        unsigned coordinates = 0;
        if (const int r = sd_bus_message_read(message, "u", &coordinates); r < 0)
            return r;
        node = NodeOf(server, sd_bus_message_get_path(message));
        const std::optional<gfx::Point> origin = node ? Origin(server, *node, coordinates) : std::nullopt;
        if (!origin)
            return InvalidArgument(error, "unknown coordinate type");
        // An object at (130, 90) in a frame at (100, 50) is at (30, 40) in window coordinates.
        extents = node->Screen.Translated(-origin->X, -origin->Y);
        return 1;
    }

    static int GetExtents(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        const AccessibleNode* node = nullptr;
        gfx::Rect extents;
        if (const int r = ReadExtents(message, node, extents, userdata, error); r < 0)
            return r;
        // One structure of four numbers, whereas GetPosition and GetSize send two separate values;
        // the parentheses must agree with kComponentVtable.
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
        // A size is the same in all coordinate types, so none is read.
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
        // Every object answers -1, sent as the 16-bit type "n".
        return sd_bus_reply_method_return(message, "n", -1);
    }

    static int GetAlpha(sd_bus_message* message, void*, sd_bus_error*)
    {
        // Fully opaque. The literal has to be a double, since "d" reads one from the variable
        // arguments; a plain 1 would be passed as an int.
        return sd_bus_reply_method_return(message, "d", 1.0);
    }

    static int GrabFocus(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        ObjectServer& server = Of(userdata);
        const AccessibleNode* node = NodeOf(server, sd_bus_message_get_path(message));
        // The tree decides whether the object can take the focus. If it cannot, nothing is
        // requested and the client gets false, not an error.
        const bool can = server.Tree().CanFocus(node->Id);
        if (can) {
            NativeEvent event;
            event.Type = NativeEvent::Kind::AccessibleFocus;
            event.Object = node->Id;
            server.Request(event);
        }
        // True means that the request was passed on, not that the focus has moved: the program
        // acts on the event, which Module.cpp posts as NIMBO_ATSPI_FOCUS.
        return sd_bus_reply_method_return(message, "b", can ? 1 : 0);
    }

    // Moving, resizing and scrolling are the user's and the window manager's.
    static int Refuse(sd_bus_message* message, void*, sd_bus_error*)
    {
        // Shared by five methods with different arguments, which is why none are read. The client
        // gets a plain false, where leaving the methods out would give it an error.
        return sd_bus_reply_method_return(message, "b", 0);
    }

    // ---- org.a11y.atspi.Action

    static int ActionProperty(
        sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*, sd_bus_error* error)
    {
        const std::string_view name(property);
        if (name == "version")
            return sd_bus_message_append(reply, "u", 1u);
        // FindAction admits only objects with an action, and a node holds one name, so the count
        // is fixed. ReadAction's index test and the single entry of GetActions have to change with
        // it.
        if (name == "NActions")
            return sd_bus_message_append(reply, "i", 1);
        return sd_bus_error_set(error, SD_BUS_ERROR_UNKNOWN_PROPERTY, "no such property");
    }

    // The common start of the calls that name an action by its number. After a result that is not
    // negative, node is not null, because FindAction has already found it with an action name.
    static int ReadAction(sd_bus_message* message, const AccessibleNode*& node, void* userdata, sd_bus_error* error)
    {
        int index = 0;
        if (const int r = sd_bus_message_read(message, "i", &index); r < 0)
            return r;
        node = NodeOf(Of(userdata), sd_bus_message_get_path(message));
        // The one action has number 0; 1 and -1 are refused alike.
        if (index != 0)
            return InvalidArgument(error, "no action of that number");
        return 1;
    }

    static int GetActionName(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        const AccessibleNode* node = nullptr;
        if (const int r = ReadAction(message, node, userdata, error); r < 0)
            return r;
        // Also answers GetLocalizedName, with the same text.
        return sd_bus_reply_method_return(message, "s", node->Action.c_str());
    }

    static int GetActionDescription(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        const AccessibleNode* node = nullptr;
        // The number is still checked, so that a wrong one gives an error and not an empty
        // description.
        if (const int r = ReadAction(message, node, userdata, error); r < 0)
            return r;
        return sd_bus_reply_method_return(message, "s", "");
    }

    static int GetKeyBinding(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        const AccessibleNode* node = nullptr;
        if (const int r = ReadAction(message, node, userdata, error); r < 0)
            return r;
        // The controls have no key of their own that carries out the action.
        return sd_bus_reply_method_return(message, "s", "");
    }

    static int GetActions(sd_bus_message* message, void* userdata, sd_bus_error*)
    {
        const AccessibleNode* node = NodeOf(Of(userdata), sd_bus_message_get_path(message));
        // One entry of name, description and key binding, the same three texts that the single
        // calls give for action 0.
        return sd_bus_reply_method_return(message, "a(sss)", 1, node->Action.c_str(), "", "");
    }

    static int DoAction(sd_bus_message* message, void* userdata, sd_bus_error* error)
    {
        ObjectServer& server = Of(userdata);
        const AccessibleNode* node = nullptr;
        if (const int r = ReadAction(message, node, userdata, error); r < 0)
            return r;
        // Having an action name does not mean that the action can be carried out now; the tree is
        // asked about that here.
        const bool can = server.Tree().CanAct(node->Id, 0);
        if (can) {
            NativeEvent event;
            event.Type = NativeEvent::Kind::AccessibleAction;
            event.Object = node->Id;
            // The action is not run inside this call: it goes out as an event, which Module.cpp
            // posts as NIMBO_ATSPI_ACTION. The answer below uses only can, so nothing is read from
            // the node once the request is made.
            server.Request(event);
        }
        return sd_bus_reply_method_return(message, "b", can ? 1 : 0);
    }

    // ---- org.a11y.atspi.Cache

    static int VersionProperty(
        sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
    {
        // Shared by the Component and Cache tables, which each have this one property.
        return sd_bus_message_append(reply, "u", 1u);
    }

    // The 0 is the count of items. The item type is written in full all the same, since an array
    // carries its element type even when empty.
    static int GetItems(sd_bus_message* message, void*, sd_bus_error*)
    {
        // Nothing is cached: every client asks the objects themselves.
        return sd_bus_reply_method_return(message, "a((so)(so)(so)iiassusau)", 0);
    }
};

constexpr auto kNoFlags = 0;

// The type strings here are a contract with the handlers: what they read and append must match,
// and the compiler does not check it. The 0 before the flags of a property is an offset sd-bus
// adds to the user data, so it must stay 0 for Calls::Of to get the server. sd-bus keeps pointing
// at these tables, so they have to be static.
const sd_bus_vtable kAccessibleVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("version", "u", Guard<&Calls::AccessibleProperty>, 0, kNoFlags),
    SD_BUS_PROPERTY("Name", "s", Guard<&Calls::AccessibleProperty>, 0, kNoFlags),
    SD_BUS_PROPERTY("Description", "s", Guard<&Calls::AccessibleProperty>, 0, kNoFlags),
    SD_BUS_PROPERTY("Parent", "(so)", Guard<&Calls::AccessibleProperty>, 0, kNoFlags),
    SD_BUS_PROPERTY("ChildCount", "i", Guard<&Calls::AccessibleProperty>, 0, kNoFlags),
    SD_BUS_PROPERTY("Locale", "s", Guard<&Calls::AccessibleProperty>, 0, kNoFlags),
    SD_BUS_PROPERTY("AccessibleId", "s", Guard<&Calls::AccessibleProperty>, 0, kNoFlags),
    SD_BUS_PROPERTY("HelpText", "s", Guard<&Calls::AccessibleProperty>, 0, kNoFlags),
    SD_BUS_METHOD("GetChildAtIndex", "i", "(so)", Guard<&Calls::GetChildAtIndex>, kNoFlags),
    SD_BUS_METHOD("GetChildren", "", "a(so)", Guard<&Calls::GetChildren>, kNoFlags),
    SD_BUS_METHOD("GetIndexInParent", "", "i", Guard<&Calls::GetIndexInParent>, kNoFlags),
    SD_BUS_METHOD("GetRelationSet", "", "a(ua(so))", Guard<&Calls::GetRelationSet>, kNoFlags),
    SD_BUS_METHOD("GetRole", "", "u", Guard<&Calls::GetRole>, kNoFlags),
    SD_BUS_METHOD("GetRoleName", "", "s", Guard<&Calls::GetRoleName>, kNoFlags),
    SD_BUS_METHOD("GetLocalizedRoleName", "", "s", Guard<&Calls::GetRoleName>, kNoFlags),
    SD_BUS_METHOD("GetState", "", "au", Guard<&Calls::GetState>, kNoFlags),
    SD_BUS_METHOD("GetAttributes", "", "a{ss}", Guard<&Calls::GetAttributes>, kNoFlags),
    SD_BUS_METHOD("GetApplication", "", "(so)", Guard<&Calls::GetApplication>, kNoFlags),
    SD_BUS_METHOD("GetInterfaces", "", "as", Guard<&Calls::GetInterfaces>, kNoFlags),
    SD_BUS_VTABLE_END,
};

// Id is the one property in these tables that a client can write, and so has a second handler.
const sd_bus_vtable kApplicationVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ToolkitName", "s", Guard<&Calls::ApplicationProperty>, 0, kNoFlags),
    SD_BUS_PROPERTY("Version", "s", Guard<&Calls::ApplicationProperty>, 0, kNoFlags),
    SD_BUS_PROPERTY("ToolkitVersion", "s", Guard<&Calls::ApplicationProperty>, 0, kNoFlags),
    SD_BUS_PROPERTY("AtspiVersion", "s", Guard<&Calls::ApplicationProperty>, 0, kNoFlags),
    SD_BUS_PROPERTY("InterfaceVersion", "u", Guard<&Calls::ApplicationProperty>, 0, kNoFlags),
    SD_BUS_WRITABLE_PROPERTY(
        "Id", "i", Guard<&Calls::ApplicationProperty>, Guard<&Calls::SetApplicationId>, 0, kNoFlags),
    SD_BUS_METHOD("GetLocale", "u", "s", Guard<&Calls::GetLocale>, kNoFlags),
    SD_BUS_METHOD("GetApplicationBusAddress", "", "s", Guard<&Calls::GetApplicationBusAddress>, kNoFlags),
    SD_BUS_VTABLE_END,
};

// Each method here runs only after FindComponent, so its handler has a node and never sees the
// application.
const sd_bus_vtable kComponentVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("version", "u", Guard<&Calls::VersionProperty>, 0, kNoFlags),
    SD_BUS_METHOD("Contains", "iiu", "b", Guard<&Calls::Contains>, kNoFlags),
    SD_BUS_METHOD("GetAccessibleAtPoint", "iiu", "(so)", Guard<&Calls::GetAccessibleAtPoint>, kNoFlags),
    SD_BUS_METHOD("GetExtents", "u", "(iiii)", Guard<&Calls::GetExtents>, kNoFlags),
    SD_BUS_METHOD("GetPosition", "u", "ii", Guard<&Calls::GetPosition>, kNoFlags),
    SD_BUS_METHOD("GetSize", "", "ii", Guard<&Calls::GetSize>, kNoFlags),
    SD_BUS_METHOD("GetLayer", "", "u", Guard<&Calls::GetLayer>, kNoFlags),
    SD_BUS_METHOD("GetMDIZOrder", "", "n", Guard<&Calls::GetMDIZOrder>, kNoFlags),
    SD_BUS_METHOD("GrabFocus", "", "b", Guard<&Calls::GrabFocus>, kNoFlags),
    SD_BUS_METHOD("GetAlpha", "", "d", Guard<&Calls::GetAlpha>, kNoFlags),
    SD_BUS_METHOD("SetExtents", "iiiiu", "b", Guard<&Calls::Refuse>, kNoFlags),
    SD_BUS_METHOD("SetPosition", "iiu", "b", Guard<&Calls::Refuse>, kNoFlags),
    SD_BUS_METHOD("SetSize", "ii", "b", Guard<&Calls::Refuse>, kNoFlags),
    SD_BUS_METHOD("ScrollTo", "u", "b", Guard<&Calls::Refuse>, kNoFlags),
    SD_BUS_METHOD("ScrollToPoint", "uii", "b", Guard<&Calls::Refuse>, kNoFlags),
    SD_BUS_VTABLE_END,
};

// Reached only through FindAction. GetName and GetLocalizedName share a handler.
const sd_bus_vtable kActionVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("version", "u", Guard<&Calls::ActionProperty>, 0, kNoFlags),
    SD_BUS_PROPERTY("NActions", "i", Guard<&Calls::ActionProperty>, 0, kNoFlags),
    SD_BUS_METHOD("GetDescription", "i", "s", Guard<&Calls::GetActionDescription>, kNoFlags),
    SD_BUS_METHOD("GetName", "i", "s", Guard<&Calls::GetActionName>, kNoFlags),
    SD_BUS_METHOD("GetLocalizedName", "i", "s", Guard<&Calls::GetActionName>, kNoFlags),
    SD_BUS_METHOD("GetKeyBinding", "i", "s", Guard<&Calls::GetKeyBinding>, kNoFlags),
    SD_BUS_METHOD("GetActions", "", "a(sss)", Guard<&Calls::GetActions>, kNoFlags),
    SD_BUS_METHOD("DoAction", "i", "b", Guard<&Calls::DoAction>, kNoFlags),
    SD_BUS_VTABLE_END,
};

// The signal entries have no handler: they only declare the signals' types to clients that
// introspect the object.
const sd_bus_vtable kCacheVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("version", "u", Guard<&Calls::VersionProperty>, 0, kNoFlags),
    SD_BUS_METHOD("GetItems", "", "a((so)(so)(so)iiassusau)", Guard<&Calls::GetItems>, kNoFlags),
    SD_BUS_SIGNAL("AddAccessible", "((so)(so)(so)iiassusau)", kNoFlags),
    SD_BUS_SIGNAL("RemoveAccessible", "(so)", kNoFlags),
    SD_BUS_VTABLE_END,
};

} // namespace

// Nothing is on the bus yet after construction; the objects can be reached once Serve has
// registered them.
ObjectServer::ObjectServer(const AccessibleTree& tree, std::string applicationName, Post post)
    : FTree(tree)
    , FApplicationName(std::move(applicationName))
    , FPost(std::move(post))
{
}

// The two belong together: AccessibleProperty tests only the name and then sends both, so a name
// needs a valid object path beside it. An empty name brings back the null reference as the
// application's parent.
void ObjectServer::SetDesktop(std::string name, std::string path)
{
    FDesktopName = std::move(name);
    FDesktopPath = std::move(path);
}

// Registers each interface once for the whole subtree under kAccessiblePrefix, not once for each
// object. For every call sd-bus asks the table's finder, which looks in the tree as it is then, so
// objects may come and go without any registration. The handler follows with this server as its
// user data, so the server must outlive the slots.
bool ObjectServer::Serve(sd_bus* bus, std::vector<sd_bus_slot*>& slots)
{
    struct Table {
        const char* Interface;
        const sd_bus_vtable* Vtable;
        // Decides for each path whether the interface exists there.
        sd_bus_object_find_t Find;
    };
    const Table tables[] = {
        { kAccessibleInterface, kAccessibleVtable, Guard<&Calls::FindAccessible> },
        { kApplicationInterface, kApplicationVtable, Guard<&Calls::FindApplication> },
        { kComponentInterface, kComponentVtable, Guard<&Calls::FindComponent> },
        { kActionInterface, kActionVtable, Guard<&Calls::FindAction> },
    };
    for (const Table& table : tables) {
        sd_bus_slot* slot = nullptr;
        if (sd_bus_add_fallback_vtable(bus, &slot, kAccessiblePrefix, table.Interface, table.Vtable, table.Find, this)
            < 0)
            return false;
        slots.push_back(slot);
    }
    sd_bus_slot* slot = nullptr;
    // The cache is a single object at a fixed path, so it is registered plainly and needs no
    // finder.
    if (sd_bus_add_object_vtable(bus, &slot, kCachePath, kCacheInterface, kCacheVtable, this) < 0)
        return false;
    slots.push_back(slot);
    return true;
}

} // namespace backend::atspi
