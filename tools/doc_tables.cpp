// vorlo_doctables: prints the author's guide's lists as Markdown, read from
// the engine's own tables after a headless start-up in a scratch copy of a
// game directory: the script functions, the system constants, the event
// labels, the resource types with their properties, the console commands and
// the console variables. Each list sits between the markers the guide
// carries ("<!-- generated: NAME -->" ... "<!-- end generated -->"); the
// meanings the tables lack come from a hand-written file.
//
//   vorlo_doctables --game DIR [--meanings FILE]
//
// Standard output: the generated blocks. Standard error: how many entries
// have no meaning yet, and every meaning whose entry no longer exists
// (status 1 then).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/main.h"
#include "app/system.h"
#include "console/command.h"
#include "console/cvar.h"
#include "gui/gui.h"
#include "platform/sys_plat.h"
#include "res/res.h"
#include "res/resprop.h"
#include "res/restype.h"
#include "script/event.h"
#include "script/registry.h"
#include "script/sysvar.h"

namespace fs = std::filesystem;

// The text a cell gets when DocMeaning finds no meaning and has no fallback; each use is counted
// in docMissing.
static const char docNoMeaning[] = "*(no meaning written yet)*";

// Ordered by key, so the closing report in main lists meanings that name nothing in alphabetical
// key order.
static std::map<std::string, std::string> docMeanings;   // key -> text
// Every key that DocMeaning found. After all tables are printed, any key of docMeanings missing
// from this set is reported and makes the exit status 1.
static std::set<std::string> docUsed;
// docEntries grows on every DocMeaning call, found or not; docMissing grows only when the call
// ends with docNoMeaning.
static int docEntries, docMissing;

// ---- meanings ----

// One entry a line: "KEY: text", where KEY is "fn Name", "prop Type.Name",
// "type Name", "cmd name", "var name" or "event @NAME". Lines starting with
// '#' and blank lines are skipped.
static bool DocMeaningsLoad(const char *path)
{
    std::ifstream in(path);
    if (!in) {
        fprintf(stderr, "vorlo_doctables: cannot read %s\n", path);
        return false;
    }
    std::string line;
    int number = 0;
    bool ok = true;
    while (std::getline(in, line)) {
        number++;
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first ": " splits, so the text may hold more of them: "fn LogStr: writes: a
        // line" gives the key "fn LogStr" and the text "writes: a line".
        size_t colon = line.find(": ");
        if (colon == std::string::npos) {
            fprintf(stderr, "%s:%d: no \": \" after the key\n", path, number);
            ok = false;
            continue;
        }
        std::string key = line.substr(0, colon);
        // A repeated key is reported but loading goes on, and the later text replaces the earlier
        // one, so one run lists every bad line. The false result then stops main with status 1.
        if (docMeanings.count(key)) {
            fprintf(stderr, "%s:%d: %s is given twice\n", path, number, key.c_str());
            ok = false;
        }
        docMeanings[key] = line.substr(colon + 2);
    }
    return ok;
}

// The meaning of an entry, or the mark of a missing one (counted).
static std::string DocMeaning(const std::string &key, const std::string &fallback = "")
{
    // Counted before the lookup, so every table row counts once whether or not it has a meaning.
    docEntries++;
    auto it = docMeanings.find(key);
    if (it != docMeanings.end()) {
        docUsed.insert(key);
        return it->second;
    }
    // A fallback is neither counted as missing nor marks its key as used, so a meaning written
    // later for this key is still expected.
    if (!fallback.empty())
        return fallback;
    docMissing++;
    return docNoMeaning;
}

// Table cells hold no '|' or line breaks.
static std::string DocCell(const std::string &text)
{
    std::string out;
    // A bare '|' would split the Markdown table cell, so it is escaped with a backslash. A line
    // break would end the row, so it becomes a space.
    for (char c : text) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n')
            out += ' ';
        else
            out += c;
    }
    return out;
}

static void DocBegin(const char *name)
{
    printf("<!-- generated: %s -->\n", name);
}

static void DocEnd()
{
    printf("<!-- end generated -->\n");
}

// ---- script functions ----

static const char *DocFnType(int type)
{
    switch (type) {
    case FN_TYPE_NONE:
        return "none";
    case FN_TYPE_INT:
        return "int";
    case FN_TYPE_STR:
        return "str";
    case FN_TYPE_THING:
        return "thing";
    case FN_TYPE_RESID:
        return "resid";
    case FN_TYPE_ETC:
        return "...";
    default:
        return "?";
    }
}

