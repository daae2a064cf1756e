// String tables: one shared pool of texts, a list of tables holding pool
// offsets, and the page bases that map an identifier's page to positions of
// the current table. Texts are only ever added until shutdown. An identifier
// names a text of a table only on a page that table has texts on: page 0
// (files without a header, and the positions MangleStrToSID hands out), the
// page of run-time additions, and the pages of the files read into it; on
// any other page it is the empty text, whatever the page's base says.
#include "data/strtable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/darray.h"
#include "core/index.h"
#include "core/log.h"
#include "core/str.h"
#include "core/system.h"
#include "fs/xfile.h"

struct StrTable {
    char stName[STRTABLE_NAME_SIZE];
    Index stEntries; // pool offsets of the texts, in the order added
    int stPage;      // the page of the texts being added
    bool stPageRead[STRTABLE_PAGES]; // pages a file was read into
};

static DArray strDArray;      // the pool: texts back to back, offset 0 the empty text
static DArray strTableDArray; // the tables
static int strTableCurrent;
static int strTableBase[STRTABLE_PAGES];

static StrTable *StrTableGetRecord(int table)
{
    return table >= 0 && table < strTableDArray.count ? (StrTable *)DArrayGet(&strTableDArray, table)
                                                      : nullptr;
}

static StrTable *StrTableCurrentRecord()
{
    return StrTableGetRecord(strTableCurrent);
}

static const char *StrTablePoolText(intptr_t offset)
{
    return (const char *)strDArray.items + offset;
}

void StrTableInit()
{
    DArrayInit(&strDArray, 1, "strDArray");
    DArrayGrow(&strDArray, 4095);
    DArrayShrink(&strDArray, 1);
    ((char *)strDArray.items)[0] = 0;
    DArrayInit(&strTableDArray, (int)sizeof(StrTable), "strTableDArray");
    for (int p = 0; p < STRTABLE_PAGES; p++)
        strTableBase[p] = p * STRTABLE_PAGE_SPAN;
    strTableCurrent = 0;
}

void StrTableUnInit()
{
    for (int i = 0; i < strTableDArray.count; i++)
        IndexFree(&StrTableGetRecord(i)->stEntries);
    DArrayFree(&strTableDArray);
    DArrayFree(&strDArray);
    strTableCurrent = 0;
    LogPrintf(LOG_BOOT, "StrTableUnInit: UnInitializing\n");
}

int StrTableCreate(const char *name)
{
    int table = DArrayAdd(&strTableDArray);
    StrTable *t = StrTableGetRecord(table);
    memset(t, 0, sizeof(*t));
    StrPrintf(t->stName, sizeof(t->stName), "%s", name ? name : "");
    IndexInit(&t->stEntries, 512, t->stName, 0);
    t->stPage = STRTABLE_PAGE_NONE;
    return table;
}

int StrTableSelect(int table)
{
    if (!StrTableGetRecord(table))
        return 0;
    strTableCurrent = table;
    return 1;
}

int StrTableCurrent()
{
    return strTableCurrent;
}

int StrTableEntryCount()
{
    StrTable *t = StrTableCurrentRecord();
    return t ? t->stEntries.count : 0;
}

int StrTableAdd(const char *text)
{
    StrTable *t = StrTableCurrentRecord();
    if (!text || !t)
        return -1;
    int offset = strDArray.count;
    int length = (int)strlen(text) + 1;
    DArrayGrow(&strDArray, offset + length);
    memcpy((char *)strDArray.items + offset, text, (size_t)length);
    IndexAppend(&t->stEntries, (void *)(intptr_t)offset);
    return strTableBase[t->stPage] + t->stEntries.count - 1;
}

const char *StrTableGet(int id)
{
    StrTable *t = StrTableCurrentRecord();
    if (!t)
        return "";
    int page = ((uint32_t)id >> 16) & 0xFF;
    int position = id - strTableBase[page];
    bool used = page == 0 || page == STRTABLE_PAGE_NONE || t->stPageRead[page];
    if (!used || position < 0 || position >= t->stEntries.count)
        return StrTablePoolText(0);
    return StrTablePoolText((intptr_t)t->stEntries.items[position]);
}

int StrTableFind(const char *text)
{
    StrTable *t = StrTableCurrentRecord();
    for (int i = t && text ? t->stEntries.count - 1 : -1; i >= 0; i--)
        if (strcmp(StrTablePoolText((intptr_t)t->stEntries.items[i]), text) == 0)
            return i;
    return -1;
}

int MangleStrToSID(const char *text)
{
    int position = StrTableFind(text);
    return position >= 0 ? position : StrTableAdd(text);
}

// A line of a table file as a text: the line end dropped, each backslash + 'n'
// turned into a line feed.
static void StrTableConvertLine(char *line)
{
    StrChomp(line);
    char *out = line;
    for (const char *in = line; *in; in++) {
        if (in[0] == '\\' && in[1] == 'n') {
            *out++ = '\n';
            in++;
        } else {
            *out++ = *in;
        }
    }
    *out = 0;
}

int StrTableRead(const char *fileName)
{
    XFile *file = nullptr;
    int status = XFileOpen(&file, fileName, XFILE_FLAG_READ);
    if (status != XFILE_STATUS_OK) {
        LogPrintf(LOG_ERROR, "StrTableRead: %s - XFile error %s\n", fileName, XFileStatusText(status));
        SystemExit(SYSTEM_EXIT_FATAL);
    }
    char line[STRTABLE_LINE_SIZE];
    int n = XFileGets(file, line, sizeof(line));
    int page = 0;
    size_t tagLength = strlen(STRTABLE_CODEPAGE_TAG);
    if (n > 0 && strncasecmp(line, STRTABLE_CODEPAGE_TAG, tagLength) == 0) {
        page = atoi(line + tagLength);
        if (page < 0 || page >= STRTABLE_PAGES) {
            // Identifiers carry eight bits of page: such a file cannot be addressed.
            LogPrintf(LOG_ERROR, "StrTableRead: %s - page %d is outside 0..%d, file not read\n", fileName,
                      page, STRTABLE_PAGES - 1);
            XFileClose(&file);
            return strTableCurrent;
        }
        n = XFileGets(file, line, sizeof(line));
    }
    if (strTableDArray.count == 0)
        StrTableSelect(StrTableCreate(fileName));

    StrTable *t = StrTableCurrentRecord();
    t->stPage = page;
    t->stPageRead[page] = true;
    strTableBase[page] = page * STRTABLE_PAGE_SPAN - t->stEntries.count;
    LogPrintf(LOG_BOOT, "StrTableRead[%s] %s Page:%d @ offset %d - [%d..%d]\n", t->stName, fileName, page,
              strTableBase[page], page * STRTABLE_PAGE_SPAN,
              page * STRTABLE_PAGE_SPAN + STRTABLE_PAGE_SPAN - 1);
    for (; n > 0; n = XFileGets(file, line, sizeof(line))) {
        StrTableConvertLine(line);
        StrTableAdd(line);
    }
    XFileClose(&file);
    return strTableCurrent;
}
