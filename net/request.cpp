// Requests and the HTTP client.
//
// The queue holds ResIDs, never record pointers: a callback may release any
// request. The walk of RequestAnimateAll therefore runs no script; the
// completion events found during it are sent afterwards, over a snapshot of
// the ResIDs, each request looked up again before its event.
//
// The reply lands in one scratch buffer that always ends in a zero byte
// behind the data; header and body point into it. The request text is built
// whole before anything is sent: a host or path with a line break, or a
// header that would not fit its string, ends in REQUESTHTTP_STATE_BADREQUEST
// with nothing sent.
#include "net/request.h"

#include <strings.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/bdeck.h"
#include "core/log.h"
#include "core/scratch.h"
#include "core/system.h"
#include "net/sock.h"
#include "res/resprop.h"
#include "res/restype.h"
#include "script/event.h"
#include "script/sysvar.h"

static int requestTypeID = -1;
static int requestHTTPTypeID = -1;
static BDeck requestQueue;
static bool requestQueueReady;
static bool requestWalking;               // RequestAnimateAll is walking the queue
static std::vector<ResID> requestPending; // requests whose event waits for the walk's end

static BDeck *RequestQueue()
{
    if (!requestQueueReady) {
        BDeckInit(&requestQueue, (int)sizeof(ResID), 4096);
        requestQueueReady = true;
    }
    return &requestQueue;
}

int RequestQueueCount()
{
    int n = 0;
    if (requestQueueReady)
        for (void *e = BDeckFirst(&requestQueue); e; e = BDeckNext(e))
            n++;
    return n;
}

// ---- the queue steps ----

