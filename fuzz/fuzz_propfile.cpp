// Property files: the bytes are a GuiLayer's property file, whose ChildID
// declares resources of any type inline.
#include "fuzz/fuzz_common.h"

#include "gui/gui_layer.h"
#include "res/res.h"

static void Read(const char *name)
{
    ResCreateWithPropFileByTypeID(GuiLayerTypeID(), 0, "fuzz.gl", name);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzRunFile("fuzz.p", data, size, Read);
    return 0;
}
