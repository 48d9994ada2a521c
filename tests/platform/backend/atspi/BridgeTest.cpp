// SPDX-License-Identifier: MIT

// The AT-SPI2 bridge on a private D-Bus daemon, against a stand-in for the
// desktop's registry that also plays the screen reader: registration, the
// answers for a small tree, D-Bus errors for every message that cannot be
// answered, and events sent only while somebody listens to them.

#include "platform/backend/atspi/Bridge.h"

#include "tests/platform/backend/atspi/StandInDesktop.h"
#include "tests/support/ScopedEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace backend;
using atspi::Bridge;
using atspi::BusChoice;
using test_support::AccessibilityStatus;
using test_support::Desktop;
using test_support::kRoot;
using test_support::PrivateBus;
using test_support::PumpUntil;
namespace state = accessible_state;

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kUnknownObject = "org.freedesktop.DBus.Error.UnknownObject";
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
// What sd-bus answers for a method of an interface an existing object lacks, too.
constexpr const char* kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";

// ---------------------------------------------------------------- choosing the bus

TEST(BusAddress, OnlyAPlainLocalSocketIsTakenFromOutside)
{
    struct Case {
        const char* Address;
        bool Plain;
    };
    // A D-Bus address can list several ways to connect, split by semicolons, and some transports
    // start a program. Accepted is therefore one unix address with exactly one path or abstract
    // key, at most one guid beside it, and well-formed values.
    const Case cases[] = {
        { "unix:path=/run/user/1000/at-spi/bus_0", true },
        { "unix:path=/run/user/1000/at-spi/bus_0,guid=0123456789abcdef0123456789abcdef", true },
        { "unix:abstract=/tmp/dbus-XXXXXXXX", true },
        { "unix:path=/tmp/with%20space", true },
        { "unixexec:path=/bin/sh,argv0=sh,argv1=-c,argv2=id%3e/tmp/pwned", false },
        { "unix:path=/a;unixexec:path=/bin/sh", false }, // a second address after the first
        { "tcp:host=localhost,port=1234", false },
        { "unix:path=/a,path=/b", false },
        { "unix:path=/a,guid=1,guid=2", false },
        { "unix:runtime=yes", false },
        { "unix:tmpdir=/tmp", false },
        { "unix:guid=0123", false }, // no socket at all
        { "unix:path=", false },
        { "unix:path=/a,", false },
        { "unix:path=/a%2", false }, // a cut escape
        { "unix:path=/a\\nb", true }, // a backslash is a plain character in an address
        { "unix:path=/a b", false },
        { "unix:", false },
        { "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Address);
        EXPECT_EQ(atspi::IsPlainUnixAddress(c.Address), c.Plain);
    }
}

TEST(ChooseBus, GivesTheEnvironmentThenTheRootWindowThenTheSessionBus)
{
    using Source = BusChoice::Source;
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folder.
    const std::filesystem::path runtime
        = std::filesystem::temp_directory_path() / ("nimbo-bridge-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(runtime / "socket");
    std::filesystem::create_directories(runtime / "file");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (runtime / "socket" / "bus").string();
    // The copy adds no terminator. The structure was zeroed above and its last byte is left alone,
    // so the path ends in a zero even when it is cut.
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    // Binding alone creates the socket file. Nothing listens on it, which is enough because
    // choosing a bus looks for a socket and doesn't connect.
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // An ordinary file with the same name as the socket, to show that the name alone doesn't make
    // it a candidate.
    std::fclose(std::fopen((runtime / "file" / "bus").c_str(), "w"));

    struct Case {
        const char* Name;
        const char* Accessibility;
        const char* RootWindow;
        const char* Session;
        std::string Runtime;
        std::vector<BusChoice> Expected;
    };
    const std::string withSocket = (runtime / "socket").string();
    const std::string withFile = (runtime / "file").string();
    const BusChoice environment { Source::Environment, "unix:path=/a" };
    const BusChoice rootWindow { Source::RootWindow, "unix:path=/b" };
    const BusChoice session { Source::SessionBus, "unix:path=/c" };
    // Null stands for an unset variable and "" for an empty one, and both give no candidate. In
    // the first case the runtime folder has a socket too, but the session variable wins and the
    // folder adds no fourth entry.
    const Case cases[] = {
        { "all of them, in order", "unix:path=/a", "unix:path=/b", "unix:path=/c", withSocket,
            { environment, rootWindow, session } },
        { "empty values count as absent", "", "unix:path=/b", "", "", { rootWindow } },
        { "the session bus alone", nullptr, "", "unix:path=/c", withSocket, { session } },
        { "the session socket of the runtime folder", nullptr, "", "", withSocket,
            { { Source::SessionBus, "unix:path=" + socketPath } } },
        { "a file that is no socket", nullptr, "", nullptr, withFile, {} },
        { "a root window address that would run a program", nullptr, "unixexec:path=/bin/sh", "unix:path=/c",
            withSocket, { session } },
        { "nothing at all", nullptr, "", nullptr, "", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // An empty Runtime in the table is passed as null, as an unset variable would be.
        EXPECT_EQ(
            atspi::ChooseBus(c.Accessibility, c.RootWindow, c.Session, c.Runtime.empty() ? nullptr : c.Runtime.c_str()),
            c.Expected);
    }
    close(listener);
    std::filesystem::remove_all(runtime);
}

// A reply, or an error, to one call.
class Reply {
public:
    // Takes over one reference to the message and gives it back in the destructor. Copying is
    // deleted because two owners would release it twice.
    explicit Reply(sd_bus_message* message)
        : FMessage(message)
    {
    }
    ~Reply() { sd_bus_message_unref(FMessage); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    // Gives the D-Bus error name, or "" for an ordinary reply, so comparing with "" is the test
    // for success.
    std::string Error() const
    {
        const sd_bus_error* error = sd_bus_message_get_error(FMessage);
        return error && error->name ? error->name : "";
    }
    sd_bus_message* Message() const { return FMessage; }
    // Reads on from where the last read stopped and takes sd-bus type strings: a variant needs
    // "v", then the type inside, then the pointers. Strings aren't copied but point into the
    // message. A failed assertion leaves just this function, so the caller goes on with the values
    // its variables had before.
    template <class... T> void Read(const char* types, T... values) const
    {
        ASSERT_EQ(Error(), "");
        ASSERT_GE(sd_bus_message_read(FMessage, types, values...), 0) << types;
    }

private:
    sd_bus_message* FMessage;
};

AccessibleNode Node(AccessibleId id, AccessibleId parent, AccessibleRole role, std::string name, gfx::Rect screen,
    std::uint32_t states, std::string action = "")
{
    AccessibleNode node;
    node.Id = id;
    node.Parent = parent;
    node.Role = role;
    node.Name = std::move(name);
    // The number is decimal here but hexadecimal in the object's path: 0x21 gives "object33" and a
    // path that ends in 21.
    node.ObjectName = "object" + std::to_string(id);
    node.Screen = screen;
    node.States = states;
    node.Action = std::move(action);
    return node;
}

constexpr AccessibleId kFrame = 0x10;
constexpr AccessibleId kGroup = 0x20;
constexpr AccessibleId kRadio = 0x21;
// Checked is not included, so tests add it or leave it out to switch the radio button. The group
// box is described without Focusable and so differs from this set.
constexpr std::uint32_t kUsable
    = state::Enabled | state::Sensitive | state::Focusable | state::Visible | state::Showing;

// A bridge on a private bus with the stand-in desktop, registered, holding a
// frame with a group box that holds one radio button.
class BridgeTest : public ::testing::Test {
protected:
    // Brings the bridge up in the order a real start has: listeners, connection, registration,
    // then the objects from the frame down. The body throws when there is no bridge, since no test
    // of the fixture could run without one.
    BridgeTest()
        : desktop(bus.Address())
    {
        // Set before connecting, because the bridge asks the registry for its listeners when it
        // starts.
        desktop.Listeners = initialListeners;
        atspi::ServiceOptions options;
        options.ApplicationName = "bridge-test";
        bridge = Bridge::Connect(
            { BusChoice::Source::Environment, bus.Address() }, options, [this](const NativeEvent& event) {
                // Throws before the event is stored, so a request that failed leaves no trace in
                // posted.
                if (programFails)
                    throw std::runtime_error("the program failed");
                posted.push_back(event);
            });
        if (!bridge)
            throw std::runtime_error("the bridge did not connect");
        // Waits for both the registration and the first event, which says that accessibility
        // started; calls made earlier would have no known bus name to go to.
        Pump([&] { return bridge->Embedded() && !posted.empty(); });
        // The name under which the bridge registered is its address on the bus, and every call of
        // the tests goes there.
        program = desktop.Embedded.empty() ? "" : desktop.Embedded.front().first;
        desktop.ListenTo(program);
        bridge->Update(Node(kFrame, kApplication, AccessibleRole::Frame, "Frame", { 100, 50, 300, 200 },
            state::Active | state::Enabled | state::Sensitive | state::Visible | state::Showing));
        bridge->Update(Node(kGroup, kFrame, AccessibleRole::Panel, "Group", { 110, 100, 150, 80 },
            state::Enabled | state::Sensitive | state::Visible | state::Showing));
        bridge->Update(Node(kRadio, kGroup, AccessibleRole::RadioButton, "Radio", { 120, 120, 80, 13 },
            kUsable | state::Checked, "click"));
        // Forgets the start event, so tests can count the requests they caused from 0.
        posted.clear();
    }

    // Lets the bridge and the desktop work until the condition holds (at most
    // five seconds; a failure after that).
    void Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "timed out";
                return;
            }
            Settle(std::chrono::milliseconds(10));
        }
    }
    // Lets both sides work for a while, whatever happens.
    void Settle(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            // Poll passes over a negative descriptor, so -1 leaves the bridge out while there is
            // none. The casts are needed because braces allow no narrowing from int to short.
            pollfd fds[2] = { { bridge ? bridge->Descriptor() : -1, short(bridge ? bridge->Events() : 0), 0 },
                { sd_bus_get_fd(desktop.Bus()), short(sd_bus_get_events(desktop.Bus())), 0 } };
            // Waits 2 milliseconds at most: sd-bus may hold messages it has already read, and the
            // descriptor doesn't show those.
            poll(fds, 2, 2);
            if (bridge)
                bridge->Process();
            // One call handles at most one message and returns more than 0 while there was
            // something to do, so the loop empties the queue.
            while (sd_bus_process(desktop.Bus(), nullptr) > 0) { }
        }
    }

    // The answer stays readable until the end of the test: strings read
    // from it point into it.
    template <class... T>
    Reply& Call(const std::string& path, const char* interface, const char* member, const char* types, T... arguments)
    {
        sd_bus_message* answer = nullptr;
        // Has no captures, so it can serve as a C callback, and gets the place for the answer
        // through userdata. The extra reference keeps the message after sd-bus drops its own on
        // return.
        const auto store = [](sd_bus_message* message, void* userdata, sd_bus_error*) {
            *static_cast<sd_bus_message**>(userdata) = sd_bus_message_ref(message);
            return 0;
        };
        const int r = sd_bus_call_method_async(desktop.Bus(), nullptr, program.c_str(), path.c_str(), interface, member,
            store, &answer, types, arguments...);
        EXPECT_GE(r, 0) << member;
        Pump([&] { return answer != nullptr; });
        // Each reply is held by pointer, so the references given out earlier stay good when the
        // vector grows.
        replies.push_back(std::make_unique<Reply>(answer));
        return *replies.back();
    }
    // The answer to Get is a variant, so callers read it with "v" followed by the type of the
    // property.
    Reply& Property(const std::string& path, const char* interface, const char* name)
    {
        return Call(path, "org.freedesktop.DBus.Properties", "Get", "ss", interface, name);
    }

    // Writes the id in lower-case hexadecimal with no prefix and no leading zeros; 0x21 ends the
    // path with "21". The bridge accepts no other spelling of the same number.
    static std::string PathOf(AccessibleId id)
    {
        char text[32];
        std::snprintf(text, sizeof text, "/org/a11y/atspi/accessible/%llx", static_cast<unsigned long long>(id));
        return text;
    }

    // The members of the signals heard so far ("StateChanged checked 1"), and forgets them.
    std::vector<std::string> TakeSignals()
    {
        std::vector<std::string> heard;
        for (sd_bus_message* message : desktop.Signals) {
            const char* detail = nullptr;
            int detail1 = 0;
            int detail2 = 0;
            sd_bus_message_read(message, "sii", &detail, &detail1, &detail2);
            heard.push_back(std::string(sd_bus_message_get_member(message)) + " " + sd_bus_message_get_path(message)
                + " " + (detail ? detail : "?") + " " + std::to_string(detail1));
            // The texts were copied into the string above, so the reference held by the desktop's
            // list can go now.
            sd_bus_message_unref(message);
        }
        desktop.Signals.clear();
        return heard;
    }

    // Shows a key to the bridge while the desktop answers on a thread of its
    // own: the bridge waits for the answer.
    bool FilterKey(const atspi::KeyStroke& key)
    {
        // Shared by the two threads and therefore atomic. The registry thread looks at it at least
        // every 5 milliseconds or so, which is how long its poll waits.
        std::atomic<bool> answered = false;
        std::thread registry([&] {
            while (!answered) {
                pollfd fd { sd_bus_get_fd(desktop.Bus()), short(sd_bus_get_events(desktop.Bus())), 0 };
                poll(&fd, 1, 5);
                while (sd_bus_process(desktop.Bus(), nullptr) > 0) { }
            }
        });
        const bool taken = bridge->FilterKey(key);
        // Must come before the join, or the thread would never leave its loop. After the join the
        // desktop's connection is again used by one thread alone, which sd-bus requires.
        answered = true;
        registry.join();
        return taken;
    }

    // While true, the program's callback throws instead of taking the event.
    bool programFails = false;
    std::vector<std::pair<std::string, std::string>> initialListeners;
    // Declared before the desktop, whose constructor needs the address, and before the bridge.
    // Destruction runs the other way round, so both clients go before the daemon they are
    // connected to.
    PrivateBus bus;
    Desktop desktop;
    std::unique_ptr<Bridge> bridge;
    std::string program;
    std::vector<NativeEvent> posted;
    // Keeps every answer until the test ends, since the strings that were read lie inside the
    // messages.
    std::vector<std::unique_ptr<Reply>> replies;
};