void RequestStart(Request *rq)
{
    if (rq->rqQueueEntry) {
        LogPrintf(LOG_ERROR,
                  "RequestStart: Can't start a request using a request resource that is already processing a "
                  "request! %s(%d)\n",
                  ResNameOf(&rq->rqRes), rq->rqRes.rID);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    LogPrintf(LOG_DEBUG, "RequestStart: %s\n", ResNameOf(&rq->rqRes));
    rq->StartTime = SystemGetTime();
    rq->State = REQUEST_STATE_ACTIVE;
    rq->rqWarned = 0;
    rq->rqQueueEntry = (ResID *)BDeckPrepend(RequestQueue());
    *rq->rqQueueEntry = rq->rqRes.rID;
}

void RequestFinish(Request *rq)
{
    if (!rq->rqQueueEntry) {
        LogPrintf(LOG_ERROR, "RequestFinish: request not in requestBDeck! %s(%d)\n", ResNameOf(&rq->rqRes),
                  rq->rqRes.rID);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    LogPrintf(LOG_DEBUG, "RequestEnd: %s\n", ResNameOf(&rq->rqRes));
    BDeckRemove(RequestQueue(), rq->rqQueueEntry);
    rq->rqQueueEntry = nullptr;
    if (rq->State == REQUEST_STATE_ACTIVE)
        rq->State = REQUEST_STATE_INACTIVE;
    rq->EndTime = SystemGetTime();
}

// The base procedure. Stopping a request that is not running does nothing.
static int RequestBaseProc(Request *rq, int op, intptr_t arg)
{
    switch (op) {
    case REQUEST_OP_START:
        RequestStart(rq);
        break;
    case REQUEST_OP_STOP:
        if (rq->rqQueueEntry)
            RequestFinish(rq);
        break;
    case REQUEST_OP_FINISH:
        rq->State = REQUEST_STATE_INACTIVE;
        break;
    case REQUEST_OP_FREE:
        if (rq->rqQueueEntry)
            RequestFinish(rq);
        break;
    default:
        break;
    }
    return 0;
}

Request *RequestOf(Res *r)
{
    return (Request *)ResOfType(r, requestTypeID);
}

static RequestHTTP *RequestHTTPOf(Res *r)
{
    return (RequestHTTP *)ResOfType(r, requestHTTPTypeID);
}

void RequestControl(Res *r, int op)
{
    Request *rq = RequestOf(r);
    if (rq && rq->rqProc)
        rq->rqProc(rq, op, 0);
}

// ---- completion events ----

static void RequestHTTPDeliver(RequestHTTP *rh)
{
    Request *rq = &rh->rhRequest;
    Res *callback = ResByID(rh->CallbackID);
    if (!callback) {
        if (!rq->rqWarned) {
            LogPrintf(LOG_WARNING, "RequestHTTP: %s(%d) ended with state %d but its callback %d is no resource\n",
                      ResNameOf(&rq->rqRes), rq->rqRes.rID, rq->State, rh->CallbackID);
        }
        rq->rqWarned = 1;
        return;
    }
    ResParseEvent(callback, rh->CallbackEventName ? rh->CallbackEventName : "", 0, "r", rq->rqRes.rID);
}

// Sends the completion event now, or after the queue walk when one runs.
static void RequestHTTPNotify(RequestHTTP *rh)
{
    Request *rq = &rh->rhRequest;
    if (!requestWalking) {
        RequestHTTPDeliver(rh);
        return;
    }
    if (!rq->rqEventPending) {
        rq->rqEventPending = 1;
        requestPending.push_back(rq->rqRes.rID);
    }
}

void RequestAnimateAll()
{
    if (!requestQueueReady)
        return;
    requestWalking = true;
    for (ResID *e = (ResID *)BDeckFirst(&requestQueue), *next; e; e = next) {
        next = (ResID *)BDeckNext(e);
        Request *rq = RequestOf(ResByID(*e));
        if (!rq) {
            LogPrintf(LOG_WARNING,
                      "RequestAnimateAll: Released request object (ID was %d) left in unfinished state, removing "
                      "from request queue.\n",
                      *e);
            BDeckRemove(&requestQueue, e);
            continue;
        }
        if (rq->rqProc)
            rq->rqProc(rq, REQUEST_OP_ANIMATE, 0);
    }
    requestWalking = false;

    std::vector<ResID> snapshot;
    snapshot.swap(requestPending);
    for (ResID id : snapshot) {
        RequestHTTP *rh = RequestHTTPOf(ResByID(id));
        if (!rh || !rh->rhRequest.rqEventPending)
            continue;
        rh->rhRequest.rqEventPending = 0;
        RequestHTTPDeliver(rh);
    }
}

// ---- the HTTP request text ----

static bool RequestHasLineBreak(const char *text)
{
    return strpbrk(text, "\r\n") != nullptr;
}

// Whether the text contains the needle, ignoring case.
static bool RequestContainsI(const std::string &text, const char *needle)
{
    size_t n = strlen(needle);
    for (size_t i = 0; i + n <= text.size(); i++)
        if (strncasecmp(text.c_str() + i, needle, n) == 0)
            return true;
    return false;
}

// The header text completed: no empty line (line feeds at either end go
// too, or the appended lines would follow an empty one), a Host line, the
// Content-Length of a POST, "Connection: close" and the blank line. The
// completion is stored back, so completing it again changes nothing.
static std::string RequestHTTPCompleteHeader(const RequestHTTP *rh)
{
    std::string text = rh->RequestHeader ? rh->RequestHeader : "";
    std::string h;
    for (char c : text)
        if (c != '\n' || (!h.empty() && h.back() != '\n'))
            h.push_back(c);
    while (!h.empty() && h.back() == '\n')
        h.pop_back();
    if (!RequestContainsI(h, "Host:")) {
        if (!h.empty())
            h += "\n";
        h += "Host: ";
        h += rh->RequestHost;
    }
    if (rh->RequestMethod == REQUESTHTTP_METHOD_POST && h.find("Content-Length:") == std::string::npos) {
        h += "\nContent-Length: ";
        h += std::to_string(rh->RequestPostData ? strlen(rh->RequestPostData) : 0);
    }
    // A restarted request finds its header completed already: the line is
    // not added twice.
    if (!RequestContainsI(h, "Connection: close"))
        h += "\nConnection: close";
    h += "\n\n";
    return h;
}

// The header for the debug log, with the values of credentials masked.
static std::string RequestHTTPMaskHeader(const std::string &header)
{
    static const char *const secret[] = {"Authorization:", "Proxy-Authorization:", "Cookie:"};
    std::string out;
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find('\n', at);
        if (end == std::string::npos)
            end = header.size();
        std::string line = header.substr(at, end - at);
        for (const char *name : secret) {
            size_t n = strlen(name);
            if (line.size() >= n && strncasecmp(line.c_str(), name, n) == 0) {
                line = line.substr(0, n) + " ********";
                break;
            }
        }
        out += line;
        if (end < header.size())
            out += "\n";
        at = end + 1;
    }
    return out;
}

// Writes the completed header into RequestHeader (a string of its own when
// it has none); false when it would not fit.
static bool RequestHTTPStoreHeader(RequestHTTP *rh, const std::string &header)
{
    int need = (int)header.size() + 1;
    if (!rh->RequestHeader) {
        if (need > RES_STR_MAX)
            return false;
        char *str = ResStrAllocFor(&rh->rhRequest.rqRes, need > 256 ? need : 256);
        if (!ResPropSetResStr(&rh->rhRequest.rqRes, "RequestHeader", str, 0))
            return false;
    }
    if (need > ResStrSize(rh->RequestHeader))
        return false;
    memcpy(rh->RequestHeader, header.c_str(), (size_t)need);
    return true;
}

static void RequestHTTPFreeBuffer(RequestHTTP *rh)
{
    if (rh->rhScratchBuffer)
        ScratchFree(rh->rhScratchBuffer, rh->rhScratchBufferSize);
    rh->rhScratchBuffer = nullptr;
    rh->rhScratchBufferSize = 0;
    rh->rhScratchBufferUsed = 0;
    rh->rhResponseHeader = nullptr;
    rh->rhResponseBody = nullptr;
    rh->rhHeaderScan = 0;
}

// Closes the socket and takes a fresh one for the next start.
static void RequestHTTPNewSocket(RequestHTTP *rh)
{
    SockClose(rh->rhSock);
    rh->rhSock = SockAlloc(0);
}

static int RequestHTTPOpStart(RequestHTTP *rh)
{
    Request *rq = &rh->rhRequest;
    if (rq->State != REQUEST_STATE_INACTIVE)
        return 0;
    const char *host = rh->RequestHost ? rh->RequestHost : "";
    const char *path = rh->RequestPath ? rh->RequestPath : "";
    if (!host[0] || !path[0] || rh->RequestPort < 1 || rh->RequestPort > 65535 || rh->RequestMethod < 0 ||
        rh->RequestMethod > 3 || RequestHasLineBreak(host) || RequestHasLineBreak(path)) {
        rq->State = REQUESTHTTP_STATE_BADREQUEST;
        return 0;
    }
    std::string header = RequestHTTPCompleteHeader(rh);
    if (!RequestHTTPStoreHeader(rh, header)) {
        LogPrintf(LOG_WARNING, "RequestHTTPStart: %s(%d) header does not fit its string of %d bytes\n",
                  ResNameOf(&rq->rqRes), rq->rqRes.rID, ResStrSize(rh->RequestHeader));
        rq->State = REQUESTHTTP_STATE_BADREQUEST;
        return 0;
    }
    LogPrintf(LOG_DEBUG, "RequestHTTPStart:\n---HEADER\n%s---HEADER\n", RequestHTTPMaskHeader(header).c_str());

    if (!rh->rhSock)
        rh->rhSock = SockAlloc(0);
    if (!rh->rhSock || !SockConnect(rh->rhSock, host, rh->RequestPort)) {
        LogPrintf(LOG_DEBUG, "RequestHTTPStart: connect to host: %s port %d failed.\n", host, rh->RequestPort);
        RequestHTTPNewSocket(rh);
        rq->State = REQUESTHTTP_STATE_BADREQUEST;
        RequestHTTPNotify(rh);
        return 0;
    }
    RequestHTTPFreeBuffer(rh);
    rh->rhScratchBuffer = (char *)ScratchAlloc(REQUESTHTTP_BUFFER_SIZE);
    rh->rhScratchBufferSize = REQUESTHTTP_BUFFER_SIZE;
    rh->rhScratchBuffer[0] = 0;

    std::string text = "GET ";
    text += path;
    text += " HTTP/1.1\n";
    text += header;
    SockSend(rh->rhSock, text.data(), (int)text.size());

    rq->State = REQUEST_STATE_ACTIVE;
    RequestStart(rq);
    return 0;
}

// The end of a running request: the socket closed (a fresh one waits), the
// request out of the queue, then the event. A request that is not running
// is left alone.
static void RequestHTTPOpStop(RequestHTTP *rh, int state)
{
    Request *rq = &rh->rhRequest;
    if (!rq->rqQueueEntry)
        return;
    RequestHTTPNewSocket(rh);
    if (rh->rhScratchBuffer)
        rh->rhScratchBuffer[rh->rhScratchBufferUsed] = 0;
    rq->State = state;
    RequestFinish(rq);
    RequestHTTPNotify(rh);
}

// Frees the reply and makes the request ready for another start; a request
// still running is closed and taken out of the queue first, without event.
static void RequestHTTPOpFinish(RequestHTTP *rh)
{
    Request *rq = &rh->rhRequest;
    if (rq->rqQueueEntry) {
        RequestHTTPNewSocket(rh);
        RequestFinish(rq);
    }
    RequestHTTPFreeBuffer(rh);
    rq->State = REQUEST_STATE_INACTIVE;
    RequestBaseProc(rq, REQUEST_OP_FINISH, 0);
}

int RequestHTTPStart(Request *rq, int op, intptr_t arg)
{
    RequestHTTP *rh = (RequestHTTP *)rq;
    switch (op) {
    case REQUEST_OP_START:
        return RequestHTTPOpStart(rh);
    case REQUEST_OP_STOP:
        RequestHTTPOpStop(rh, REQUEST_STATE_DONE);
        return 0;
    case REQUEST_OP_FINISH:
        RequestHTTPOpFinish(rh);
        return 0;
    case REQUEST_OP_FREE:
        return RequestBaseProc(rq, REQUEST_OP_FREE, arg);
    case REQUEST_OP_ANIMATE:
        RequestHTTPAnimate(rh);
        return 0;
    default:
        return 0;
    }
}

// ---- the reply ----

// Looks for the blank line that ends the header, in the bytes not yet searched.
static void RequestHTTPFindHeaderEnd(RequestHTTP *rh)
{
    char *b = rh->rhScratchBuffer;
    int used = rh->rhScratchBufferUsed;
    int i = rh->rhHeaderScan > 2 ? rh->rhHeaderScan : 2;
    for (; i < used; i++) {
        int start = -1;
        if ((b[i] == '\n' && b[i - 1] == '\n') || (b[i] == '\r' && b[i - 1] == '\r'))
            start = i - 1;
        else if (i >= 4 && ((b[i - 3] == '\r' && b[i - 2] == '\n' && b[i - 1] == '\r' && b[i] == '\n') ||
                            (b[i - 3] == '\n' && b[i - 2] == '\r' && b[i - 1] == '\n' && b[i] == '\r')))
            start = i - 3;
        if (start >= 0) {
            b[start] = 0;
            rh->rhResponseHeader = b;
            rh->rhResponseBody = b + i + 1;
            return;
        }
    }
    rh->rhHeaderScan = used;
}

void RequestHTTPAnimate(RequestHTTP *rh)
{
    Request *rq = &rh->rhRequest;
    if (!rh->rhScratchBuffer || !rh->rhSock)
        return;
    const int room = REQUESTHTTP_BUFFER_SIZE - 1;   // one byte stays for the terminator
    while (rh->rhScratchBufferUsed < room) {
        int n = SockReceive(rh->rhSock, rh->rhScratchBuffer + rh->rhScratchBufferUsed,
                            room - rh->rhScratchBufferUsed);
        if (n > 0) {
            rh->rhScratchBufferUsed += n;
            rh->rhScratchBuffer[rh->rhScratchBufferUsed] = 0;
            continue;
        }
        LogPrintf(LOG_DEBUG, "RequestHTTPAnimate: rh->rhScratchBufferUsed=%d\n", rh->rhScratchBufferUsed);
        if (!rh->rhResponseHeader)
            RequestHTTPFindHeaderEnd(rh);
        if (!(rh->rhSock->stFlags & SOCK_FLAG_ACTIVE)) {
            // A connection that never came up failed like a refused connect.
            if (!SockEstablished(rh->rhSock)) {
                LogPrintf(LOG_DEBUG, "RequestHTTPStart: connect to host: %s port %d failed.\n",
                          rh->RequestHost ? rh->RequestHost : "", rh->RequestPort);
                RequestHTTPOpStop(rh, REQUESTHTTP_STATE_BADREQUEST);
            } else {
                RequestHTTPOpStop(rh, REQUEST_STATE_DONE);
            }
        }
        return;
    }
    rq->State = REQUESTHTTP_STATE_BUFFEROVERRUN;
    RequestHTTPNotify(rh);
}

// ---- properties ----

// ResponseHeader and ResponseBody: texts in the reply buffer, empty until the
// header's end was found. They cannot be set.
static int RequestHTTPResponseGet(Res *r, const char *name, void *out, int arg)
{
    RequestHTTP *rh = (RequestHTTP *)r;
    const char *text = strcmp(name, "ResponseHeader") == 0 ? rh->rhResponseHeader : rh->rhResponseBody;
    const char *value = text ? text : "";
    memcpy(out, &value, sizeof(value));
    return 1;
}

static int RequestReadOnlySet(Res *r, const char *name, void *value, int kind, int fromScript)
{
    return 0;
}

static int RequestHasProgressGet(Res *r, const char *name, void *out, int arg)
{
    Request *rq = (Request *)r;
    *(int *)out = rq->ProgressMin < rq->ProgressMax;
    return 1;
}

#define REQUEST_INT(field, def, flags)                                                                    \
    {.pdName = #field, .pdOffset = offsetof(Request, field), .pdSize = 4, .pdType = RESPROP_TYPE_INT, \
     .pdDefault = def, .pdFlags = flags}
#define REQUESTHTTP_FIELD(field, type, def, flags)                                                          \
    {.pdName = #field, .pdOffset = offsetof(RequestHTTP, field),                                            \
     .pdSize = type == RESPROP_TYPE_STR ? (int)sizeof(char *) : 4, .pdType = type, .pdDefault = def, \
     .pdFlags = flags}

static ResPropDesc requestProps[] = {
    REQUEST_INT(State, 0, RESPROP_FLAG_DERIVED),
    REQUEST_INT(StartTime, 0, RESPROP_FLAG_DERIVED),
    REQUEST_INT(EndTime, 0, RESPROP_FLAG_DERIVED),
    REQUEST_INT(Timeout, 0, RESPROP_FLAG_STREAM),
    REQUEST_INT(ProgressMin, 0, RESPROP_FLAG_DERIVED),
    REQUEST_INT(ProgressMax, 0, RESPROP_FLAG_DERIVED),
    REQUEST_INT(Progress, 0, RESPROP_FLAG_DERIVED),
    {.pdName = "HasProgress", .pdGetProc = RequestHasProgressGet, .pdSetProc = RequestReadOnlySet,
     .pdType = RESPROP_TYPE_BOOL, .pdFlags = RESPROP_FLAG_DERIVED | RESPROP_FLAG_NO_DEFAULT},
    {},
};

static ResPropDesc requestHTTPProps[] = {
    REQUESTHTTP_FIELD(RequestHost, RESPROP_TYPE_STR, 0, RESPROP_FLAG_STREAM),
    REQUESTHTTP_FIELD(RequestPort, RESPROP_TYPE_INT, 80, RESPROP_FLAG_STREAM),
    REQUESTHTTP_FIELD(RequestPath, RESPROP_TYPE_STR, 0, RESPROP_FLAG_STREAM),
    REQUESTHTTP_FIELD(RequestMethod, RESPROP_TYPE_INT, REQUESTHTTP_METHOD_GET, RESPROP_FLAG_STREAM),
    REQUESTHTTP_FIELD(RequestHeader, RESPROP_TYPE_STR, 0, RESPROP_FLAG_STREAM),
    REQUESTHTTP_FIELD(RequestPostData, RESPROP_TYPE_STR, 0, RESPROP_FLAG_STREAM),
    {.pdName = "ResponseHeader", .pdGetProc = RequestHTTPResponseGet, .pdSetProc = RequestReadOnlySet,
     .pdType = RESPROP_TYPE_STR, .pdFlags = RESPROP_FLAG_DERIVED},
    {.pdName = "ResponseBody", .pdGetProc = RequestHTTPResponseGet, .pdSetProc = RequestReadOnlySet,
     .pdType = RESPROP_TYPE_STR, .pdFlags = RESPROP_FLAG_DERIVED},
    REQUESTHTTP_FIELD(CallbackID, RESPROP_TYPE_RESID, -1, RESPROP_FLAG_STREAM),
    REQUESTHTTP_FIELD(CallbackEventName, RESPROP_TYPE_STR, 0, RESPROP_FLAG_STREAM),
    {},
};

// ---- the types ----

static Res *RequestAlloc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(Request));
}