static void DocFunctions()
{
    DocBegin("functions");
    printf("| # | signature | meaning |\n|---|---|---|\n");
    // Stops at the first index where FunctionGet gives null or an entry without a name. The
    // printed row number is that table index.
    for (int i = 0; FunctionGet(i) && FunctionGet(i)->fdName; i++) {
        const FunctionDef *fn = FunctionGet(i);
        std::string sig = std::string(DocFnType(fn->fdReturnType)) + " " + fn->fdName + "(";
        int count = FunctionParamCount(fn);
        for (int p = 0; p < count; p++) {
            if (p)
                sig += ", ";
            int type = fn->fdParamTypes[p];
            // Only the first FUNCTION_PARAM_NAME_MAX parameters can have names; later ones print
            // their type alone, such as "int".
            const char *name = p < FUNCTION_PARAM_NAME_MAX ? fn->fdParamNames[p] : nullptr;
            if (type == FN_TYPE_ETC)
                sig += name ? std::string("... ") + name : "...";
            else
                sig += std::string(DocFnType(type)) + (name ? std::string(" ") + name : "");
        }
        sig += ")";
        // An int-returning Foo taking an int x and a str s prints as `int Foo(int x, str s)`.
        printf("| %d | `%s` | %s |\n", i, sig.c_str(), DocCell(DocMeaning(std::string("fn ") + fn->fdName)).c_str());
    }
    DocEnd();
}

// ---- system constants and events ----

static void DocConstants()
{
    // Indexed by cType, where 1 to 4 are the known kinds; any other value prints "?".
    static const char *const typeNames[] = {"?", "int", "str", "thing", "resid"};
    DocBegin("constants");
    printf("| name | type | value |\n|---|---|---|\n");
    // The first `statics` entries are fixed constants whose values can be printed. Entries past
    // them only get a value while a script runs, so their value is described instead.
    int statics = CodeSysVarStaticCount();
    for (int i = 0; i < CodeSysVarCount(); i++) {
        const CodeSysVar *v = CodeSysVarGet(i);
        const char *type = v->cType >= 1 && v->cType <= 4 ? typeNames[v->cType] : "?";
        if (i < statics)
            printf("| `%s` | %s | %d |\n", v->cText, type, (int)v->cData);
        else
            printf("| `%s` | %s | set by the engine while a script runs |\n", v->cText, type);
    }
    DocEnd();
}

static void DocEvents()
{
    DocBegin("events");
    printf("| label | bit | meaning |\n|---|---|---|\n");
    uint32_t bit;
    // The label is declared in the loop condition: EventLabelGet gives a label and fills in its
    // bit, and a null label ends the loop.
    for (int i = 0; const char *label = EventLabelGet(i, &bit); i++)
        printf("| `%s` | 0x%08X | %s |\n", label, bit, DocCell(DocMeaning(std::string("event ") + label)).c_str());
    DocEnd();
}

// ---- resource types ----

static const char *DocPropType(int type)
{
    switch (type) {
    case RESPROP_TYPE_INT:
        return "int";
    case RESPROP_TYPE_STR:
        return "str";
    case RESPROP_TYPE_STRID:
        return "strid";
    case RESPROP_TYPE_RESID:
        return "resid";
    case RESPROP_TYPE_BOOL:
        return "bool";
    case RESPROP_TYPE_SPECIAL:
        return "special";
    default:
        return "?";
    }
}

static std::string DocPropDefault(const ResPropDesc *d)
{
    // RESPROP_FLAG_NO_DEFAULT shows a dash whatever the type.
    if (d->pdFlags & RESPROP_FLAG_NO_DEFAULT)
        return "—";
    switch (d->pdType) {
    case RESPROP_TYPE_BOOL:
        return d->pdDefault ? "true" : "false";
    case RESPROP_TYPE_INT:
        // An int default is shown by the name of the first listed constant with that value, or as
        // a number when no constant has it.
        if (d->pdConsts)
            for (const ResPropConst *c = d->pdConsts; c->pcName; c++)
                if (c->pcValue == d->pdDefault)
                    return c->pcName;
        return std::to_string(d->pdDefault);
    case RESPROP_TYPE_RESID:
        // A resid uses -1 for none; a strid shows any negative value as none.
        return d->pdDefault == -1 ? "-1 (none)" : std::to_string(d->pdDefault);
    case RESPROP_TYPE_STR:
        return "empty";
    case RESPROP_TYPE_STRID:
        return d->pdDefault < 0 ? "-1 (none)" : std::to_string(d->pdDefault);
    default:
        return "—";
    }
}

static std::string DocPropUse(const ResPropDesc *d)
{
    // The flags build one text, such as "file, engine" for STREAM with DERIVED. With none of the
    // three flags, the property is marked "script".
    std::string use;
    if (d->pdFlags & RESPROP_FLAG_STREAM)
        use = "file";
    if (d->pdFlags & RESPROP_FLAG_DERIVED)
        use += use.empty() ? "engine" : ", engine";
    if (d->pdFlags & RESPROP_FLAG_ALLOW_EMBED)
        use += ", inline";
    if (use.empty())
        use = "script";
    return use;
}