TEST_F(BridgeTest, RegistersWithTheRegistryAndSaysAccessibilityStarted)
{
    ASSERT_EQ(desktop.Embedded.size(), 1u);
    EXPECT_EQ(desktop.Embedded.front().second, kRoot);
    // Unique bus names begin with a colon; the bridge registers under that and not under a
    // well-known name.
    EXPECT_EQ(program.front(), ':');
    Reply& parent = Property(kRoot, kAccessible, "Parent");
    const char* name = nullptr;
    const char* path = nullptr;
    parent.Read("v", "(so)", &name, &path);
    // The parent of the application's root is the object the registry gave at registration, on the
    // desktop's own connection.
    EXPECT_EQ(std::string(name), desktop.Name);
    EXPECT_EQ(std::string(path), kRoot);
}

TEST_F(BridgeTest, TheApplicationAndItsObjectsAnswerForThemselves)
{
    const char* text = nullptr;
    Property(kRoot, kAccessible, "Name").Read("v", "s", &text);
    EXPECT_STREQ(text, "bridge-test");
    std::uint32_t role = 0;
    Call(kRoot, kAccessible, "GetRole", "").Read("u", &role);
    EXPECT_EQ(role, 75u);
    Property(kRoot, "org.a11y.atspi.Application", "ToolkitName").Read("v", "s", &text);
    EXPECT_STREQ(text, "NimboCheck");

    Reply& children = Call(kRoot, kAccessible, "GetChildren", "");
    ASSERT_EQ(children.Error(), "");
    ASSERT_GT(sd_bus_message_enter_container(children.Message(), 'a', "(so)"), 0);
    const char* name = nullptr;
    const char* path = nullptr;
    ASSERT_GT(sd_bus_message_read(children.Message(), "(so)", &name, &path), 0);
    EXPECT_EQ(std::string(name), program);
    EXPECT_EQ(std::string(path), PathOf(kFrame));
    // A read at the end of an array returns 0, so this shows that the frame is the last entry as
    // well as the first.
    EXPECT_EQ(sd_bus_message_read(children.Message(), "(so)", &name, &path), 0); // one child only

    const std::string radio = PathOf(kRadio);
    Call(radio, kAccessible, "GetRole", "").Read("u", &role);
    // The number that belongs to the role name read just below.
    EXPECT_EQ(role, 44u);
    Call(radio, kAccessible, "GetRoleName", "").Read("s", &text);
    EXPECT_STREQ(text, "radio button");
    Property(radio, kAccessible, "AccessibleId").Read("v", "s", &text);
    EXPECT_STREQ(text, "object33");
    Reply& states = Call(radio, kAccessible, "GetState", "");
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    // For an array sd-bus wants the number of elements first: two words of 32 states each.
    states.Read("au", 2u, &low, &high);
    // checked 4, enabled 8, focusable 11, sensitive 24, showing 25, visible 30
    EXPECT_EQ(low, (1u << 4) | (1u << 8) | (1u << 11) | (1u << 24) | (1u << 25) | (1u << 30));
    EXPECT_EQ(high, 0u);

    struct ExtentsCase {
        unsigned Coordinates;
        gfx::Rect Expected;
    };
    // One rectangle in three systems. On the screen (0) the button is at (120, 120). Relative to
    // the window (1), whose frame is at (100, 50), that is (20, 70). Relative to the parent (2),
    // the group at (110, 100), it is (10, 20). The size stays the same.
    for (const ExtentsCase& c : { ExtentsCase { 0, { 120, 120, 80, 13 } }, ExtentsCase { 1, { 20, 70, 80, 13 } },
             ExtentsCase { 2, { 10, 20, 80, 13 } } }) {
        SCOPED_TRACE(c.Coordinates);
        gfx::Rect got;
        Call(radio, kComponent, "GetExtents", "u", c.Coordinates)
            .Read("(iiii)", &got.X, &got.Y, &got.Width, &got.Height);
        EXPECT_EQ(got, c.Expected);
    }
    int inside = 0;
    // Window point (21, 71) is (121, 121) on the screen and so inside. Screen point (200, 133) is
    // 120 + 80 and 120 + 13, the first column and row past the button, which no longer count.
    Call(radio, kComponent, "Contains", "iiu", 21, 71, 1u).Read("b", &inside);
    EXPECT_TRUE(inside);
    Call(radio, kComponent, "Contains", "iiu", 200, 133, 0u).Read("b", &inside);
    EXPECT_FALSE(inside);
    Call(PathOf(kGroup), kComponent, "GetAccessibleAtPoint", "iiu", 125, 125, 0u).Read("(so)", &name, &path);
    EXPECT_EQ(std::string(path), radio);
    // This point lies in the group box but on none of its children. The answer is the null path
    // and not an error.
    Call(PathOf(kGroup), kComponent, "GetAccessibleAtPoint", "iiu", 115, 105, 0u).Read("(so)", &name, &path);
    EXPECT_EQ(std::string(path), "/org/a11y/atspi/null");

    Call(radio, kAction, "GetName", "i", 0).Read("s", &text);
    EXPECT_STREQ(text, "click");
    // No key carries out the action, and none is claimed to.
    Call(radio, kAction, "GetKeyBinding", "i", 0).Read("s", &text);
    EXPECT_STREQ(text, "");
    Reply& items = Call("/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems", "");
    ASSERT_EQ(items.Error(), "");
    ASSERT_GT(sd_bus_message_enter_container(items.Message(), 'a', "((so)(so)(so)iiassusau)"), 0);
    // The cache answers with a well-formed but empty list although three objects exist, so a
    // reader has to ask the objects themselves.
    EXPECT_EQ(sd_bus_message_at_end(items.Message(), 0), 1);
    // None of the questions above may reach the program.
    EXPECT_TRUE(posted.empty());
}

