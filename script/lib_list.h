// Script functions on CSV tables, string lists and list boxes.
#pragma once
#include "script/registry.h"

// The three load functions declared from here on (directory, filtered directory, CSV column) also
// accept a list box and fill its string list; the other string-list functions take only a string
// list.
FN_HANDLER(FnStrListClear);
FN_HANDLER(FnStrListAppend);
FN_HANDLER(FnStrListAt);
FN_HANDLER(FnStrListDelete);
FN_HANDLER(FnStrListToFile);
FN_HANDLER(FnStrListLoadDir);
FN_HANDLER(FnStrListLoadDirFiltered);
FN_HANDLER(FnStrListLoadCSVColumn);
FN_HANDLER(FnGuiListboxAt);
FN_HANDLER(FnGuiListboxClear);
FN_HANDLER(FnGuiListboxAppend);
FN_HANDLER(FnGuiListboxGetSelectedIndex);
FN_HANDLER(FnGuiListboxSetSelectedIndex);
FN_HANDLER(FnGuiListboxGetSelected);
FN_HANDLER(FnGuiListboxSetSelected);
// Returns 0 when its argument is not a directory list box, otherwise whatever the directory load
// returns.
FN_HANDLER(FnGuiDirListboxLoadDir);
FN_HANDLER(FnCSVGetStr);
FN_HANDLER(FnCSVGetInt);
FN_HANDLER(FnCSVSearch);
FN_HANDLER(FnCSVGetRowCount);
