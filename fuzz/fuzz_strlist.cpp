// String lists: the bytes are the property file of a StrList resource,
// whose List property holds the texts; the list is then walked.
#include "fuzz/fuzz_common.h"

#include "data/strlist.h"
#include "res/res.h"

static void Read(const char *name)
{
    StrList *list = StrListOf(ResCreateWithPropFileByTypeID(StrListTypeID(), 0, "fuzz_list", name));
    if (!list)
        return;
    StrListIter it;
    for (int more = StrListFirst(list, &it), n = 0; more && n < 1000; more = StrListNext(list, &it), n++) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzRunFile("fuzz.p", data, size, Read);
    return 0;
}
