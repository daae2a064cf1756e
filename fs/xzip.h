// XZip: archives (.zip, .pk3) mounted into the directories of the search
// path. Each member is visible under the directory its archive sits in, keyed
// by its path relative to the start directory with a leading '/'
// ("/game/images/b.pcx"); keys compare with case. This is what the file and
// directory-list modules use of it.
#pragma once

struct XZipMember;   // one mounted member; owned by the archive module

void XZipInit();
void XZipUnInit();

// Mounts every archive found in the game directory (relative to the start directory).
void XZipAddPath(const char *directory);

// The member with that key, or null.
XZipMember *XZipFind(const char *key);
// Extracts up to size bytes of the member into buffer; returns the bytes
// extracted, or -1 (logged) when the member cannot be read whole.
int XZipGetFile(XZipMember *member, void *buffer, int size);

const char *XZipMemberKey(const XZipMember *member);
int XZipMemberSize(const XZipMember *member);   // uncompressed bytes; 0 for a directory
int XZipMemberTime(const XZipMember *member);   // packed date and time as stored

// Lists the members of one directory key ("/game/images"): 1 when at least
// one was listed. Only one listing may be open at a time.
int XZipDirOpen(const char *directoryKey);
XZipMember *XZipDirEntry(int i);   // null outside 0 .. count - 1
void XZipDirClose();
// Visits every mounted member, in key order.
void XZipForEach(void (*visit)(const XZipMember *member, void *data), void *data);
