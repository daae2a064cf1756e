// Script functions on resources. Loading, creating and releasing may run
// other scripts (@setup, @LOADED, @unload), which may move the parameter
// area: handlers that do so read their arguments first.
#include "script/lib_res.h"

#include <cstring>

#include "core/log.h"
#include "core/system.h"
#include "fs/xfile.h"
#include "res/res.h"
#include "res/rescontent.h"
#include "res/resprop.h"
#include "res/respropfile.h"
#include "res/restype.h"
#include "script/bytecode.h"
#include "script/event.h"
#include "script/interp.h"
#include "script/sstr.h"

FN_HANDLER(FnAddGamePath)
{
    // A null text adds no path; the result is -1 either way.
    if (const char *path = FnArgText(&args[0]))
        XFileAddPath(path);
    result->value = -1;
}

// Shared by both save functions: mode 0 for ResSaveAs, XFILE_FLAG_NO_PATH for ResSaveAsAbs; a
// missing resource or file name gives 0 without calling the save.
static void FnSave(InterpStackEntry *result, CodeValue *args, int mode)
{
    Res *r = FnArgRes(&args[0]);
    const char *file = FnArgText(&args[1]);
    result->value = r && file ? ResPropSaveFile(r, file, mode) : 0;
}

FN_HANDLER(FnResSaveAs)
{
    FnSave(result, args, 0);
}

FN_HANDLER(FnResSaveAsAbs)
{
    FnSave(result, args, XFILE_FLAG_NO_PATH);
}

FN_HANDLER(FnResLoadAs)
{
    const char *type = FnArgText(&args[0]);
    const char *name = FnArgText(&args[1]);
    const char *file = FnArgText(&args[2]);
    // All three texts must be present; any null one gives 0 and nothing is loaded.
    result->value = type && name && file ? ResPropLoadFile(type, name, file) : 0;
}

// The type named by a script; an unknown one ends the program.
static int FnTypeOrFatal(const char *fn, const char *name)
{
    // A null name is handled like an unknown one, and the message then prints it as the empty
    // text.
    int type = name ? ResTypeFindByName(name) : -1;
    if (type < 0)
        ResContentFatal(SYSTEM_EXIT_FATAL, "%s: no type '%s'.\n", fn, name ? name : "");
    return type;
}

FN_HANDLER(FnResCreate)
{
    int type = FnTypeOrFatal("FnResCreate", FnArgText(&args[0]));
    const char *name = FnArgText(&args[1]);
    // The ID is kept because ResCallLoaded may run scripts that release the resource; the flag is
    // set only if ResByID still finds it, while the ID is returned either way.
    Res *r = ResCreateWithPropFileByTypeID(type, 0, name, nullptr);
    ResID id = r->rID;
    ResCallLoaded(r, 0);
    if ((r = ResByID(id)))
        r->rFlags |= RES_SCRIPT_CREATED;
    result->value = id;
}

FN_HANDLER(FnResCreateWithPropFile)
{
    int type = FnTypeOrFatal("FnResCreateWithPropFile", FnArgText(&args[0]));
    const char *name = FnArgText(&args[1]);
    const char *file = FnArgText(&args[2]);
    // Unlike FnResCreate, this handler does not call ResCallLoaded or set RES_SCRIPT_CREATED; a
    // null file name is passed as the empty text.
    result->value = ResCreateWithPropFileByTypeID(type, 0, name, file ? file : "")->rID;
}

FN_HANDLER(FnResValid)
{
    result->value = FnArgRes(&args[0]) != nullptr;
}

FN_HANDLER(FnResExist)
{
    const char *name = FnArgText(&args[0]);
    result->value = name && ResAlloc(name, RES_LOAD_FIND_ONLY);
}

FN_HANDLER(FnResByName)
{
    const char *name = FnArgText(&args[0]);
    result->value = name ? ResAlloc(name, 0)->rID : -1;
}

FN_HANDLER(FnResByNameFallbackID)
{
    const char *name = FnArgText(&args[0]);
    ResID fallback = args[1].value;
    // With RES_LOAD_QUIET; when nothing comes back, or the name is null, the caller's fallback ID
    // is the result.
    Res *r = name ? ResAlloc(name, RES_LOAD_QUIET) : nullptr;
    result->value = r ? r->rID : fallback;
}

