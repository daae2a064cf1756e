// Print jobs kept in a deck; the current job is the last one, while it has
// not ended. The platform layer does the drawing; this module keeps the
// order of jobs and pages and the warnings for misuse.
#include "print/print.h"

#include <cstring>

#include "console/cvar.h"
#include "core/deck.h"
#include "core/log.h"
#include "core/str.h"
#include "platform/print_plat.h"

// Jobs in the order they were begun. The last one is current until PrintJobEnd sets its ended
// flag. Ended jobs stay in the deck until PrintAnimate sees their status reach 0.
static Deck printJobDeck;
// Ids start at 1 and only rise once the platform accepts a begin, so a failed PrintJobBegin leaves
// the same id for the next attempt.
static int printJobCounter = 1;
// Checked by every entry point. Before PrintInit or after PrintUnInit, lookups return null and
// PrintJobBegin returns -1.
static bool printReady;

void PrintInit()
{
    DeckInit(&printJobDeck, "printJobDeck", (int)sizeof(PrintJob), 4096);
    printJobCounter = 1;
    printReady = true;
    PrintPlatInit();
}

void PrintUnInit()
{
    if (!printReady)
        return;
    // Every job still held, ended or not, is dropped on the platform before the deck's memory is
    // freed.
    for (PrintJob *job = (PrintJob *)DeckFirst(&printJobDeck); job; job = (PrintJob *)DeckNext(job))
        PrintPlatJobDrop(job);
    DeckFree(&printJobDeck);
    printReady = false;
}

static PrintJob *PrintCurrentJob()
{
    if (!printReady)
        return nullptr;
    PrintJob *job = (PrintJob *)DeckLast(&printJobDeck);
    // When the last job has ended there is no current job, which is what lets PrintJobBegin start
    // another.
    return job && !job->ended ? job : nullptr;
}

int PrintJobBegin(const char *name)
{
    // Only one unended job may exist at a time; a second begin fails with -1 instead of nesting.
    if (!printReady || PrintCurrentJob())
        return -1;
    PrintJob *job = (PrintJob *)DeckAppend(&printJobDeck);
    // Zeroing leaves pageOpen, ended and printer clear, and leaves the name empty when name is
    // null.
    memset(job, 0, sizeof(*job));
    job->id = printJobCounter;
    if (name)
        StrPrintf(job->name, sizeof(job->name), "%s", name);
    // When the platform refuses, the record is dropped and removed so it never becomes current,
    // and the counter stays put.
    if (!PrintPlatJobBegin(job)) {
        PrintPlatJobDrop(job);
        DeckRemove(&printJobDeck, job);
        return -1;
    }
    printJobCounter++;
    return job->id;
}

void PrintPageBegin()
{
    PrintJob *job = PrintCurrentJob();
    if (!job) {
        LogPrintf(LOG_WARNING, "PrintPageBegin: no current print job\n");
        return;
    }
    // Closing the open page first keeps each platform page begin paired with a page end.
    if (job->pageOpen) {
        LogPrintf(LOG_WARNING, "PrintPageBegin: there is already an open page - starting a new one anyways\n");
        PrintPageEnd();
    }
    job->pageOpen = 1;
    PrintPlatPageBegin(job);
}

void PrintPageEnd()
{
    PrintJob *job = PrintCurrentJob();
    if (!job) {
        LogPrintf(LOG_WARNING, "PrintPageEnd: no current print job\n");
        return;
    }
    if (!job->pageOpen) {
        LogPrintf(LOG_WARNING, "PrintPageEnd: last page already ended\n");
        return;
    }
    job->pageOpen = 0;
    PrintPlatPageEnd(job);
}

// The current job with a page open (one is started when needed), or null.
static PrintJob *PrintPageFor(const char *caller)
{
    PrintJob *job = PrintCurrentJob();
    if (!job) {
        LogPrintf(LOG_WARNING, "%s: no current print job\n", caller);
        return nullptr;
    }
    if (!job->pageOpen) {
        LogPrintf(LOG_WARNING, "%s: theres no page open, starting one for you\n", caller);
        PrintPageBegin();
    }
    return PrintCurrentJob();
}

void PrintLine(int x1, int y1, int x2, int y2, int width)
{
    if (PrintJob *job = PrintPageFor("PrintLine"))
        PrintPlatLine(job, x1, y1, x2, y2, width);
}

void PrintText(const char *fontName, int size, const char *style, int x, int y, const char *text)
{
    PrintJob *job = PrintPageFor("PrintText");
    if (!job)
        return;
    // Any other font name, null included, falls back to Arial; the names are compared ignoring
    // case.
    const char *face = "Arial";
    if (fontName && !StrICmp(fontName, "times"))
        face = "Times New Roman";
    else if (fontName && !StrICmp(fontName, "courier"))
        face = "Courier";
    // Bits: 1 bold, 2 italic, 4 underline. Each word found in style sets its bit, so "underline
    // bold italic" gives 7.
    int flags = 0;
    if (style) {
        if (StrPrefixInWordList("bold", style))
            flags |= 1;
        if (StrPrefixInWordList("italic", style))
            flags |= 2;
        if (StrPrefixInWordList("underline", style))
            flags |= 4;
    }
    PrintPlatText(job, face, size, flags, x, y, text ? text : "");
}

