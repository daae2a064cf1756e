// Requests: resources that stand for an asynchronous operation a script
// starts and hears about later. Request holds the generic state and the
// procedure the engine calls for each step of the request's life; RequestHTTP
// is an HTTP client on a non-blocking socket that collects the reply in a
// 128 KB buffer and tells a callback resource when it ends. Running requests
// sit in a queue that the main loop advances once per tick.
#pragma once
#include <cstdint>

#include "res/res.h"

struct Sock;

enum {
    REQUEST_STATE_INACTIVE = 0,
    REQUEST_STATE_ACTIVE = 1,
    REQUEST_STATE_DONE = 2,
    REQUEST_STATE_TIMEOUT = -1,
    REQUEST_STATE_UNAVAILABLE = -2,
    REQUESTHTTP_METHOD_UNDEFINED = 0,
    REQUESTHTTP_METHOD_GET = 1,
    REQUESTHTTP_METHOD_POST = 2,
    REQUESTHTTP_METHOD_HEAD = 3,
    REQUESTHTTP_STATE_BADREQUEST = -100,
    REQUESTHTTP_STATE_BUFFEROVERRUN = -101
};

// Operations of the request procedure.
enum { REQUEST_OP_START = 0, REQUEST_OP_STOP = 1, REQUEST_OP_FINISH = 2, REQUEST_OP_FREE = 3, REQUEST_OP_ANIMATE = 4 };

enum { REQUESTHTTP_BUFFER_SIZE = 131072 };

struct Request;
typedef int (*RequestProc)(Request *rq, int op, intptr_t arg);

struct Request {
    Res rqRes;
    RequestProc rqProc;
    int State;
    int StartTime;
    int EndTime;
    int Timeout;        // for scripts; the engine does not read it
    int ProgressMin, ProgressMax, Progress;
    ResID *rqQueueEntry;   // the request's slot in the queue, null when not queued
    int rqEventPending;    // its completion event waits for the end of the queue walk
    int rqWarned;          // a completion without a callback was reported this run
};

struct RequestHTTP {
    Request rhRequest;
    char *RequestHost;
    int RequestPort;
    char *RequestPath;
    int RequestMethod;
    char *RequestHeader;
    char *RequestPostData;
    ResID CallbackID;
    char *CallbackEventName;
    char *rhScratchBuffer;     // REQUESTHTTP_BUFFER_SIZE bytes while a request runs
    int rhScratchBufferSize;
    int rhScratchBufferUsed;
    char *rhResponseHeader;    // into the buffer once the header's end was found
    char *rhResponseBody;
    int rhHeaderScan;          // the search for the header's end goes on from here
    Sock *rhSock;
};

// The types, created on first use with their constants; part of the
// registration before start-up.
int RequestType();
int RequestHTTPType();

// The request (of a type derived from Request), or null.
Request *RequestOf(Res *r);
// Calls the request's procedure; a resource that is no request is left alone.
void RequestControl(Res *r, int op);

void RequestStart(Request *rq);
void RequestFinish(Request *rq);
void RequestAnimateAll();

int RequestHTTPStart(Request *rq, int op, intptr_t arg);
void RequestHTTPAnimate(RequestHTTP *rh);

// Requests in the queue.
int RequestQueueCount();
