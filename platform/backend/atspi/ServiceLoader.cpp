// SPDX-License-Identifier: MIT

#include "platform/backend/atspi/ModuleInterface.h"
#include "platform/backend/atspi/Service.h"

#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace backend::atspi {

namespace {

// Reads the link to the running executable, so the result does not depend on the working directory
// or on how the program was called. Empty when the link cannot be read.
std::string ProgramFolder()
{
    char path[PATH_MAX] = {};
    // readlink adds no terminator; the returned length alone marks the end of the path.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string full(path, std::size_t(length));
    // Drops the file name and the slash before it: "/opt/app/bin/tool" gives "/opt/app/bin".
    // StartService relies on the missing slash when it appends its places.
    return full.substr(0, full.find_last_of('/'));
}

// The module's bridge behind the program's interface: every call crosses
// the module's plain C table.
class ModuleService final : public Service {
public:
    ModuleService(const NimboAtspiInterface& functions, Post post)
        : FFunctions(functions)
        , FPost(std::move(post))
    {
    }
    ~ModuleService() override
    {
        // FBridge is null when Start was never called or failed, and then there is nothing to
        // stop.
        if (FBridge)
            FFunctions.stop(FBridge);
    }
    // Start gives the module this object's address as the callback context, and the destructor
    // stops the bridge. A copy would stop the same bridge a second time.
    ModuleService(const ModuleService&) = delete;
    ModuleService& operator=(const ModuleService&) = delete;

    // Must succeed before any method below is called, since they hand FBridge to the module
    // without checking it. StartModule keeps that rule by dropping the object when this returns
    // false.
    bool Start(const ServiceOptions& options, const std::vector<BusChoice>& choices)
    {
        // Two parallel arrays: entry i of both describes choice i, in the order given. The strings
        // still belong to the choices, and the arrays end with this function.
        std::vector<std::uint32_t> sources;
        std::vector<const char*> addresses;
        for (const BusChoice& choice : choices) {
            sources.push_back(std::uint32_t(choice.From));
            addresses.push_back(choice.Address.c_str());
        }
        NimboAtspiHost host {};
        host.context = this;
        host.post = &ModuleService::Notice;
        host.application_name = options.ApplicationName.c_str();
        host.choice_count = choices.size();
        host.sources = sources.data();
        host.addresses = addresses.data();
        // A notice that arrives while start is still running finds FBridge null, as it is assigned
        // only on return.
        FBridge = FFunctions.start(&host);
        return FBridge != nullptr;
    }

    int Descriptor() const override { return FFunctions.descriptor(FBridge); }
    short Events() const override { return FFunctions.events(FBridge); }
    std::optional<Milliseconds> Timeout() const override
    {
        // A negative number from the module means no deadline; zero is a real timeout and is
        // passed on as such.
        const std::int64_t timeout = FFunctions.timeout(FBridge);
        if (timeout < 0)
            return std::nullopt;
        return Milliseconds(timeout);
    }
    void Process() override { FFunctions.process(FBridge); }
    void Update(const AccessibleNode& node) override
    {
        // A flat view of the node for the C table: the text pointers borrow the node's strings, so
        // the node has to outlive the update call.
        NimboAtspiNode plain {};
        plain.id = node.Id;
        plain.parent = node.Parent;
        plain.role = std::uint32_t(node.Role);
        plain.states = node.States;
        plain.name = node.Name.c_str();
        plain.object_name = node.ObjectName.c_str();
        plain.action = node.Action.c_str();
        plain.x = node.Screen.X;
        plain.y = node.Screen.Y;
        plain.width = node.Screen.Width;
        plain.height = node.Screen.Height;
        plain.order = node.Order;
        FFunctions.update(FBridge, &plain);
    }
    void Remove(AccessibleId id) override { FFunctions.remove(FBridge, id); }
    bool FilterKey(const KeyStroke& key) override
    {
        NimboAtspiKey plain {};
        plain.released = key.Released ? 1 : 0;
        plain.keysym = key.KeySym;
        plain.keycode = key.KeyCode;
        plain.modifiers = key.Modifiers;
        plain.time = key.Time;
        plain.text = key.Text.c_str();
        plain.is_text = key.IsText ? 1 : 0;
        return FFunctions.filter_key(FBridge, &plain) != 0;
    }

private:
    // Called from inside the module's calls; nothing may leave it by
    // exception, since the module's C frames lie between.
    static void Notice(void* context, std::uint32_t notice, std::uint64_t object) noexcept
    {
        // The context is the ModuleService that Start registered. The object id is copied for
        // every kind of notice, and a notice of an unknown number is dropped before it reaches
        // FPost.
        NativeEvent event;
        event.Object = object;
        switch (notice) {
        case NIMBO_ATSPI_STARTED:
            event.Type = NativeEvent::Kind::AccessibilityStarted;
            break;
        case NIMBO_ATSPI_STOPPED:
            event.Type = NativeEvent::Kind::AccessibilityStopped;
            break;
        case NIMBO_ATSPI_ACTION:
            event.Type = NativeEvent::Kind::AccessibleAction;
            break;
        case NIMBO_ATSPI_FOCUS:
            event.Type = NativeEvent::Kind::AccessibleFocus;
            break;
        default:
            return;
        }
        try {
            static_cast<ModuleService*>(context)->FPost(event);
        } catch (...) {
            // The event is lost; the program goes on, as it would had the
            // screen reader never asked.
        }
    }

