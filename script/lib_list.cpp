// Script functions on CSV tables, string lists and list boxes. Each checks
// the type of its resource argument and calls the module's operation; a
// wrong or missing resource gives the default result (-1, 0 or the empty
// text) and does nothing. The functions that fill a list from a directory
// or a table take a list box too, and then fill its string list.
#include "script/lib_list.h"

#include "data/csv.h"
#include "data/strlist.h"
#include "gui/gui_listbox.h"
#include "res/res.h"
#include "script/interp.h"

static StrList *FnArgStrList(const CodeValue *arg)
{
    return StrListOf(FnArgRes(arg));
}

static GuiListbox *FnArgListbox(const CodeValue *arg)
{
    return GuiListboxOf(FnArgRes(arg));
}

// A string list, or the string list of a list box.
static StrList *FnArgAnyStrList(const CodeValue *arg)
{
    Res *r = FnArgRes(arg);
    if (StrList *list = StrListOf(r))
        return list;
    GuiListbox *lb = GuiListboxOf(r);
    return lb ? GuiListboxStrList(lb) : nullptr;
}

// ---- string lists ----

FN_HANDLER(FnStrListClear)
{
    StrListClear(FnArgStrList(&args[0]));
}

FN_HANDLER(FnStrListAppend)
{
    StrList *list = FnArgStrList(&args[0]);
    result->value = list && StrListAppend(list, FnArgText(&args[1])) ? 1 : 0;
}

FN_HANDLER(FnStrListAt)
{
    StrList *list = FnArgStrList(&args[0]);
    FnResultText(result, list ? StrListAt(list, args[1].value) : "");
}

FN_HANDLER(FnStrListDelete)
{
    StrListDelete(FnArgStrList(&args[0]), FnArgText(&args[1]));
}

FN_HANDLER(FnStrListToFile)
{
    result->value = StrListToFile(FnArgStrList(&args[0]), FnArgText(&args[1]));
}

FN_HANDLER(FnStrListLoadDir)
{
    StrListLoadDir(FnArgAnyStrList(&args[0]), FnArgText(&args[1]), nullptr);
}

FN_HANDLER(FnStrListLoadDirFiltered)
{
    const char *filter = FnArgText(&args[2]);
    StrListLoadDir(FnArgAnyStrList(&args[0]), FnArgText(&args[1]), filter ? filter : "");
}

FN_HANDLER(FnStrListLoadCSVColumn)
{
    StrListLoadCSVColumn(FnArgAnyStrList(&args[0]), CSVOf(FnArgRes(&args[1])), FnArgText(&args[2]));
}

// ---- list boxes ----

FN_HANDLER(FnGuiListboxAt)
{
    GuiListbox *lb = FnArgListbox(&args[0]);
    FnResultText(result, lb ? GuiListboxAt(lb, args[1].value) : "");
}

FN_HANDLER(FnGuiListboxClear)
{
    if (GuiListbox *lb = FnArgListbox(&args[0]))
        GuiListboxClear(lb);
}

FN_HANDLER(FnGuiListboxAppend)
{
    if (GuiListbox *lb = FnArgListbox(&args[0]))
        GuiListboxAppend(lb, FnArgText(&args[1]));
}

FN_HANDLER(FnGuiListboxGetSelectedIndex)
{
    GuiListbox *lb = FnArgListbox(&args[0]);
    result->value = lb ? GuiListboxGetSelectedIndex(lb) : -1;
}

FN_HANDLER(FnGuiListboxSetSelectedIndex)
{
    if (GuiListbox *lb = FnArgListbox(&args[0]))
        GuiListboxSetSelectedIndex(lb, args[1].value);
}

FN_HANDLER(FnGuiListboxGetSelected)
{
    GuiListbox *lb = FnArgListbox(&args[0]);
    FnResultText(result, lb ? GuiListboxGetSelected(lb) : "");
}

FN_HANDLER(FnGuiListboxSetSelected)
{
    if (GuiListbox *lb = FnArgListbox(&args[0]))
        GuiListboxSetSelected(lb, FnArgText(&args[1]));
}

FN_HANDLER(FnGuiDirListboxLoadDir)
{
    GuiDirListbox *dl = GuiDirListboxOf(FnArgRes(&args[0]));
    result->value = dl ? GuiDirListboxLoadDir(dl, FnArgText(&args[1])) : 0;
}

// ---- CSV tables ----

FN_HANDLER(FnCSVGetStr)
{
    CSV *table = CSVOf(FnArgRes(&args[0]));
    FnResultText(result, table ? CSVGetStr(table, FnArgText(&args[1]), args[2].value) : "");
}

FN_HANDLER(FnCSVGetInt)
{
    CSV *table = CSVOf(FnArgRes(&args[0]));
    result->value = table ? CSVGetInt(table, FnArgText(&args[1]), args[2].value) : 0;
}

FN_HANDLER(FnCSVSearch)
{
    CSV *table = CSVOf(FnArgRes(&args[0]));
    result->value = table ? CSVSearch(table, FnArgText(&args[1]), FnArgText(&args[2])) : -1;
}

FN_HANDLER(FnCSVGetRowCount)
{
    CSV *table = CSVOf(FnArgRes(&args[0]));
    result->value = table ? CSVGetRowCount(table) : 0;
}