TEST_F(BridgeTest, RequestsBecomeEventsOfTheBackendWhenTheyCanBeCarriedOut)
{
    const std::string radio = PathOf(kRadio);
    // An int and not a bool, because sd-bus writes a whole int for type "b".
    int done = 0;
    Call(radio, kAction, "DoAction", "i", 0).Read("b", &done);
    EXPECT_TRUE(done);
    Call(radio, kComponent, "GrabFocus", "").Read("b", &done);
    EXPECT_TRUE(done);
    // The group box was described without Focusable. It has the interface, so the answer is false
    // and no error.
    Call(PathOf(kGroup), kComponent, "GrabFocus", "").Read("b", &done);
    EXPECT_FALSE(done); // not focusable
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].Type, NativeEvent::Kind::AccessibleAction);
    EXPECT_EQ(posted[0].Object, kRadio);
    EXPECT_EQ(posted[1].Type, NativeEvent::Kind::AccessibleFocus);
    EXPECT_EQ(posted[1].Object, kRadio);

    // Disabled: the action is refused, nothing reaches the program.
    posted.clear();
    // The action text stays, so the call still finds its interface; what refuses it is the missing
    // Enabled state.
    bridge->Update(Node(kRadio, kGroup, AccessibleRole::RadioButton, "Radio", { 120, 120, 80, 13 },
        state::Visible | state::Showing, "click"));
    Call(radio, kAction, "DoAction", "i", 0).Read("b", &done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(posted.empty());
}

