// Script functions on texts: numbers as text, joining and formatting,
// comparisons and searches, case and cuts, unique resource names, and the
// string identifiers of the current string table.
#pragma once
#include "script/registry.h"

FN_HANDLER(FnIntToStr);
FN_HANDLER(FnIntToCommaStr);
FN_HANDLER(FnIntToDecimalStr);
FN_HANDLER(FnStrCat);
FN_HANDLER(FnStrFormatStr);
FN_HANDLER(FnStrCmp);
FN_HANDLER(FnStrICmp);
FN_HANDLER(FnStrNCmp);
FN_HANDLER(FnStrNICmp);
FN_HANDLER(FnStrLen);
FN_HANDLER(FnStrIn);
FN_HANDLER(FnStrAt);
FN_HANDLER(FnStrAtExact);
FN_HANDLER(FnStrExact);
FN_HANDLER(FnStrGetChar);
FN_HANDLER(FnStrToInt);
FN_HANDLER(FnStrToLower);
FN_HANDLER(FnStrToUpper);
FN_HANDLER(FnStrCapFirst);
FN_HANDLER(FnStrToFilename);
FN_HANDLER(FnStrLeft);
FN_HANDLER(FnStrRight);
FN_HANDLER(FnStrMid);
FN_HANDLER(FnUniqueName);
FN_HANDLER(FnMangleLoadTable);
// MangleStrToStr and MangleSIDToSID: the argument unchanged.
FN_HANDLER(FnMangleStrToStr);
FN_HANDLER(FnMangleSIDToStr);
FN_HANDLER(FnMangleStrToSID);
