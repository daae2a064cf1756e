// StrTable: texts addressed by string identifier. All texts of all tables
// live back to back in one growing pool; a table lists the pool offsets of its
// texts. An identifier carries a page in bits 16-23, so several files can fill
// one table in separate ranges. Reads, lookups and additions act on the
// current table.
#pragma once

enum {
    STRTABLE_NAME_SIZE = 256,
    STRTABLE_PAGES = 256,
    STRTABLE_PAGE_SPAN = 0x10000,
    STRTABLE_PAGE_NONE = 255, // the page of a table that never read a file
    STRTABLE_LINE_SIZE = 4096
};

#define STRTABLE_CODEPAGE_TAG "##CODEPAGE:"

void StrTableInit();
void StrTableUnInit();
int StrTableCreate(const char *name);
int StrTableSelect(int table);
int StrTableCurrent();
int StrTableRead(const char *fileName);
int StrTableAdd(const char *text);
const char *StrTableGet(int id);
int StrTableFind(const char *text);
int MangleStrToSID(const char *text);
// Texts of the current table, for listings.
int StrTableEntryCount();