TEST_F(BridgeTest, AProgramThatFailsToCarryOutARequestAnswersWithAnErrorAndGoesOn)
{
    const std::string radio = PathOf(kRadio);
    programFails = true;
    Reply& failed = Call(radio, kAction, "DoAction", "i", 0);
    // The exception must not pass through sd-bus, which is C code. It comes back as a general
    // D-Bus error with the text of the exception as its message.
    EXPECT_EQ(failed.Error(), "org.freedesktop.DBus.Error.Failed");
    EXPECT_STREQ(sd_bus_message_get_error(failed.Message())->message, "the program failed");
    programFails = false;
    int done = 0;
    Call(radio, kAction, "DoAction", "i", 0).Read("b", &done);
    EXPECT_TRUE(done);
    // Just the second request was stored, as the first threw before it got that far.
    EXPECT_EQ(posted.size(), 1u);
}

TEST_F(BridgeTest, ARadioButtonIsAMemberOfTheRadioButtonsOfItsParent)
{
    constexpr AccessibleId kSecondRadio = 0x22;
    constexpr AccessibleId kCheck = 0x23;
    bridge->Update(
        Node(kSecondRadio, kGroup, AccessibleRole::RadioButton, "Second", { 120, 140, 80, 13 }, kUsable, "click"));
    bridge->Update(Node(kCheck, kGroup, AccessibleRole::CheckBox, "Check", { 120, 160, 80, 13 }, kUsable, "click"));
    // The relation set as "TYPE:member,member;" with the members' paths.
    const auto relations = [&](AccessibleId id) {
        Reply& reply = Call(PathOf(id), kAccessible, "GetRelationSet", "");
        EXPECT_EQ(reply.Error(), "");
        sd_bus_message* message = reply.Message();
        std::string text;
        // The "?" tells an unreadable reply from an object without relations, which gives an empty
        // text.
        if (sd_bus_message_enter_container(message, 'a', "(ua(so))") <= 0)
            return std::string("?");
        while (sd_bus_message_enter_container(message, 'r', "ua(so)") > 0) {
            std::uint32_t type = 0;
            sd_bus_message_read(message, "u", &type);
            text += std::to_string(type) + ":";
            sd_bus_message_enter_container(message, 'a', "(so)");
            const char* name = nullptr;
            const char* path = nullptr;
            // A member on another connection than the bridge's gets a "?" before its path, so the
            // comparison below covers the bus name too.
            while (sd_bus_message_read(message, "(so)", &name, &path) > 0)
                text += std::string(name == program ? "" : "?") + path + ",";
            // Leaves the member array and then the relation itself; without both steps the loop
            // couldn't enter the next relation.
            sd_bus_message_exit_container(message);
            sd_bus_message_exit_container(message);
            text += ";";
        }
        return text;
    };
    // The button that was asked is a member of its own group, and the order is that of the
    // children. Both buttons must therefore give the very same text.
    const std::string group = "5:" + PathOf(kRadio) + "," + PathOf(kSecondRadio) + ",;";
    EXPECT_EQ(relations(kRadio), group);
    EXPECT_EQ(relations(kSecondRadio), group);
    EXPECT_EQ(relations(kCheck), "");
    EXPECT_EQ(relations(kGroup), "");
}

TEST_F(BridgeTest, KeysGoToTheRegistryOnlyWhileSomebodyListensToThemAndATakenKeyIsNotTheProgramsAny)
{
    // Released is the first field and the key symbol the second. The last two are the text and
    // whether it is printable text.
    atspi::KeyStroke letter { false, 'a', 38, 0, 1000, "a", true };
    atspi::KeyStroke kpEnter { false, 0xff8d, 104, 0x10, 1001, "KP_Enter", false };
    desktop.TakenKeySym = kpEnter.KeySym;
    EXPECT_FALSE(FilterKey(kpEnter)); // nobody listens: the program has it
    EXPECT_TRUE(desktop.KeysShown.empty());

    desktop.ListenToKeys(true);
    // The news that somebody listens comes as a signal, so the bridge has to be given turns before
    // it wants keys.
    Pump([&] { return bridge->KeysWanted(); });
    EXPECT_TRUE(FilterKey(kpEnter));
    kpEnter.Released = true;
    EXPECT_TRUE(FilterKey(kpEnter));
    // Shown to the registry but not taken, so the program keeps it.
    EXPECT_FALSE(FilterKey(letter));
    // The texts are the fields in order without the time: 0xff8d is 65421, 0x10 is 16 and 'a' is
    // 97. The press and the release of the keypad key both went there.
    EXPECT_THAT(desktop.KeysShown,
        ::testing::ElementsAre("0 65421 104 16 KP_Enter 0", "1 65421 104 16 KP_Enter 0", "0 97 38 0 a 1"));

    desktop.ListenToKeys(false);
    Pump([&] { return !bridge->KeysWanted(); });
    EXPECT_FALSE(FilterKey(kpEnter));
    // Still the three from before: the last key was not shown to anybody.
    EXPECT_EQ(desktop.KeysShown.size(), 3u);
    // Calls that came while a key waited are answered.
    std::uint32_t role = 0;
    Call(PathOf(kRadio), kAccessible, "GetRole", "").Read("u", &role);
    EXPECT_EQ(role, 44u);
}

