// Script functions on resources: finding, creating, drawing, saving and
// loading them, events sent by scripts, marks and releases, typed property
// access by name, and the resource types autoexec.qz declares.
#pragma once
#include "script/registry.h"

FN_HANDLER(FnAddGamePath);
FN_HANDLER(FnResSaveAsAbs);
FN_HANDLER(FnResSaveAs);
FN_HANDLER(FnResLoadAs);
FN_HANDLER(FnResCreate);
FN_HANDLER(FnResCreateWithPropFile);
FN_HANDLER(FnResValid);
FN_HANDLER(FnResExist);
FN_HANDLER(FnResByName);
FN_HANDLER(FnResByNameFallbackID);
FN_HANDLER(FnResDraw);
FN_HANDLER(FnResParseEvent);
FN_HANDLER(FnResActive);
FN_HANDLER(FnResPropGetInt);
FN_HANDLER(FnResPropSetInt);
FN_HANDLER(FnResPropGetSID);
FN_HANDLER(FnResPropSetSID);
FN_HANDLER(FnResPropGetStr);
FN_HANDLER(FnResPropSetStr);
FN_HANDLER(FnResPropGetResID);
FN_HANDLER(FnResPropSetResID);
FN_HANDLER(FnResTypeStart);
FN_HANDLER(FnResTypeAddProp);
FN_HANDLER(FnResTypeAddExt);
FN_HANDLER(FnResTypeEnd);
FN_HANDLER(FnResName);
FN_HANDLER(FnMark);
FN_HANDLER(FnRelease);
FN_HANDLER(FnFileExist);
