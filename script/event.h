// Events and Script resources: the event labels with their bits, the delivery
// of an event to a resource (ResParseEvent), the Script resource type with its
// file reader and writer, and the boot of autoexec.qz.
#pragma once
#include <cstdint>

#include "res/res.h"

struct PROPERTY;
struct XFile;

enum : uint32_t {
    EVENT_BIT_SNOOP = 0x00000001,
    EVENT_BIT_BOOT = 0x00000002,
    EVENT_BIT_LOADED = 0x00000004,
    EVENT_BIT_SETUP = 0x00000008,
    EVENT_BIT_COLLISION = 0x00000040,
    EVENT_BIT_NOCOLLISION = 0x00000080,
    EVENT_BIT_ACTIVATE = 0x00000100,
    EVENT_BIT_ANIMATEEND = 0x00000200,
    EVENT_BIT_CREATE = 0x00000400,
    EVENT_BIT_FREE = 0x00000800,
    EVENT_BIT_HIDE = 0x00001000,
    EVENT_BIT_INPUT = 0x00002000,
    EVENT_BIT_MOUSEDOWN = 0x00004000,
    EVENT_BIT_MOUSEENTER = 0x00008000,
    EVENT_BIT_MOUSELEAVE = 0x00010000,
    EVENT_BIT_MOUSEMOVE = 0x00020000,
    EVENT_BIT_MOUSEUP = 0x00040000,
    EVENT_BIT_SCROLL = 0x00080000,
    EVENT_BIT_SELECT = 0x00100000,
    EVENT_BIT_SHOW = 0x00200000,
    EVENT_BIT_PREANIMATE = 0x00400000,
    EVENT_BIT_ANIMATE = 0x00800000,
    EVENT_BIT_PREDRAW = 0x01000000,
    EVENT_BIT_DRAW = 0x02000000,
    EVENT_BIT_PREGAINFOCUS = 0x04000000,
    EVENT_BIT_GAINFOCUS = 0x08000000,
    EVENT_BIT_PRELOSEFOCUS = 0x10000000,
    EVENT_BIT_LOSEFOCUS = 0x20000000
};

enum {
    SCRIPT_BLOCK_MAX = 131072,   // buffer of one block: at most 131071 bytes with its braces
    SCRIPT_LABEL_MAX = 1023
};

// A Script resource: its labels (sorted by name ignoring case), the bits of
// the labels that are compiled and active, and the resource it was read for.
struct Script {
    Res sRes;
    PROPERTY *pList;
    uint32_t sEventFlags;
    ResID sCodeHolderID;
};

// The Script type (extension "qz"), created on first use; part of the
// registration before start-up.
int ScriptType();

// Starts and stops event delivery for the resource manager.
void EventInit();
void EventUnInit();
// Switches delivery off (0) and on again; while off every event does
// nothing and returns 0, so content can be read without running any code.
void EventDeliveryEnable(int enabled);
// Called after a label failed to compile (its summary line logged) with the
// line of the error in the script file (0 when the script was not read from
// a file) and the compiler's result. Null: nothing is called.
extern void (*scriptCompileErrorProc)(const char *scriptName, const char *label, int line, int rc);

// The event table in bit order, for listings: the label at an index with its
// bit, or null outside the table.
int EventLabelCount();
const char *EventLabelGet(int index, uint32_t *bit);
// The bit of a label ignoring case, 0 for labels outside the table.
uint32_t EventLabelBit(const char *label);
// The code owner's event flags of a resource, 0 when it has none.
uint32_t EventOwnerFlags(Res *r);
// The Script resource serving a resource's events, or null.
Script *EventCodeOwner(Res *r);
// The label's property among the owner's, ignoring case, or null.
PROPERTY *EventFindLabel(Script *owner, const char *label);

// Delivers an event: runs the label of the resource's code owner with SELF set
// to the resource. types holds one letter per further value: 'd' int, 'r'
// resid, 's' text. A nonzero bit must be set in the owner's flags. Returns the
// run's BLOCK_CMD, 0 when nothing ran.
int ResParseEvent(Res *r, const char *label, uint32_t bit, const char *types, ...);

// Compiles (decompiles) every '@' label of the resource's code owner and sets
// (clears) their bits.
void CodeCompileRes(Res *r);
void CodeDecompileRes(Res *r);

// Frees one entry of a list; an entry not in the list is reported and left.
void PropertyFree(PROPERTY **list, PROPERTY *entry);

// Loads autoexec.qz and sends it @BOOT; false when the game has none.
bool ScriptBoot();