TEST(BridgeKeys, ARegistryThatCannotSayWhoListensToKeysIsShownThemAll)
{
    PrivateBus bus;
    // This desktop doesn't answer who listens to keys. It has to be so from the start, hence no
    // fixture.
    Desktop desktop(bus.Address(), Desktop::Keys::Unlisted);
    std::vector<NativeEvent> posted;
    auto bridge = Bridge::Connect({ BusChoice::Source::Environment, bus.Address() }, {},
        [&](const NativeEvent& event) { posted.push_back(event); });
    ASSERT_TRUE(bridge);
    PumpUntil(*bridge, { desktop.Bus() }, [&] { return !posted.empty(); });
    // Nobody registered for keys here. Without an answer the bridge assumes there may be a
    // listener, since one it missed would lose keys.
    EXPECT_TRUE(bridge->KeysWanted());
}

TEST(BridgeStatus, TheAccessibilityBusIsUsedOnlyWhileTheDesktopHasAccessibilityOn)
{
    PrivateBus bus; // the session bus, and the accessibility bus too
    Desktop desktop(bus.Address());
    AccessibilityStatus status(bus.Address(), bus.Address());
    std::vector<NativeEvent> posted;
    // Reduces the events to their kinds, so the order of starts and stops can be compared as a
    // list.
    const auto kinds = [&] {
        std::vector<NativeEvent::Kind> seen;
        for (const NativeEvent& event : posted)
            seen.push_back(event.Type);
        return seen;
    };
    using Kind = NativeEvent::Kind;
    // Start is given the session bus and asks there first, while Connect in the fixture goes
    // straight to the accessibility bus.
    auto bridge = Bridge::Start({ { BusChoice::Source::SessionBus, bus.Address() } }, {},
        [&](const NativeEvent& event) { posted.push_back(event); });
    ASSERT_TRUE(bridge);
    const std::vector<sd_bus*> buses { desktop.Bus(), status.Bus() };
    PumpUntil(*bridge, buses, [&] { return status.Asked > 0; });
    // Off: asked, and nothing more; a moment later still nothing.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    // That nothing happens can't be waited for, so both sides get a fixed 200 milliseconds in
    // which a wrong connection would show.
    PumpUntil(*bridge, buses, [&] { return std::chrono::steady_clock::now() > end; });
    EXPECT_FALSE(bridge->Connected());
    EXPECT_TRUE(desktop.Embedded.empty());

    // Either of the two properties is enough: the first start comes from this one, the second from
    // IsEnabled alone.
    status.Set("ScreenReaderEnabled", true);
    PumpUntil(*bridge, buses, [&] { return posted.size() == 1; });
    EXPECT_THAT(kinds(), ::testing::ElementsAre(Kind::AccessibilityStarted));
    EXPECT_EQ(desktop.Embedded.size(), 1u);

    status.Set("ScreenReaderEnabled", false);
    PumpUntil(*bridge, buses, [&] { return posted.size() == 2; });
    EXPECT_FALSE(bridge->Connected());

    status.Set("IsEnabled", true);
    PumpUntil(*bridge, buses, [&] { return posted.size() == 3; });
    EXPECT_THAT(kinds(),
        ::testing::ElementsAre(Kind::AccessibilityStarted, Kind::AccessibilityStopped, Kind::AccessibilityStarted));
    // The stop ended the old connection, so the second start registers anew with the same
    // registry.
    EXPECT_EQ(desktop.Embedded.size(), 2u);
}

// Anybody on the session bus can answer for the accessibility bus, and
// anybody can set the root window's property: an address from them that
// would run a program is never used.
TEST(BridgeStatus, AnAddressFromOutsideThatWouldRunAProgramIsNotUsed)
{
    // The address below would create this file if it were ever run, so its absence at the end is
    // the proof. The process id keeps the name apart from that of other test programs.
    const std::filesystem::path marker
        = std::filesystem::temp_directory_path() / ("nimbo-bridge-ran-" + std::to_string(getpid()));
    // A file left by an earlier run with the same process id would make the test fail for no
    // reason.
    std::filesystem::remove(marker);
    // In a D-Bus address %20 is a space, so the last argument would be a touch command with the
    // marker's path.
    const std::string hostile = "unixexec:path=/bin/sh,argv0=sh,argv1=-c,argv2=touch%20" + marker.string();
    PrivateBus bus;
    // The session bus itself is good. The unusable address is what it gives out as that of the
    // accessibility bus.
    AccessibilityStatus status(bus.Address(), hostile);
    std::vector<NativeEvent> posted;
    const auto post = [&](const NativeEvent& event) { posted.push_back(event); };
    auto bridge = Bridge::Start({ { BusChoice::Source::SessionBus, bus.Address() } }, {}, post);
    ASSERT_TRUE(bridge);
    status.Set("IsEnabled", true);
    // Waits until the address was really asked for, or the test would pass before the bridge had
    // anything to refuse.
    PumpUntil(*bridge, { status.Bus() }, [&] { return status.AddressAsked > 0; });
    // The answer is read at the bridge's next turns.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    PumpUntil(*bridge, { status.Bus() }, [&] { return std::chrono::steady_clock::now() > end; });
    EXPECT_FALSE(bridge->Connected());

    // The root window's property, with no session bus to ask.
    EXPECT_EQ(Bridge::Start({ { BusChoice::Source::RootWindow, hostile } }, {}, post), nullptr);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(posted.empty());
    std::filesystem::remove(marker);
}

// A flood of calls is served a batch at a time: between two batches the
// event loop looks at the window's events.
TEST_F(BridgeTest, AFloodOfCallsIsServedABatchAtATime)
{
    constexpr std::size_t kCalls = 1000;
    const std::string radio = PathOf(kRadio);
    // Sent without a callback, as the answers don't matter: each GrabFocus that is served posts
    // one event, so the size of posted counts the calls served.
    for (std::size_t i = 0; i < kCalls; ++i)
        sd_bus_call_method_async(
            desktop.Bus(), nullptr, program.c_str(), radio.c_str(), kComponent, "GrabFocus", nullptr, nullptr, "");
    // Pushes out all that is queued, so the bridge finds many calls waiting at its first turn.
    sd_bus_flush(desktop.Bus());
    pollfd fd { bridge->Descriptor(), bridge->Events(), 0 };
    ASSERT_EQ(poll(&fd, 1, 5000), 1);
    // A single turn, made by hand. Pump would run many and hide where one batch ends.
    bridge->Process();
    EXPECT_GT(posted.size(), 0u);
    EXPECT_LE(posted.size(), std::size_t(Bridge::kMostMessagesAtOnce));
    // Messages sd-bus has already read don't make the descriptor readable again. The zero timeout
    // is what brings the event loop back without sleeping on them.
    EXPECT_EQ(bridge->Timeout(), Milliseconds(0)) << "the rest must be served at once";
    Pump([&] { return posted.size() == kCalls; });
}

