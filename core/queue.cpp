// Queue: a growable circular byte queue. Pushes and pops wrap at the end of
// the buffer; growth doubles the size and lays the data out from position 0.
#include "core/queue.h"

#include <climits>
#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "core/system.h"

// Copies length bytes out of the ring starting at pos, wrapping at the end.
static void QueueCopyOut(const Queue *queue, int pos, void *dest, int length)
{
    int first = queue->size - pos;
    if (first > length)
        first = length;
    memcpy(dest, queue->buffer + pos, first);
    memcpy((char *)dest + first, queue->buffer, length - first);
}

void QueueInit(Queue *queue, int size, const char *name)
{
    queue->buffer = nullptr;
    queue->size = 0;
    if (size > 0) {
        queue->buffer = (char *)MemAlloc(size);
        queue->buffer[0] = 0;
        queue->size = size;
    }
    QueueClear(queue);
    strncpy(queue->name, name ? name : "", sizeof(queue->name) - 1);
    queue->name[sizeof(queue->name) - 1] = 0;
}

void QueueFree(Queue *queue)
{
    if (queue->buffer)
        queue->buffer = (char *)MemFree(queue->buffer, queue->size);
    queue->size = 0;
    QueueClear(queue);
}

void QueueClear(Queue *queue)
{
    queue->count = 0;
    queue->readPos = 0;
    queue->writePos = 0;
}

// The size doubles until it holds n bytes; n is wide so that a push too big
// for any int size is caught here rather than wrapping.
static void QueueGrow(Queue *queue, long long n)
{
    long long newSize = queue->size > 0 ? queue->size : 1;
    while (newSize < n) {
        newSize *= 2;
        if (newSize > INT_MAX) {
            LogPrintf(LOG_ERROR, "QueueReSize: %s - qSize wrapped cant achieve %d\n", queue->name,
                      (int)(unsigned)n);
            SystemExit(SYSTEM_EXIT_FATAL);
        }
    }
    char *buffer = (char *)MemAlloc((size_t)newSize);
    if (!buffer) {
        LogPrintf(LOG_ERROR, "Queue '%s' resizing to %d failed!\n", queue->name, (int)newSize);
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    if (queue->count > 0)
        QueueCopyOut(queue, queue->readPos, buffer, queue->count);
    if (queue->buffer)
        MemFree(queue->buffer, queue->size);
    queue->buffer = buffer;
    queue->size = (int)newSize;
    queue->readPos = 0;
    queue->writePos = queue->count;
    LogPrintf(LOG_WARNING, "Queue '%s' too small, resizing to %d\n", queue->name, queue->size);
}

void QueueReSize(Queue *queue, int n)
{
    QueueGrow(queue, n);
}

void QueuePush(Queue *queue, const void *data, int length)
{
    if (!queue || !data || length <= 0)
        return;
    if ((long long)length + queue->count >= queue->size)
        QueueGrow(queue, (long long)length + queue->count + 1);
    int first = queue->size - queue->writePos;
    if (first > length)
        first = length;
    memcpy(queue->buffer + queue->writePos, data, first);
    memcpy(queue->buffer, (const char *)data + first, length - first);
    queue->writePos = (queue->writePos + length) % queue->size;
    queue->count += length;
}

int QueuePeek(Queue *queue, void *dest, int length, int offset)
{
    if (!queue || !dest || length <= 0 || offset < 0 || offset >= queue->count)
        return 0;
    if (length > queue->count - offset)
        length = queue->count - offset;
    QueueCopyOut(queue, (queue->readPos + offset) % queue->size, dest, length);
    return length;
}

void QueueDiscard(Queue *queue, int n)
{
    if (!queue || n <= 0)
        return;
    if (n >= queue->count) {
        QueueClear(queue);
        return;
    }
    queue->readPos = (queue->readPos + n) % queue->size;
    queue->count -= n;
}

int QueuePop(Queue *queue, void *dest, int length)
{
    int copied = QueuePeek(queue, dest, length, 0);
    QueueDiscard(queue, copied);
    return copied;
}
