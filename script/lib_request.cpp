// Script functions on requests: each calls the request's procedure with its
// operation (start, stop, finish); an argument that is no request resource
// is left alone.
#include "script/lib_request.h"

#include "net/request.h"

FN_HANDLER(FnRequestStart)
{
    RequestControl(FnArgRes(&args[0]), REQUEST_OP_START);
}

FN_HANDLER(FnRequestStop)
{
    RequestControl(FnArgRes(&args[0]), REQUEST_OP_STOP);
}

FN_HANDLER(FnRequestFinish)
{
    RequestControl(FnArgRes(&args[0]), REQUEST_OP_FINISH);
}
