// Script functions that start, stop and finish requests.
#pragma once
#include "script/registry.h"

FN_HANDLER(FnRequestStart);
FN_HANDLER(FnRequestStop);
FN_HANDLER(FnRequestFinish);
