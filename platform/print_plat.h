// The Linux printing layer under print jobs: a printer is a CUPS destination
// (named, or the default one), or, with --print-dir, a folder that takes each
// job as a PDF file. Pages are drawn with cairo in points from the top left
// corner of the printable area. Nothing here goes through a shell.
#pragma once

struct PrintJob;
struct PrintPlatPrinter;

void PrintPlatInit();
// Opens the printer by name (empty or null: the default one); sets
// last_used_printer and the printable page size in points
// (printer_page_width, printer_page_height). Null when there is none.
PrintPlatPrinter *PrintPlatOpenPrinter(const char *name);
void PrintPlatClosePrinter(PrintPlatPrinter *printer);

int PrintPlatJobBegin(PrintJob *job);   // 1 or 0
void PrintPlatPageBegin(PrintJob *job);
void PrintPlatPageEnd(PrintJob *job);
void PrintPlatLine(PrintJob *job, int x1, int y1, int x2, int y2, int width);
// style: 1 bold, 2 italic, 4 underline.
void PrintPlatText(PrintJob *job, const char *face, int size, int style, int x, int y, const char *text);
int PrintPlatJobEnd(PrintJob *job);     // 1 or 0
// -1: no status is known for a listed job.
int PrintPlatJobStatus(PrintJob *job, char *text, int size);
// Frees what a job that is dropped still holds.
void PrintPlatJobDrop(PrintJob *job);
