// Script functions of the engine itself: versions and debugging, random
// numbers and the card deck, logging, console variables, commands and keys,
// and the one handler of functions whose subsystem has not arrived yet.
#pragma once
#include "script/registry.h"

// One value of the script random generator, 0 .. 32767.
int FnRandomValue();

FN_HANDLER(FnVersion);
FN_HANDLER(FnLogLocalTable);
FN_HANDLER(FnLogCallStack);
FN_HANDLER(FnTrace);
FN_HANDLER(FnQzVersion);
FN_HANDLER(FnBrowserOpenURL);
FN_HANDLER(FnRandom);
FN_HANDLER(FnRandomDeckShuffle);
FN_HANDLER(FnRandomDeckGetCard);
FN_HANDLER(FnDice);
FN_HANDLER(FnBound);
FN_HANDLER(FnMax);
FN_HANDLER(FnMin);
FN_HANDLER(FnLog);
FN_HANDLER(FnLogStr);
FN_HANDLER(FnCVarGetStr);
FN_HANDLER(FnCVarSetStr);
FN_HANDLER(FnCVarGetInt);
FN_HANDLER(FnCVarSetInt);
FN_HANDLER(FnCommand);
FN_HANDLER(FnCommandPublishCVar);
FN_HANDLER(FnInputKeyCheck);
FN_HANDLER(FnActorMoveToFront);
// Logs that the function is not available yet and gives its default result.
FN_HANDLER(FnNotAvailable);