FN_HANDLER(FnResDraw)
{
    // The two script coordinates go through as the first draw values; the last two are always -1.
    if (Res *r = FnArgRes(&args[0]))
        ResCallDraw(r, args[1].value, args[2].value, -1, -1);
}

// Runs a label of another resource with this call's arguments as its
// parameters; the aliases of the calling run are stored before and loaded
// after, so both scripts see current values.
FN_HANDLER(FnResParseEvent)
{
    result->value = 0;
    Res *r = FnArgRes(&args[0]);
    const char *label = FnArgText(&args[1]);
    if (!r || !label)
        return;
    InterpState *st = iState;
    // The arguments are copied out, and only the ID of r is kept, before FnAliasStoreAll, because
    // the scripts it may run can move the parameter area that args points into.
    FnArgsCopy list;
    FnArgsSave(&list, args, interpArgCount);
    ResID id = r->rID;
    FnAliasStoreAll(st);
    // Storing may have run scripts: the call's arguments go back in place.
    r = ResByID(id);
    Script *owner = EventCodeOwner(r);
    // Without an owner or without that label nothing runs, but the aliases are still loaded below
    // and the result stays 0.
    PROPERTY *p = owner ? EventFindLabel(owner, label) : nullptr;
    int block = 0;
    if (p) {
        int n = list.count;
        // The area is asked for paramBase + n + 1 values: the n saved arguments and a
        // CODE_TYPE_NONE end marker, written from offset paramBase.
        CodeValue *params = InterpParams(st->paramBase + n + 1) + st->paramBase;
        memcpy(params, list.values, sizeof(CodeValue) * (size_t)n);
        params[n] = {CODE_TYPE_NONE, 0};
        // Set so the label sees exactly the n arguments of this call.
        interpArgCount = n;
        // A refused run ran nothing, so the resource is still there.
        if (Interp(label, p->pValue, r, &block)) {
            // A nonzero result from Interp clears the label's bit in the owner's event flags, so
            // the label is switched off after logging.
            owner->sEventFlags &= ~EventLabelBit(label);
            LogPrintf(LOG_ERROR, "Qz Error in %s (%s); code deactivated.\n", ResNameOf(r), label);
        }
    }
    // Loaded after the run so the caller's aliases pick up what the label changed; block, set by
    // Interp, is then the result.
    FnAliasLoadAll(st);
    result->value = block;
}

FN_HANDLER(FnResActive)
{
    Res *r = FnArgRes(&args[0]);
    // 1 once the system time has reached the resource's create time; a missing resource gives 0.
    result->value = r && sys.sysTime >= r->rCreateTime;
}

FN_HANDLER(FnResName)
{
    Res *r = FnArgRes(&args[0]);
    FnResultText(result, r && r->rName ? r->rName : "");
}

FN_HANDLER(FnMark)
{
    ResMark(FnArgText(&args[0]));
}

FN_HANDLER(FnRelease)
{
    ResRelease(FnArgText(&args[0]));
    // Runs after every release, whatever the argument, a null name included.
    InterpForgetReleased();
}

FN_HANDLER(FnFileExist)
{
    const char *name = FnArgText(&args[0]);
    // 1 only when XFileFindPath reports XFILE_STATUS_OK; no output buffer is passed.
    result->value = name && XFileFindPath(name, nullptr, 0) == XFILE_STATUS_OK;
}

// ---- properties ----

// The resource and the property name of a property function; false (the
// default result) when either is missing.
static bool FnPropArgs(CodeValue *args, Res **r, const char **name)
{
    *r = FnArgRes(&args[0]);
    *name = FnArgText(&args[1]);
    return *r && *name;
}

// "<what>: <script> <resource> cant get property <name>" (or "cant set").
static void FnPropFailed(const char *what, const char *verb, Res *r, const char *name)
{
    LogPrintf(LOG_DEBUG, "%s: %s %s cant %s property %s\n", what, InterpStateName(), ResNameOf(r), verb, name);
}

FN_HANDLER(FnResPropGetInt)
{
    Res *r;
    const char *name;
    int value = 0;
    if (!FnPropArgs(args, &r, &name)) {
        result->value = 0;
        return;
    }
    ResPropDesc *d = ResPropFind(r, name);
    // A described property goes through ResPropGetIntDesc, any other through the by-name getter. A
    // failed get is logged, yet value is still returned: 0 unless the getter wrote it.
    if (!(d ? ResPropGetIntDesc(r, d, &value, 0) : ResPropGetInt(r, name, &value, 0)))
        FnPropFailed("ResPropGetInt", "get", r, name);
    result->value = value;
}