static void RequestInit(Res *r, int flags)
{
    ResBaseInit(r, flags);
    Request *rq = (Request *)r;
    if (!rq->rqProc)
        rq->rqProc = RequestBaseProc;
}

static void RequestFreeProc(Res *r)
{
    Request *rq = (Request *)r;
    if (rq->rqProc)
        rq->rqProc(rq, REQUEST_OP_FREE, 0);
}

static void RequestTypeUnInit()
{
    if (requestQueueReady)
        BDeckFree(&requestQueue);
    requestQueueReady = false;
    requestPending.clear();
    requestPending.shrink_to_fit();
    requestTypeID = -1;
}

static Res *RequestHTTPAlloc(const char *name, ResID id, int flags)
{
    return ResRecordAlloc((int)sizeof(RequestHTTP));
}

static void RequestHTTPInit(Res *r, int flags)
{
    RequestHTTP *rh = (RequestHTTP *)r;
    if (!rh->rhRequest.rqProc)
        rh->rhRequest.rqProc = RequestHTTPStart;
    RequestInit(r, flags);
    rh->rhSock = SockAlloc(0);
}

static void RequestHTTPFreeProc(Res *r)
{
    RequestHTTP *rh = (RequestHTTP *)r;
    RequestFreeProc(r);
    SockClose(rh->rhSock);
    rh->rhSock = nullptr;
    RequestHTTPFreeBuffer(rh);
    rh->rhRequest.State = REQUEST_STATE_INACTIVE;
}