static void DocTypes()
{
    DocBegin("types");
    printf("| ID | type | extensions | parent | meaning |\n|---|---|---|---|---|\n");
    for (int i = 0; i < ResTypeCount(); i++) {
        ResType *t = ResTypeGet(i);
        std::string exts;
        // Scans the whole extension table for each type and keeps the extensions registered to
        // type index i, in table order.
        for (int e = 0; e < ResTypeExtCount(); e++) {
            ResTypeExt *x = ResTypeExtGet(e);
            if (x->rteTypeID == i)
                exts += (exts.empty() ? "`." : ", `.") + std::string(x->rteExt) + "`";
        }
        // When ResTypeGet gives null for the parent ID, the parent column shows a dash.
        ResType *parent = ResTypeGet(t->rtParentID);
        // The link target type-NAME matches the anchor printed before each section of the
        // properties block.
        printf("| %d | [%s](authors/types.md#type-%s) | %s | %s | %s |\n", i, t->rtName, t->rtName,
               exts.empty() ? "—" : exts.c_str(), parent ? parent->rtName : "—",
               DocCell(DocMeaning(std::string("type ") + t->rtName)).c_str());
    }
    DocEnd();

    // The second block has one section per type, in the same order as the first, each opened by
    // the anchor that the links point to.
    DocBegin("properties");
    for (int i = 0; i < ResTypeCount(); i++) {
        ResType *t = ResTypeGet(i);
        ResType *parent = ResTypeGet(t->rtParentID);
        printf("\n<a id=\"type-%s\"></a>\n\n#### %s\n\n", t->rtName, t->rtName);
        printf("Type ID %d%s%s%s.", i, parent ? ", derived from " : "", parent ? parent->rtName : "",
               (t->rtFlags & RESTYPE_VIRTUAL) ? "; may be created without a file" : "");
        if (parent)
            printf(" It has the properties of %s as well.", parent->rtName);
        printf("\n\n");
        // A property list ends at the entry whose pdType is 0. An absent list or an empty one gets
        // a one-line note instead of a table.
        if (!t->rtPropList || !t->rtPropList->pdType) {
            printf("No properties of its own.\n");
            continue;
        }
        printf("| property | type | default | kept in | meaning |\n|---|---|---|---|---|\n");
        for (ResPropDesc *d = t->rtPropList; d->pdType; d++) {
            // The constant names are added after the lookup, so a property without a meaning still
            // lists its values after the missing mark.
            std::string meaning = DocMeaning(std::string("prop ") + t->rtName + "." + d->pdName);
            if (d->pdConsts) {
                std::string names;
                for (const ResPropConst *c = d->pdConsts; c->pcName; c++)
                    names += (names.empty() ? "`" : ", `") + std::string(c->pcName) + "`";
                meaning += " Values: " + names + ".";
            }
            printf("| `%s` | %s | %s | %s | %s |\n", d->pdName, DocPropType(d->pdType),
                   DocPropDefault(d).c_str(), DocPropUse(d).c_str(), DocCell(meaning).c_str());
        }
    }
    DocEnd();
}

// ---- console ----

static void DocCommands()
{
    DocBegin("commands");
    printf("| command | meaning |\n|---|---|\n");
    for (int i = 0; i < CommandCount(); i++) {
        Command *c = CommandGet(i);
        // Another name of the same handler stands in when this one has none.
        std::string same;
        for (int j = 0; j < CommandCount(); j++) {
            Command *o = CommandGet(j);
            if (o != c && o->handler == c->handler && docMeanings.count(std::string("cmd ") + o->name)) {
                same = std::string("The same as `") + o->name + "`.";
                break;
            }
        }
        printf("| `%s` | %s |\n", c->name, DocCell(DocMeaning(std::string("cmd ") + c->name, same)).c_str());
    }
    DocEnd();
}

static void DocVariables()
{
    DocBegin("variables");
    printf("| variable | type | default | flags | meaning |\n|---|---|---|---|---|\n");
    for (int i = 0; i < CVarCount(); i++) {
        CVar *cv = CVarGet(i);
        // Any type other than int, float or string is shown as "none".
        const char *type = cv->type == CVAR_TYPE_INT     ? "int"
                           : cv->type == CVAR_TYPE_FLOAT  ? "float"
                           : cv->type == CVAR_TYPE_STRING ? "string"
                                                          : "none";
        std::string flags;
        if (cv->flags & CVAR_FLAG_ENGINE)
            flags = "engine";
        if (cv->flags & CVAR_FLAG_SAVE)
            flags += flags.empty() ? "saved" : ", saved";
        // The value read right after start-up is printed as the default.
        std::string value = CVarGetText(cv);
        // The backticked string is a temporary, but it lives until printf returns, so its c_str
        // stays valid for the call.
        printf("| `%s` | %s | %s | %s | %s |\n", cv->name, type,
               value.empty() ? "empty" : ("`" + DocCell(value) + "`").c_str(), flags.empty() ? "—" : flags.c_str(),
               DocCell(DocMeaning(std::string("var ") + cv->name)).c_str());
    }
    DocEnd();
}