TEST_F(BridgeTest, MessagesThatCannotBeAnsweredGetErrors)
{
    struct Case {
        const char* Name;
        std::string Path;
        const char* Interface;
        const char* Member;
        // Gets the case itself, so one way of sending serves many paths and members. Those that
        // need arguments are made by the functions below.
        std::function<Reply&(const Case&)> Send;
        const char* Error;
    };
    const auto noArguments = [&](const Case& c) -> Reply& { return Call(c.Path, c.Interface, c.Member, ""); };
    // The index is captured by value because the inner function is called long after this one has
    // returned; the rest by reference, to reach the fixture's Call.
    const auto index = [&](int i) {
        return [&, i](const Case& c) -> Reply& { return Call(c.Path, c.Interface, c.Member, "i", i); };
    };
    const auto coordinates = [&](unsigned type) {
        return [&, type](const Case& c) -> Reply& { return Call(c.Path, c.Interface, c.Member, "u", type); };
    };
    const auto text = [&](const Case& c) -> Reply& { return Call(c.Path, c.Interface, c.Member, "s", "0"); };
    const auto point = [&](int x, int y, unsigned type) {
        return
            [&, x, y, type](const Case& c) -> Reply& { return Call(c.Path, c.Interface, c.Member, "iiu", x, y, type); };
    };
    // Going over to screen coordinates adds the corner of the frame or the parent. With the frame
    // at x 100, the largest int plus 100 doesn't fit, so the bridge has to refuse the point and
    // not compute it.
    constexpr int kMost = std::numeric_limits<int>::max();
    const std::string radio = PathOf(kRadio);
    // An interface the object lacks gives UnknownMethod, while a bad index on one it has gives
    // InvalidArgs. So the panel, with no action, and the radio button, asked for a second one,
    // answer differently. The path ending in 021 names the number 0x21 but is refused, so each
    // object has one path only.
    const Case cases[] = {
        { "unknown object", PathOf(0xabc), kAccessible, "GetRole", noArguments, kUnknownObject },
        { "an object's path spelt with a leading zero", "/org/a11y/atspi/accessible/021", kAccessible, "GetRole",
            noArguments, kUnknownObject },
        { "not a number", "/org/a11y/atspi/accessible/radio", kAccessible, "GetRole", noArguments, kUnknownObject },
        { "the prefix itself", "/org/a11y/atspi/accessible", kAccessible, "GetRole", noArguments, kUnknownObject },
        { "the application has no extents", kRoot, kComponent, "GetExtents", coordinates(0), kUnknownMethod },
        { "a panel has no action", PathOf(kGroup), kAction, "DoAction", index(0), kUnknownMethod },
        { "unknown method", radio, kAccessible, "GetEverything", noArguments, kUnknownMethod },
        { "wrong signature", radio, kComponent, "GetExtents", text, kInvalidArgs },
        { "missing argument", radio, kComponent, "GetExtents", noArguments, kInvalidArgs },
        { "unknown coordinate type", radio, kComponent, "GetExtents", coordinates(7), kInvalidArgs },
        { "a point beyond every screen, in window coordinates", PathOf(kGroup), kComponent, "GetAccessibleAtPoint",
            point(kMost, 5, 1), kInvalidArgs },
        { "a point beyond every screen, in parent coordinates", radio, kComponent, "Contains", point(5, kMost, 2),
            kInvalidArgs },
        { "child index too large", PathOf(kGroup), kAccessible, "GetChildAtIndex", index(1), kInvalidArgs },
        { "negative child index", PathOf(kGroup), kAccessible, "GetChildAtIndex", index(-1), kInvalidArgs },
        { "second action", radio, kAction, "DoAction", index(1), kInvalidArgs },
        { "name of a second action", radio, kAction, "GetName", index(1), kInvalidArgs },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Send(c).Error(), c.Error);
    }
    // Takes the general property interface, where the variant is given as its type and then its
    // value.
    Reply& readOnly = Call(radio, "org.freedesktop.DBus.Properties", "Set", "ssv", kAccessible, "Name", "s", "x");
    EXPECT_EQ(readOnly.Error(), "org.freedesktop.DBus.Error.PropertyReadOnly");
    EXPECT_TRUE(posted.empty());
    // The bridge goes on answering.
    std::uint32_t role = 0;
    Call(radio, kAccessible, "GetRole", "").Read("u", &role);
    EXPECT_EQ(role, 44u);
}

TEST_F(BridgeTest, AGoneObjectRefusesEveryCall)
{
    const std::string radio = PathOf(kRadio);
    bridge->Remove(kRadio);
    EXPECT_EQ(Call(radio, kAccessible, "GetRole", "").Error(), kUnknownObject);
    EXPECT_EQ(Call(radio, kAction, "DoAction", "i", 0).Error(), kUnknownObject);
    EXPECT_EQ(Call(radio, kComponent, "GrabFocus", "").Error(), kUnknownObject);
    EXPECT_EQ(Property(radio, kAccessible, "Name").Error(), kUnknownObject);
    EXPECT_TRUE(posted.empty());
    // Starts at a value no count can have, so a reply that couldn't be read is not taken for 0.
    int count = -1;
    Property(PathOf(kGroup), kAccessible, "ChildCount").Read("v", "i", &count);
    EXPECT_EQ(count, 0);
}

