// Print jobs: a job is begun on the printer named by the console variable
// `printer`, pages are opened and closed, lines and texts are placed in
// points from the top left of the printable area, and the job is handed to
// the printer. Misuse is logged on the warning channel and ignored; printing
// never stops the engine.
#pragma once

struct PrintPlatPrinter;

struct PrintJob {
    int id;
    char name[256];
    int pageOpen;
    int ended;
    PrintPlatPrinter *printer;   // the printer this job draws on
};

void PrintInit();
void PrintUnInit();
int PrintJobBegin(const char *name);   // job id, or -1
void PrintPageBegin();
void PrintPageEnd();
void PrintLine(int x1, int y1, int x2, int y2, int width);
void PrintText(const char *fontName, int size, const char *style, int x, int y, const char *text);
int PrintJobEnd();                     // the job's id, or -1
PrintJob *PrintJobFind(int id);
int PrintJobStatus(int id, char *text, int size);
void PrintAnimate();
void PrintTest();
