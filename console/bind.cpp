// Key bindings in a pool keyed by input code, so listings come in code order.
#include "console/bind.h"

#include <cstring>

#include "console/command.h"
#include "core/balloc.h"
#include "core/log.h"
#include "core/str.h"
#include "input/input.h"

// Pool of Bind records kept in bCode order by BindCompare. It is started on first use by
// BindPoolStart, and every reader checks bindInitialised before touching it.
static BAlloc bindBAlloc;
static int bindInitialised;

// A new record is zeroed, so bPress and bRelease are null and bArgs is empty until BindCreate
// fills them. Then bCode is taken from the int key.
static void BindInitRecord(void *record, const void *key)
{
    memset(record, 0, sizeof(Bind));
    ((Bind *)record)->bCode = *(const int *)key;
}

// Orders two records for inserts. BindFindCompare below compares a bare int key against a record
// for lookups. Both compare with < instead of subtracting, so codes far apart cannot overflow the
// result.
static int BindCompare(const void *a, const void *b)
{
    int x = ((const Bind *)a)->bCode, y = ((const Bind *)b)->bCode;
    return x < y ? -1 : (x > y ? 1 : 0);
}

static int BindFindCompare(const void *key, const void *b)
{
    int x = *(const int *)key, y = ((const Bind *)b)->bCode;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The pool starts with the first binding: autoexec.cfg, where games keep
// their bind lines, runs before the input module and BindInit.
static void BindPoolStart()
{
    // Calling this again does nothing, so BindCreate and BindInit may each start the pool in
    // either order.
    if (bindInitialised)
        return;
    BAllocInit(&bindBAlloc, "bindBAlloc", sizeof(Bind), 2048, 0, BindInitRecord, BindCompare,
               BindFindCompare);
    bindInitialised = 1;
}

void BindInit()
{
    // Bindings made by autoexec.cfg before this call are kept, because the pool is not restarted
    // here.
    BindPoolStart();
    InputAddHandler(BindHandleEvent);
}

void BindUnInit()
{
    // Frees every record and clears the flag, so a later BindCreate starts a fresh, empty pool.
    if (!bindInitialised)
        return;
    BAllocFree(&bindBAlloc);
    bindInitialised = 0;
}

Bind *BindFind(int code)
{
    // Before the first binding there is no pool to search, so every code reports unbound.
    if (!bindInitialised)
        return nullptr;
    return (Bind *)BAllocDataFind(&bindBAlloc, &code, nullptr);
}

Bind *BindCreate(int code, const char *text)
{
    char name[256];
    // The first token names the command; args points at the text behind it, which is kept as the
    // binding's arguments.
    const char *args = StrGetToken(text, name, sizeof(name));
    if (!name[0]) {
        LogPrintf(LOG_ERROR, "BindCreate: empty bind - nothing to do\n");
        return nullptr;
    }
    // Only an existing command can be bound. An unknown name logs an error and stores nothing.
    Command *press = CommandFind(name);
    if (!press) {
        LogPrintf(LOG_ERROR, "BindCreate: bind %s - no such command\n", name);
        return nullptr;
    }
    BindPoolStart();
    // Binding a code that already has a record reuses it, so its press command, release command
    // and arguments are all replaced.
    Bind *b = BindFind(code);
    if (!b)
        b = (Bind *)BAllocDataAlloc(&bindBAlloc, &code);
    b->bPress = press;
    // Cleared first, so rebinding a "+" binding to a plain command leaves no stale release command
    // behind.
    b->bRelease = nullptr;
    // For example, "+jump" looks up "-jump". If no such command exists, bRelease stays null and
    // releases of the key are ignored. A lone "+" gets no release command.
    if (name[0] == '+' && name[1]) {
        char release[256];
        StrPrintf(release, sizeof(release), "-%s", name + 1);
        b->bRelease = CommandFind(release);
    }
    StrPrintf(b->bArgs, sizeof(b->bArgs), "%s", args ? args : "");
    return b;
}

void BindClearAll()
{
    if (bindInitialised)
        BAllocDataFreeAll(&bindBAlloc);
}

int BindCount()
{
    return bindInitialised ? bindBAlloc.dataIndex.count : 0;
}

Bind *BindGet(int i)
{
    if (i < 0 || i >= BindCount())
        return nullptr;
    return (Bind *)bindBAlloc.dataIndex.items[i];
}

int BindHandleEvent(InputEvent *event)
{
    // Every input event comes here; codes with no binding are left unhandled.
    Bind *b = BindFind(event->ieCode);
    if (!b)
        return 0;
    Command *cmd = nullptr;
    // Press is tested first, so an event carrying both flags runs only the press command.
    if (event->ieFlags & INPUT_FLAG_PRESSED)
        cmd = b->bPress;
    else if (event->ieFlags & INPUT_FLAG_RELEASED)
        cmd = b->bRelease;
    // Returns 1 only when a command was run. A release with no release command counts as
    // unhandled.
    if (!cmd)
        return 0;
    if (cmd->handler)
        cmd->handler(cmd, b->bArgs);
    else
        CommandExecute(cmd->name);
    return 1;
}