// ---- start-up ----

static int docErr = -1;
// Set only after every table is printed, so DocExitReport stays silent on a normal end.
static int docDone;
// Kept for DocExitReport, which can name the scratch directory only through this global.
static std::string docDir;

// Runs at any process exit. If the engine ends the process before the tables are done, it restores
// the saved standard error and says where the scratch copy with the logs is; that copy is not
// removed then.
static void DocExitReport()
{
    if (docDone)
        return;
    dup2(docErr, 2);
    fprintf(stderr, "vorlo_doctables: the engine ended during start-up; its logs are in %s\n", docDir.c_str());
}

static void DocUsage()
{
    fputs("Usage: vorlo_doctables --game DIR [--meanings FILE]\n", stderr);
    // Status 2 marks a usage error, apart from status 1 for failures and unknown meanings.
    exit(2);
}

int main(int argc, char **argv)
{
    const char *game = nullptr, *meanings = nullptr;
    for (int i = 1; i < argc; i++) {
        // Each option needs a following argument. "--game" given last, or any unknown argument,
        // ends in DocUsage.
        if (!strcmp(argv[i], "--game") && i + 1 < argc)
            game = argv[++i];
        else if (!strcmp(argv[i], "--meanings") && i + 1 < argc)
            meanings = argv[++i];
        else
            DocUsage();
    }
    if (!game)
        DocUsage();
    // The meanings file is read before any scratch directory exists, so a bad file leaves nothing
    // behind.
    if (meanings && !DocMeaningsLoad(meanings))
        return 1;

    // A scratch copy of the game: start-up writes its logs and settings there.
    char pattern[] = "/tmp/vorlo_doctables_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the new directory's name.
    if (!mkdtemp(pattern)) {
        perror("vorlo_doctables: mkdtemp");
        return 1;
    }
    std::string dir = pattern;
    std::error_code ec;
    // The target already exists, so the game directory's contents are copied recursively into it.
    fs::copy(game, dir, fs::copy_options::recursive, ec);
    // The engine's relative paths resolve in the copy, so the original game directory is not
    // written to.
    if (ec || chdir(dir.c_str()) != 0) {
        fprintf(stderr, "vorlo_doctables: cannot use %s: %s\n", game, ec.message().c_str());
        fs::remove_all(dir, ec);
        return 1;
    }

    // The engine's log lines echo on standard error: they go to /dev/null
    // while the engine runs; the logs stay in the scratch directory when
    // start-up ends the process.
    docErr = dup(2);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    docDir = dir;
    // Registered only after docDir and docErr are set, which the handler reads.
    atexit(DocExitReport);
    // A headless start-up with a fixed seed.
    sysPlatOptions.headless = 1;
    sysPlatOptions.hasSeed = 1;
    sysPlatOptions.seed = 1;
    SystemInstallHooks();
    MainRegisterBuiltins();
    if (!SysPlatInit()) {
        fs::remove_all(dir, ec);
        return 1;
    }
    SystemInit();
    // Some variables are made when their module is first used: the GUI's
    // when the first widget is made, as every game's first screen does.
    ResCreateWithPropFileByTypeID(GuiTypeID(), 0, "doctables.gl", nullptr);

    // The blocks go to standard output in this order. Each one is wrapped in its own begin and end
    // markers.
    DocFunctions();
    DocConstants();
    DocEvents();
    DocTypes();
    DocCommands();
    DocVariables();

    SysPlatUnInit();
    SystemUnInit();
    fs::remove_all(dir, ec);
    // Marked done before standard error is restored, so the exit handler stays silent and the
    // reports below reach the terminal.
    docDone = 1;
    dup2(docErr, 2);
    close(null);

    int status = 0;
    // Every meaning that no table row looked up names nothing the engine knows; each one is
    // reported and makes the status 1.
    for (const auto &m : docMeanings)
        if (!docUsed.count(m.first)) {
            fprintf(stderr, "vorlo_doctables: the meaning of %s names nothing in the engine's tables\n",
                    m.first.c_str());
            status = 1;
        }
    fprintf(stderr, "vorlo_doctables: %d entries, %d without a meaning\n", docEntries, docMissing);
    return status;
}
