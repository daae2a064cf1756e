// Script functions that draw on the primary surface.
#pragma once
#include "script/registry.h"

FN_HANDLER(FnDrawLine);
FN_HANDLER(FnDrawRect);
