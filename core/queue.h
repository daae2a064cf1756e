// Queue: a growable circular byte queue. Sockets keep their send and receive
// data in these; one byte of the buffer always stays free.
#pragma once

struct Queue {
    char *buffer;
    int count;        // bytes queued
    int readPos;      // the queued bytes start here and wrap at size
    int writePos;
    int size;         // bytes of the buffer
    char name[64];    // for messages
};

void QueueInit(Queue *queue, int size, const char *name);
void QueueFree(Queue *queue);
void QueuePush(Queue *queue, const void *data, int length);
// Both return the bytes copied; a null queue or destination copies nothing.
int QueuePop(Queue *queue, void *dest, int length);
// Copies from offset bytes after the front without removing anything; an
// offset outside 0 .. count - 1 copies nothing.
int QueuePeek(Queue *queue, void *dest, int length, int offset);
void QueueDiscard(Queue *queue, int n);
void QueueClear(Queue *queue);
// Grows the buffer (doubling) to at least n bytes, keeping the data in order.
void QueueReSize(Queue *queue, int n);
