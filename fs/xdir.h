// XDir: a directory of the game as the search path sees it: the same
// relative directory in every game directory of the path stack, the archives
// mounted there and the entries of "dirlist.txt" files, merged into one list
// sorted ignoring case, each name once. One listing is open at a time.
// Dir: the platform's directory enumeration underneath.
#pragma once

enum {
    XDIR_STORAGE_SIZE = 131072,   // bytes of entries one listing holds
    XDIR_NAME_SIZE = 128          // the directory asked for; names in dirlist.txt
};

// One enumeration of one directory. The path is native; a directory not found
// with its exact letter case is found ignoring case.
struct Dir {
    char dPath[XDIR_NAME_SIZE];
    void *dHandle;    // the open enumeration, null before the first DirNext
    int dStarted;
    int dIsSubdir;    // the entry last produced is a directory
};

// False when the path does not fit.
bool DirOpen(Dir *dir, const char *path);
// Produces the next entry (regular files and directories, "." and ".."
// included); false at the end. time: seconds since 1970.
bool DirNext(Dir *dir, char *name, int length, int *time, int *size);
void DirClose(Dir *dir);
int DirIsSubdir(const Dir *dir);

// Splits one line of a dirlist.txt ("name|time|size") in place. False for a
// line that is not an entry (blank, or without both bars).
bool XDirParseDirListLine(char *line, const char **name, int *time, int *size);

void XDirInit();
void XDirUnInit();
// filter: a name ending (".pcx", ignoring case), or null for every entry.
// 1 when the listing has at least one entry; 0 otherwise, and 0 without any
// effect while another listing is open.
int XDirOpen(const char *directory, const char *filter);
void XDirAppend(const char *name, int time, int size, int isDir);
// Entry index in sorted order, or with a negative index the entry at the read
// cursor, which then advances. Null past the end. The out arguments may be null.
const char *XDirEntry(int index, int *time, int *size, int *isDir);
void XDirRewind();
void XDirClose();