FN_HANDLER(FnResPropGetSID)
{
    Res *r;
    const char *name;
    int value = 0;
    // Unlike the int getter, a failed get forces the result back to 0 instead of keeping what the
    // getter wrote.
    if (FnPropArgs(args, &r, &name) && !ResPropGetStrID(r, name, &value, 0)) {
        FnPropFailed("ResPropGetStrID", "get", r, name);
        value = 0;
    }
    result->value = value;
}

FN_HANDLER(FnResPropGetResID)
{
    Res *r;
    const char *name;
    ResID value = -1;
    // A failed get forces -1, the same value missing arguments give.
    if (FnPropArgs(args, &r, &name) && !ResPropGetResID(r, name, &value, 0)) {
        FnPropFailed("ResPropGetResID", "get", r, name);
        value = -1;
    }
    result->value = value;
}

FN_HANDLER(FnResPropGetStr)
{
    Res *r;
    const char *name;
    const char *text = "";
    // text starts as the empty text, the result when the arguments are missing; the log names this
    // ResPropGetResStr.
    if (FnPropArgs(args, &r, &name) && !FnPropGetText(r, name, &text))
        FnPropFailed("ResPropGetResStr", "get", r, name);
    FnResultText(result, text);
}

// The set functions: 1 when the property took the value.
static void FnPropSet(InterpStackEntry *result, CodeValue *args, const char *what,
                      int (*set)(Res *, const char *, int, int))
{
    Res *r;
    const char *name;
    result->value = 0;
    if (!FnPropArgs(args, &r, &name))
        return;
    int value = args[2].value;
    // The ID is kept because the setter may run scripts that release r; the failure log looks the
    // resource up again by ID instead of using r.
    ResID id = r->rID;
    // Setters pass 1 as their last argument where the getters pass 0; any nonzero return counts as
    // success.
    result->value = set(r, name, value, 1) != 0;
    if (!result->value)
        FnPropFailed(what, "set", ResByID(id), name);
}

FN_HANDLER(FnResPropSetInt)
{
    Res *r;
    const char *name;
    result->value = 0;
    if (!FnPropArgs(args, &r, &name))
        return;
    // Only a described property can be set here: with no descriptor the result is 0 and the
    // failure is logged, unlike the getter's by-name fallback.
    ResPropDesc *d = ResPropFind(r, name);
    ResID id = r->rID;
    result->value = d && ResPropSetIntDesc(r, d, args[2].value, 1);
    if (!result->value)
        FnPropFailed("ResPropSetInt", "set", ResByID(id), name);
}

FN_HANDLER(FnResPropSetSID)
{
    FnPropSet(result, args, "ResPropSetStrID", ResPropSetStrID);
}

FN_HANDLER(FnResPropSetResID)
{
    FnPropSet(result, args, "ResPropSetResID", ResPropSetResID);
}

FN_HANDLER(FnResPropSetStr)
{
    Res *r;
    const char *name;
    const char *text = FnArgText(&args[2]);
    result->value = 0;
    // A null value text also gives 0, and in that case nothing is logged.
    if (!FnPropArgs(args, &r, &name) || !text)
        return;
    ResID id = r->rID;
    result->value = FnPropSetText(r, name, text, 1);
    if (!result->value)
        FnPropFailed("ResPropSetStr", "set", ResByID(id), name);
}

// ---- types declared by autoexec.qz ----

FN_HANDLER(FnResTypeStart)
{
    const char *parent = FnArgText(&args[0]);
    const char *type = FnArgText(&args[1]);
    // Null texts are passed as empty ones; like the other type-declaring functions, the result is
    // always 0.
    ResTypeStart(parent ? parent : "", type ? type : "");
    result->value = 0;
}

FN_HANDLER(FnResTypeAddProp)
{
    const char *name = FnArgText(&args[0]);
    // The third argument is passed as an unsigned 32-bit value.
    ResTypeAddProp(name ? name : "", args[1].value, (uint32_t)args[2].value);
    result->value = 0;
}

FN_HANDLER(FnResTypeAddExt)
{
    // A null extension adds nothing.
    if (const char *ext = FnArgText(&args[0]))
        ResTypeAddExt(ext);
    result->value = 0;
}

FN_HANDLER(FnResTypeEnd)
{
    ResTypeEnd();
    result->value = 0;
}