static void RequestHTTPTypeUnInit()
{
    requestHTTPTypeID = -1;
}

static void RequestAddConstants(const ResPropConst *list)
{
    for (; list->pcName; list++)
        CodeSysVarAddStatic(list->pcName, CODE_SYSVAR_INT, list->pcValue);
}

int RequestType()
{
    if (requestTypeID < 0) {
        requestTypeID = ResTypeCreate("Request", RESTYPE_VIRTUAL, requestProps, RequestAlloc, RequestFreeProc,
                                      RequestInit, nullptr, nullptr, nullptr, ResBaseType());
        ResTypeSetUnInitProc(requestTypeID, RequestTypeUnInit);
        static const ResPropConst constants[] = {
            {"REQUEST_STATE_INACTIVE", REQUEST_STATE_INACTIVE},
            {"REQUEST_STATE_ACTIVE", REQUEST_STATE_ACTIVE},
            {"REQUEST_STATE_DONE", REQUEST_STATE_DONE},
            {"REQUEST_STATE_TIMEOUT", REQUEST_STATE_TIMEOUT},
            {"REQUEST_STATE_UNAVAILABLE", REQUEST_STATE_UNAVAILABLE},
            {nullptr, 0},
        };
        RequestAddConstants(constants);
    }
    return requestTypeID;
}

