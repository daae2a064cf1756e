// XZip: the archive side of the file system. No archive reader is built in
// yet, so nothing is mounted: every lookup finds nothing and mounting a
// directory mounts nothing. The archive reader fills these in; the file and
// directory-list modules already call them in their places.
#include "fs/xzip.h"

void XZipInit()
{
}

void XZipUnInit()
{
}

void XZipAddPath(const char *directory)
{
}

XZipMember *XZipFind(const char *key)
{
    return nullptr;
}

int XZipGetFile(XZipMember *member, void *buffer, int size)
{
    return 0;
}

const char *XZipMemberKey(const XZipMember *member)
{
    return nullptr;
}

int XZipMemberSize(const XZipMember *member)
{
    return 0;
}

int XZipMemberTime(const XZipMember *member)
{
    return 0;
}

int XZipDirOpen(const char *directoryKey)
{
    return 0;
}

XZipMember *XZipDirEntry(int i)
{
    return nullptr;
}

void XZipDirClose()
{
}
