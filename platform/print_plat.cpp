// Printing on Linux: each job is drawn with cairo into a PDF document. With
// --print-dir the document is the job's file DIR/printjob_<id>.pdf; otherwise
// it goes to a temporary file that is handed to the CUPS destination through
// the library (never a command line) and removed. The printable area is a
// US Letter page less a third of an inch on every side (564 x 744 points);
// positions are points from its top left corner. Engine texts are 8-bit
// (Latin-1) and are converted to UTF-8 for cairo.
#include "platform/print_plat.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/cvar.h"
#include "core/log.h"
#include "core/str.h"
#include "platform/sys_plat.h"
#include "print/print.h"

enum {
    PRINT_PAGE_WIDTH = 612,    // US Letter, points
    PRINT_PAGE_HEIGHT = 792,
    PRINT_MARGIN = 24          // unprintable edge on every side
};

struct PrintPlatPrinter {
    std::string name;          // the CUPS destination; empty with --print-dir
    bool toDirectory;
    std::string path;          // the job's PDF file
    cairo_surface_t *surface;
    cairo_t *cr;
    bool pageDrawn;            // something was drawn since the last page end
};

// Latin-1 to UTF-8.
static std::string PrintPlatUtf8(const char *text)
{
    std::string out;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        if (*p < 0x80) {
            out += (char)*p;
        } else {
            out += (char)(0xC0 | (*p >> 6));
            out += (char)(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

static void PrintPlatPublishPage()
{
    CVarSet("printer_page_width", "");
    CVarSetInt(CVarFind("printer_page_width"), PRINT_PAGE_WIDTH - 2 * PRINT_MARGIN);
    CVarSet("printer_page_height", "");
    CVarSetInt(CVarFind("printer_page_height"), PRINT_PAGE_HEIGHT - 2 * PRINT_MARGIN);
}

PrintPlatPrinter *PrintPlatOpenPrinter(const char *name)
{
    char wanted[256];
    StrPrintf(wanted, sizeof(wanted), "%s", name ? name : "");
    wanted[strcspn(wanted, ",")] = 0;
    PrintPlatPrinter *printer = new PrintPlatPrinter();
    if (sysPlatOptions.printDir) {
        printer->toDirectory = true;
    } else {
        cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, wanted[0] ? wanted : nullptr, nullptr);
        if (!dest) {
            delete printer;
            return nullptr;
        }
        printer->name = dest->name;
        cupsFreeDests(1, dest);
    }
    CVarSet("last_used_printer", printer->toDirectory ? wanted : printer->name.c_str());
    PrintPlatPublishPage();
    return printer;
}

void PrintPlatClosePrinter(PrintPlatPrinter *printer)
{
    if (!printer)
        return;
    if (printer->cr)
        cairo_destroy(printer->cr);
    if (printer->surface)
        cairo_surface_destroy(printer->surface);
    if (!printer->toDirectory && !printer->path.empty())
        unlink(printer->path.c_str());
    delete printer;
}

void PrintPlatInit()
{
    // Only for the variables it sets: the printer is opened again per job.
    CVar *cv = CVarFind("printer");
    PrintPlatClosePrinter(PrintPlatOpenPrinter(cv ? CVarGetText(cv) : ""));
}

int PrintPlatJobBegin(PrintJob *job)
{
    CVar *cv = CVarFind("printer");
    const char *name = cv ? CVarGetText(cv) : "";
    PrintPlatPrinter *printer = PrintPlatOpenPrinter(name);
    if (!printer) {
        LogPrintf(LOG_ERROR, "PrintPlatJobBegin: Unable to get a printer by the name \"%s\"\n", name);
        return 0;
    }
    if (printer->toDirectory) {
        char path[4096];
        StrPrintf(path, sizeof(path), "%s/printjob_%d.pdf", sysPlatOptions.printDir, job->id);
        printer->path = path;
    } else {
        char path[] = "/tmp/vorlo_printjob_XXXXXX";
        int fd = mkstemp(path);
        if (fd >= 0) {
            close(fd);
            printer->path = path;
        }
    }
    if (!printer->path.empty())
        printer->surface = cairo_pdf_surface_create(printer->path.c_str(), PRINT_PAGE_WIDTH, PRINT_PAGE_HEIGHT);
    if (!printer->surface || cairo_surface_status(printer->surface) != CAIRO_STATUS_SUCCESS) {
        LogPrintf(LOG_DEBUG, "PrintPlatJobBegin: StartDoc failed\n");
        PrintPlatClosePrinter(printer);
        return 0;
    }
    cairo_pdf_surface_set_metadata(printer->surface, CAIRO_PDF_METADATA_TITLE, PrintPlatUtf8(job->name).c_str());
    printer->cr = cairo_create(printer->surface);
    job->printer = printer;
    return 1;
}

void PrintPlatPageBegin(PrintJob *job)
{
    if (job->printer)
        job->printer->pageDrawn = false;
}

void PrintPlatPageEnd(PrintJob *job)
{
    PrintPlatPrinter *printer = job->printer;
    if (!printer || !printer->cr)
        return;
    cairo_show_page(printer->cr);
    printer->pageDrawn = false;
    cairo_status_t status = cairo_status(printer->cr);
    if (status != CAIRO_STATUS_SUCCESS)
        LogPrintf(LOG_ERROR, "PrintPlatPageEnd: EndPage failed, rc=%d\n", -(int)status);
}

void PrintPlatLine(PrintJob *job, int x1, int y1, int x2, int y2, int width)
{
    PrintPlatPrinter *printer = job->printer;
    if (!printer || !printer->cr)
        return;
    cairo_t *cr = printer->cr;
    cairo_set_source_rgb(cr, 0, 0, 0);
    // A pen of width 0 is the thinnest line the device draws.
    cairo_set_line_width(cr, width > 0 ? width : 0.25);
    cairo_move_to(cr, PRINT_MARGIN + (double)x1, PRINT_MARGIN + (double)y1);
    cairo_line_to(cr, PRINT_MARGIN + (double)x2, PRINT_MARGIN + (double)y2);
    cairo_stroke(cr);
    printer->pageDrawn = true;
}

void PrintPlatText(PrintJob *job, const char *face, int size, int style, int x, int y, const char *text)
{
    PrintPlatPrinter *printer = job->printer;
    if (!printer || !printer->cr || size <= 0)
        return;
    cairo_t *cr = printer->cr;
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, face, (style & 2) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           (style & 1) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    std::string utf8 = PrintPlatUtf8(text);
    double left = PRINT_MARGIN + (double)x;
    double baseline = PRINT_MARGIN + (double)y + font.ascent;
    cairo_move_to(cr, left, baseline);
    cairo_show_text(cr, utf8.c_str());
    if (style & 4) {
        cairo_text_extents_t extents;
        cairo_text_extents(cr, utf8.c_str(), &extents);
        cairo_set_line_width(cr, size / 16.0);
        cairo_move_to(cr, left, baseline + size / 10.0);
        cairo_line_to(cr, left + extents.x_advance, baseline + size / 10.0);
        cairo_stroke(cr);
    }
    printer->pageDrawn = true;
}

int PrintPlatJobEnd(PrintJob *job)
{
    PrintPlatPrinter *printer = job->printer;
    if (!printer || !printer->surface)
        return 0;
    cairo_destroy(printer->cr);
    printer->cr = nullptr;
    cairo_surface_finish(printer->surface);
    bool ok = cairo_surface_status(printer->surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(printer->surface);
    printer->surface = nullptr;
    if (ok && !printer->toDirectory)
        ok = cupsPrintFile(printer->name.c_str(), printer->path.c_str(), job->name, 0, nullptr) > 0;
    if (!ok) {
        LogPrintf(LOG_ERROR, "PrintPlatJobEnd: EndDoc failed\n");
        return 0;
    }
    PrintPlatClosePrinter(printer);
    job->printer = nullptr;
    return 1;
}

int PrintPlatJobStatus(PrintJob *job, char *text, int size)
{
    return -1;
}

void PrintPlatJobDrop(PrintJob *job)
{
    PrintPlatClosePrinter(job->printer);
    job->printer = nullptr;
}
