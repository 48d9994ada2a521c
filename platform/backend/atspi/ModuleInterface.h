// SPDX-License-Identifier: MIT

#pragma once

// The one door between a program and the accessibility module it loads at
// run time. The two are separate binaries that may each carry their own C++
// library, and a module left beside an older or newer program must be told
// apart before anything is called: so only C types cross, and the module's
// one exported symbol gives a table whose first field is the version of
// everything else in it. A program uses the table only when that version is
// its own.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Raised whenever anything below changes shape or meaning.
#define NIMBO_ATSPI_INTERFACE_VERSION 2u
// The module's one exported symbol, of type NimboAtspiInterfaceFunction.
#define NIMBO_ATSPI_INTERFACE_SYMBOL "nimbo_atspi_interface"

// What the module tells the program (NimboAtspiHost.post's kind).
enum NimboAtspiNotice {
    NIMBO_ATSPI_STARTED = 1, // assistive technology listens: describe every object
    NIMBO_ATSPI_STOPPED = 2, // nobody listens any more
    NIMBO_ATSPI_ACTION = 3, // carry out the action of the object
    NIMBO_ATSPI_FOCUS = 4, // give the object the keyboard focus
};

// Where a way to the accessibility bus came from (NimboAtspiHost.sources).
enum NimboAtspiSource {
    NIMBO_ATSPI_FROM_ENVIRONMENT = 0,
    NIMBO_ATSPI_FROM_ROOT_WINDOW = 1,
    NIMBO_ATSPI_FROM_SESSION_BUS = 2,
};

// One accessible object; the strings are UTF-8 and live for the call only.
typedef struct NimboAtspiNode {
    uint64_t id;
    uint64_t parent;
    uint32_t role; // backend::AccessibleRole's value
    uint32_t states; // backend::accessible_state bits
    const char* name;
    const char* object_name;
    const char* action;
    int32_t x, y, width, height; // on the screen
    int32_t order;
} NimboAtspiNode;

// One key press or release as the X server gave it.
typedef struct NimboAtspiKey {
    uint32_t released; // 0 for a press
    uint32_t keysym; // with the modifiers applied
    uint32_t keycode; // the hardware code
    uint32_t modifiers; // the X modifier state
    uint32_t time; // the server's milliseconds
    const char* text; // UTF-8: what the key types, or its name when it types nothing
    uint32_t is_text;
} NimboAtspiKey;

// What the program gives the module when it starts it.
typedef struct NimboAtspiHost {
    void* context;
    void (*post)(void* context, uint32_t notice, uint64_t object);
    const char* application_name;
    size_t choice_count;
    const uint32_t* sources; // NimboAtspiSource, best first
    const char* const* addresses;
} NimboAtspiHost;

typedef struct NimboAtspiBridge NimboAtspiBridge;

// The module's functions. None of them throws or keeps a pointer it was given.
typedef struct NimboAtspiInterface {
    uint32_t version; // NIMBO_ATSPI_INTERFACE_VERSION of the module
    // Null when no way to the bus can even be begun.
    NimboAtspiBridge* (*start)(const NimboAtspiHost* host);
    void (*stop)(NimboAtspiBridge* bridge);
    int (*descriptor)(const NimboAtspiBridge* bridge); // -1: nothing to watch
    short (*events)(const NimboAtspiBridge* bridge); // poll() events
    int64_t (*timeout)(const NimboAtspiBridge* bridge); // milliseconds until process must run; -1: none
    void (*process)(NimboAtspiBridge* bridge);
    void (*update)(NimboAtspiBridge* bridge, const NimboAtspiNode* node);
    void (*remove)(NimboAtspiBridge* bridge, uint64_t id);
    // Non-zero when assistive technology took the key for itself.
    int (*filter_key)(NimboAtspiBridge* bridge, const NimboAtspiKey* key);
} NimboAtspiInterface;

typedef const NimboAtspiInterface* (*NimboAtspiInterfaceFunction)(void);

#ifdef __cplusplus
}
#endif
