// Script functions that draw on the primary surface, and textfont measures.
#pragma once
#include "script/registry.h"

FN_HANDLER(FnDrawLine);
FN_HANDLER(FnDrawRect);
FN_HANDLER(FnDrawTextStr);
FN_HANDLER(FnDrawTextRectStr);
FN_HANDLER(FnTextfontGetHeight);
FN_HANDLER(FnTextfontGetWidth);