    // Held by value, copied from the table that the module's entry function returned.
    NimboAtspiInterface FFunctions;
    Post FPost;
    NimboAtspiBridge* FBridge = nullptr;
};

} // namespace

// Loads the file, checks its interface version, and only then builds and starts a ModuleService on
// it.
std::unique_ptr<Service> StartModule(const std::string& file, const ServiceOptions& options,
    const std::vector<BusChoice>& choices, Service::Post post, std::string& error)
{
    // Cleared first, so that text in it afterwards means this call failed on the module itself.
    error.clear();
    // The module stays loaded for the rest of the process: its bridge may
    // be closed as late as the end.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // dlerror may return null, and a std::string must not be built from null; the file name
        // stands in then.
        const char* reason = dlerror();
        error = std::string(reason ? reason : file.c_str()) + "; going on without accessibility";
        return nullptr;
    }
    const auto entry = reinterpret_cast<NimboAtspiInterfaceFunction>(dlsym(module, NIMBO_ATSPI_INTERFACE_SYMBOL));
    const NimboAtspiInterface* functions = entry ? entry() : nullptr;
    // The version is compared before any function of the table is used, because a table of another
    // version may be laid out differently.
    if (!functions || functions->version != NIMBO_ATSPI_INTERFACE_VERSION) {
        // The text is put together before dlclose, since functions points to memory that the
        // module provides.
        error = file + ": "
            + (functions ? "accessibility module of interface version " + std::to_string(functions->version)
                         : std::string("no accessibility module of a known interface version"))
            + ", this program needs version " + std::to_string(NIMBO_ATSPI_INTERFACE_VERSION)
            + "; going on without accessibility";
        dlclose(module);
        return nullptr;
    }
    auto service = std::make_unique<ModuleService>(*functions, std::move(post));
    // No connection could be begun: error stays empty, which keeps StartService quiet, and the
    // service is destroyed without a call to stop.
    if (!service->Start(options, choices))
        return nullptr;
    return service;
}

std::unique_ptr<Service> StartService(const ServiceOptions& options, Service::Post post)
{
    // This only tells the user; ChooseBus does the leaving out. A window without the property
    // gives an empty address and no message.
    if (!options.RootWindowAddress.empty() && !IsPlainUnixAddress(options.RootWindowAddress))
        std::fprintf(stderr, "%s: the root window's AT_SPI_BUS is no plain unix socket address and is not used\n",
            program_invocation_short_name);
    const std::vector<BusChoice> choices = ChooseBus(std::getenv("AT_SPI_BUS_ADDRESS"), options.RootWindowAddress,
        std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));
    if (choices.empty())
        return nullptr;
    const std::string folder = ProgramFolder();
    if (folder.empty())
        return nullptr;
    // Each place starts with the slash that ProgramFolder leaves off: from "/opt/app/bin" the
    // second try is "/opt/app/bin/../lib/nimbocheck/" plus the module's file name.
    for (const char* place : { "/", "/../lib/nimbocheck/", "/../lib/" }) {
        const std::string file = folder + place + kModuleFile;
        // Tests only that the file exists. A missing one is passed over silently, while one that
        // exists but cannot be loaded goes on to StartModule and gets its message printed.
        if (access(file.c_str(), F_OK) != 0)
            continue;
        // The first module found is the program's: one of another version
        // is refused, said once, and nothing else is tried in its place.
        std::string error;
        std::unique_ptr<Service> service = StartModule(file, options, choices, post, error);
        if (!error.empty())
            std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
        return service;
    }
    // No place holds the module, so the program runs without the bridge and prints nothing about
    // it.
    return nullptr;
}

} // namespace backend::atspi