int PrintJobEnd()
{
    PrintJob *job = PrintCurrentJob();
    if (!job) {
        LogPrintf(LOG_WARNING, "PrintJobEnd: no current print job\n");
        return -1;
    }
    // A failed submit removes the job outright. PrintJobFind then misses its id, and
    // PrintJobStatus reports it as complete.
    if (!PrintPlatJobEnd(job)) {
        LogPrintf(LOG_WARNING, "PrintJobEnd: job failed to submit to the printer - aborting it\n");
        PrintPlatJobDrop(job);
        DeckRemove(&printJobDeck, job);
        return -1;
    }
    // The ended job is kept so its status can still be asked from the platform until PrintAnimate
    // removes it.
    job->ended = 1;
    return job->id;
}

PrintJob *PrintJobFind(int id)
{
    if (!printReady)
        return nullptr;
    for (PrintJob *job = (PrintJob *)DeckFirst(&printJobDeck); job; job = (PrintJob *)DeckNext(job)) {
        if (job->id == id)
            return job;
    }
    return nullptr;
}

int PrintJobStatus(int id, char *text, int size)
{
    // Emptied first, so text is valid whatever the platform path leaves in it.
    if (text && size > 0)
        text[0] = 0;
    if (PrintJob *job = PrintJobFind(id))
        return PrintPlatJobStatus(job, text, size);
    // An unknown id counts as finished. This is also how a job looks after PrintAnimate or a
    // failed end has removed it.
    if (text && size > 0)
        StrPrintf(text, size, "Print Job Complete");
    return 0;
}

void PrintAnimate()
{
    if (!printReady)
        return;
    for (PrintJob *job = (PrintJob *)DeckFirst(&printJobDeck); job;) {
        // Taken before the job may be removed, so the walk never steps from a removed record.
        PrintJob *next = (PrintJob *)DeckNext(job);
        // Any job whose platform status is 0 is dropped here, the current unended job included.
        if (PrintJobStatus(job->id, nullptr, 0) == 0) {
            PrintPlatJobDrop(job);
            DeckRemove(&printJobDeck, job);
        }
        job = next;
    }
}

void PrintTest()
{
    LogPrintf(LOG_DEBUG, "PrintTest: Starting print job \"Test Job\"\n");
    if (PrintJobBegin("Test Job") == -1) {
        LogPrintf(LOG_DEBUG, "PrintTest: print job \"Test Job\" failed to start!\n");
        return;
    }
    PrintPageBegin();
    // A cross every 10 points over 1200 by 1200. Where x and y are both multiples of 100, the arms
    // are 2 long and 2 wide; for example x=100, y=200 draws from 98 to 102.
    for (int x = 0; x < 1200; x += 10) {
        for (int y = 0; y < 1200; y += 10) {
            int arm = (x % 100 == 0 && y % 100 == 0) ? 2 : 1;
            PrintLine(x - arm, y, x + arm, y, arm);
            PrintLine(x, y - arm, x, y + arm, arm);
        }
    }
    PrintText("times", 14, "bold", 0, 0, "This is a test heading (Times 14 bold)");
    PrintLine(0, 14, 564, 14, 1);
    PrintText("times", 12, nullptr, 0, 15, "This is a test line1 (times 12)");
    PrintText("times", 12, nullptr, 0, 27, "This is a test line2 (times 12)");
    PrintText("courier", 12, nullptr, 0, 39, "This is a test line1 (courier 12)");
    PrintText("courier", 12, nullptr, 0, 51, "This is a test line2 (courier 12)");
    PrintText("arial", 12, "italic", 0, 63, "This is a test line1 (arial italic 12)");
    PrintText("arial", 12, "italic", 0, 75, "This is a test line2 (arial italic 12)");
    PrintText("arial", 18, "underline bold italic", 0, 87, "This is a test line1 (arial underline bold italic 18)");
    PrintText("arial", 18, "underline bold italic", 0, 105, "This is a test line2 (arial underline bold italic 18)");
    PrintLine(0, 131, 564, 131, 1);
    PrintLine(0, 384, 564, 384, 2);
    for (int i = 0; i < 20; i++)
        PrintText("times", 10, nullptr, 0, 386 + 10 * i,
                  "There is a quick brown fox jumping over the stupid lazy dog, this is a long line (times 10)");
    PrintLine(0, 700, 564, 700, 4);
    PrintPageEnd();
    PrintJobEnd();
    LogPrintf(LOG_DEBUG, "PrintTest: print job complete\n");
}