TEST_F(BridgeTest, OnlyEventsSomebodyListensToAreSent)
{
    // A copy to change and send again, since each Update describes the whole object.
    AccessibleNode radio = *bridge->Tree().Find(kRadio);
    // Gives both sides 100 milliseconds after the update, not a condition to wait for, because
    // some steps expect that no signal comes.
    const auto change = [&](std::uint32_t states) {
        radio.States = states;
        bridge->Update(radio);
        Settle(std::chrono::milliseconds(100));
    };
    change(kUsable); // unchecked: nobody listens
    EXPECT_THAT(TakeSignals(), ::testing::IsEmpty());

    // Listeners may register in this older spelling with capitals; the bridge treats it as
    // "object:state-changed:checked".
    desktop.Register("Object:StateChanged:Checked");
    Pump([&] { return bridge->Wanted("object:state-changed:checked"); });
    // Two states change at once, but just "checked" is sent: nobody has asked for the focus yet.
    change(kUsable | state::Checked | state::Focused);
    EXPECT_THAT(TakeSignals(), ::testing::ElementsAre("StateChanged " + PathOf(kRadio) + " checked 1"));

    desktop.Register("focus:");
    desktop.Register("object:children-changed");
    // A registration covers the longer names below it, so "object:children-changed" also stands
    // for its ":add" and ":remove".
    Pump([&] { return bridge->Wanted("focus:") && bridge->Wanted("object:children-changed:add"); });
    // Unchecks the button and takes its focus away. The first is reported; losing the focus sends
    // no Focus signal, so the one in the list comes from the next step.
    change(kUsable);
    change(kUsable | state::Focused);
    bridge->Remove(kRadio);
    Settle(std::chrono::milliseconds(100));
    EXPECT_THAT(TakeSignals(),
        ::testing::ElementsAre("StateChanged " + PathOf(kRadio) + " checked 0", "Focus " + PathOf(kRadio) + "  0",
            "ChildrenChanged " + PathOf(kGroup) + " remove 0"));

    desktop.Deregister("Object:StateChanged:Checked");
    Pump([&] { return !bridge->Wanted("object:state-changed:checked"); });
    // Ending one registration leaves the others alone.
    EXPECT_TRUE(bridge->Wanted("focus:"));
}

// Anybody on the bus can send signals that look like the registry's, and as
// many as it likes.
TEST_F(BridgeTest, OnlyTheRegistrysOwnSignalsCountAndEachListenerOnce)
{
    sd_bus* stranger = nullptr;
    ASSERT_GE(sd_bus_new(&stranger), 0);
    ASSERT_GE(sd_bus_set_address(stranger, bus.Address().c_str()), 0);
    // Makes the connection greet the daemon and get a unique name of its own, without which it
    // couldn't send signals to others.
    ASSERT_GE(sd_bus_set_bus_client(stranger, 1), 0);
    ASSERT_GE(sd_bus_start(stranger), 0);
    // Path, interface and members are those of the registry's signals. The sender is all that
    // differs, so that is what the bridge must go by.
    const auto fake = [&](const char* member, const char* event) {
        sd_bus_emit_signal(
            stranger, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", member, "ss", ":1.99", event);
        sd_bus_flush(stranger);
    };
    // The registry says something after each step: once the bridge has
    // heard that, it has heard everything sent before it.
    int step = 0;
    // Uses a new name each time; with an old one the condition would hold at once and prove
    // nothing.
    const auto roundTrip = [&] {
        const std::string marker = "object:marker" + std::to_string(++step);
        desktop.Register(marker.c_str());
        Pump([&] { return bridge->Wanted(marker); });
    };

    desktop.Register("focus:");
    fake("EventListenerDeregistered", "focus:");
    fake("EventListenerRegistered", "window:activate");
    roundTrip();
    EXPECT_TRUE(bridge->Wanted("focus:")) << "a stranger took a reader's listener away";
    EXPECT_FALSE(bridge->Wanted("window:activate")) << "a stranger added a listener";

    // Registered many times, a listener is one: one deregistration ends it.
    for (int i = 0; i < 1000; ++i)
        desktop.Register("object:state-changed:checked");
    // One against a thousand: the bridge keeps a set and not a count, so repeated registrations
    // can neither pile up nor need as many endings.
    desktop.Deregister("object:state-changed:checked");
    roundTrip();
    EXPECT_FALSE(bridge->Wanted("object:state-changed:checked"));

    // Past the most listeners the bridge keeps, everything counts as listened to.
    EXPECT_FALSE(bridge->Wanted("window:deactivate"));
    // Runs up to and including kMost, so one more name is registered than the set holds.
    for (std::size_t i = 0; i <= atspi::ListenerSet::kMost; ++i)
        desktop.Register(("object:many" + std::to_string(i)).c_str());
    // Nobody registered for this name, and it wasn't wanted just above. It becomes wanted because
    // the bridge no longer knows every listener and would rather send too much than leave one out.
    Pump([&] { return bridge->Wanted("window:deactivate"); });
    sd_bus_flush_close_unref(stranger);
}

TEST_F(BridgeTest, FramesSayWhenTheyAreActivatedAndObjectsWhenTheyAreRenamed)
{
    desktop.Register("window:");
    desktop.Register("Object:PropertyChange:AccessibleName");
    Pump([&] {
        // Both are needed: the first shows that "window:" covers the names below it, the second
        // that the spelling with capitals was understood.
        return bridge->Wanted("window:deactivate") && bridge->Wanted("object:property-change:accessible-name");
    });
    AccessibleNode frame = *bridge->Tree().Find(kFrame);
    frame.States &= ~state::Active;
    bridge->Update(frame);
    // Two changes in one update, to show the order: the new name is announced before the
    // activation.
    frame.States |= state::Active;
    frame.Name = "Renamed";
    bridge->Update(frame);
    Settle(std::chrono::milliseconds(100));
    EXPECT_THAT(TakeSignals(),
        ::testing::ElementsAre("Deactivate " + PathOf(kFrame) + "  0",
            "PropertyChange " + PathOf(kFrame) + " accessible-name 0", "Activate " + PathOf(kFrame) + "  0"));
    const char* name = nullptr;
    Property(PathOf(kFrame), kAccessible, "Name").Read("v", "s", &name);
    EXPECT_STREQ(name, "Renamed");
}

TEST(BridgeListeners, ThoseTheRegistryKnewAtTheStartCount)
{
    PrivateBus bus;
    Desktop desktop(bus.Address());
    // In place before the bridge exists, so it can't be learnt from a signal but just by asking
    // the registry at the start.
    desktop.Listeners = { { ":1.50", "Object:PropertyChange:AccessibleName" } };
    std::vector<NativeEvent> posted;
    auto bridge = Bridge::Connect({ BusChoice::Source::Environment, bus.Address() }, {},
        [&](const NativeEvent& event) { posted.push_back(event); });
    ASSERT_TRUE(bridge);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // A loop of its own without the fixture's Pump. A timeout simply ends it, and the check that
    // follows reports it.
    while (!bridge->Wanted("object:property-change:accessible-name") && std::chrono::steady_clock::now() < end) {
        pollfd fds[2] = { { bridge->Descriptor(), bridge->Events(), 0 },
            { sd_bus_get_fd(desktop.Bus()), short(sd_bus_get_events(desktop.Bus())), 0 } };
        poll(fds, 2, 10);
        bridge->Process();
        while (sd_bus_process(desktop.Bus(), nullptr) > 0) { }
    }
    EXPECT_TRUE(bridge->Wanted("object:property-change:accessible-name"));
    // Coverage goes downwards only: neither a sibling of the registered name nor the shorter
    // "object" above it counts as listened to.
    EXPECT_FALSE(bridge->Wanted("object:property-change:accessible-role"));
    EXPECT_FALSE(bridge->Wanted("object"));
}

// What the program says as soon as it is described (its active window, its
// focus) reaches those who listened before it came.
TEST(BridgeListeners, AccessibilityStartsOnceItIsKnownWhoListens)
{
    PrivateBus bus;
    Desktop desktop(bus.Address());
    desktop.Listeners = { { ":1.50", "focus:" }, { ":1.50", "window:activate" } };
    bool wantedAtStart = false;
    // Declared on its own before connecting because the callback reads it. It has a value by the
    // time the start event comes, as that is posted during the pumping below and not inside
    // Connect.
    std::unique_ptr<Bridge> bridge;
    bridge = Bridge::Connect({ BusChoice::Source::Environment, bus.Address() }, {}, [&](const NativeEvent& event) {
        if (event.Type == NativeEvent::Kind::AccessibilityStarted)
            wantedAtStart = bridge->Wanted("focus:") && bridge->Wanted("window:activate");
    });
    ASSERT_TRUE(bridge);
    // Also stops once the listeners are known without the event having seen them, so a start that
    // came too early fails at the check and not by running out of time.
    PumpUntil(*bridge, { desktop.Bus() }, [&] { return wantedAtStart || bridge->Wanted("focus:"); });
    EXPECT_TRUE(wantedAtStart);
    EXPECT_FALSE(bridge->Wanted("object"));
}

TEST(BridgeLoss, ABusThatGoesAwayStopsAccessibilityAndNothingIsWatchedAnyMore)
{
    PrivateBus bus;
    Desktop desktop(bus.Address());
    std::vector<NativeEvent> posted;
    auto bridge = Bridge::Connect({ BusChoice::Source::Environment, bus.Address() }, {},
        [&](const NativeEvent& event) { posted.push_back(event); });
    ASSERT_TRUE(bridge);
    // Keeps going when a connection fails, since the daemon is stopped halfway through the test.
    // Results of sd_bus_process are ignored for that reason, and with a descriptor of -1 poll just
    // sleeps its 10 milliseconds.
    const auto wait = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < end) {
            pollfd fd { bridge->Descriptor(), bridge->Events(), 0 };
            poll(&fd, 1, 10);
            bridge->Process();
            sd_bus_process(desktop.Bus(), nullptr);
        }
    };
    wait([&] { return !posted.empty(); });
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].Type, NativeEvent::Kind::AccessibilityStarted);
    bus.Stop();
    wait([&] { return posted.size() == 2; });
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].Type, NativeEvent::Kind::AccessibilityStopped);
    // An event loop that polls this value passes over it, so a dead connection can't keep waking
    // the program.
    EXPECT_EQ(bridge->Descriptor(), -1);
    // The objects are dropped with the bus, so after a new start the program has to describe them
    // again.
    EXPECT_EQ(bridge->Tree().Size(), 0u);
    bridge->Update(Node(kFrame, kApplication, AccessibleRole::Frame, "Frame", {}, 0)); // nobody to tell; no harm
}