int RequestHTTPType()
{
    if (requestHTTPTypeID < 0) {
        requestHTTPTypeID =
            ResTypeCreate("RequestHTTP", RESTYPE_VIRTUAL, requestHTTPProps, RequestHTTPAlloc, RequestHTTPFreeProc,
                          RequestHTTPInit, nullptr, nullptr, nullptr, RequestType());
        ResTypeSetUnInitProc(requestHTTPTypeID, RequestHTTPTypeUnInit);
        static const ResPropConst constants[] = {
            {"REQUESTHTTP_METHOD_UNDEFINED", REQUESTHTTP_METHOD_UNDEFINED},
            {"REQUESTHTTP_METHOD_GET", REQUESTHTTP_METHOD_GET},
            {"REQUESTHTTP_METHOD_POST", REQUESTHTTP_METHOD_POST},
            {"REQUESTHTTP_METHOD_HEAD", REQUESTHTTP_METHOD_HEAD},
            {"REQUESTHTTP_STATE_BADREQUEST", REQUESTHTTP_STATE_BADREQUEST},
            {"REQUESTHTTP_STATE_BUFFEROVERRUN", REQUESTHTTP_STATE_BUFFEROVERRUN},
            {nullptr, 0},
        };
        RequestAddConstants(constants);
    }
    return requestHTTPTypeID;
}