TEST(BridgeStart, TheModuleIsLoadedAndAStaleAddressIsPassedOverForTheNextWay)
{
    PrivateBus bus;
    Desktop desktop(bus.Address());
    // The root window's property names the working bus here, and there is
    // no session bus to ask whether to use it.
    std::vector<NativeEvent> posted;
    // Called on the spot: the changed variables are needed only while the service starts and get
    // their old values back when this block returns, before the test goes on.
    auto service = [&] {
        // Well-formed, so it isn't turned down by its form. Connecting to it fails, and that must
        // lead on to the next candidate.
        const test_support::ScopedEnvironment stale("AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/nimbo-test-bus");
        const test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", nullptr);
        const test_support::ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
        return atspi::StartService(
            { "test", bus.Address() }, [&](const NativeEvent& event) { posted.push_back(event); });
    }();
    ASSERT_TRUE(service) << "the module " << atspi::kModuleFile << " was not found beside the test or in ../lib";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((desktop.Embedded.empty() || posted.empty()) && std::chrono::steady_clock::now() < end) {
        pollfd fds[2] = { { service->Descriptor(), service->Events(), 0 },
            { sd_bus_get_fd(desktop.Bus()), short(sd_bus_get_events(desktop.Bus())), 0 } };
        poll(fds, 2, 10);
        service->Process();
        while (sd_bus_process(desktop.Bus(), nullptr) > 0) { }
    }
    // Registered and started once each, although two addresses were tried.
    ASSERT_EQ(desktop.Embedded.size(), 1u);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].Type, NativeEvent::Kind::AccessibilityStarted);
}

TEST(BridgeStart, AModuleOfAnotherVersionIsRefusedWithOneMessage)
{
    struct Case {
        const char* Name;
        std::string File;
        const char* Said;
    };
    // Three ways to fail: a module that loads but states an unsuitable interface version, a
    // library that loads and states none, and a file that can't be loaded, where the message names
    // the file.
    const Case cases[] = {
        { "an older module", NIMBO_STALE_MODULE,
            "accessibility module of interface version 1, this program needs version" },
        { "a library that is no module", "libm.so.6", "no accessibility module of a known interface version" },
        { "no file at all", "/nonexistent/nimbo-atspi.so", "/nonexistent/nimbo-atspi.so" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string error;
        // The bus address leads nowhere on purpose; the texts expected below are about the module
        // and not about a connection.
        const auto service = atspi::StartModule(
            c.File, { "test", "" }, { { BusChoice::Source::Environment, "unix:path=/nonexistent/bus" } },
            [](const NativeEvent&) {}, error);
        EXPECT_EQ(service, nullptr);
        EXPECT_THAT(error, ::testing::HasSubstr(c.Said));
        // Each message names the cause and also says that the program goes on.
        EXPECT_THAT(error, ::testing::HasSubstr("going on without accessibility"));
    }
}

TEST(BridgeStart, NoBusAnywhereMeansNoBridge)
{
    // The variables the bridge reads, cleared for this test only.
    const test_support::ScopedEnvironment address("AT_SPI_BUS_ADDRESS", nullptr);
    const test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", nullptr);
    const test_support::ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
    // The empty text is the root window's address, so with the three variables cleared no
    // candidate remains. The result is a null pointer and no exception, which callers have to
    // allow for.
    EXPECT_EQ(atspi::StartService({ "test", "" }, [](const NativeEvent&) {}), nullptr);
}

} // namespace
