// Property files: the text form of resource properties. A block is a brace
// pair of assignments "Name = value;" read into a resource, with comments
// anywhere white space may stand; companion files are a resource's name plus
// ".p". The writer produces the same form, one section per ancestor type.
#pragma once
#include "res/res.h"
#include "res/resprop.h"

struct XFile;

int ResPropRead(Res *r, XFile *file, int flags);
// Checks a block's form without a resource (its type unknown); every fault
// is fatal as in ResPropRead.
void ResPropSkim(XFile *file);
// One character: line ends folded to '\n', comments skipped; the end of the
// file is fatal.
int ResPropReadChar(XFile *file);
// The first character that is not white space (comments skipped); *at (if
// given) receives the position from which reading again yields it, for
// ResPropUnread. Readers of lists in property values use the pair to look ahead.
int ResPropReadNonSpace(XFile *file, int *at);
void ResPropUnread(XFile *file, int at);
// A quoted text whose opening quote has been read ("" stands for one quote),
// into text of capacity bytes; false when it does not fit.
bool ResPropReadQuotedText(XFile *file, char *text, int capacity);
// The file name for messages: relative to the start directory when under it.
const char *ResPropFileName(XFile *file);

int ResPropReadInt(Res *r, const char *name, XFile *file, int flags);
int ResPropReadIntWithConsts(Res *r, const char *name, XFile *file, const ResPropConst *consts,
                             int allowNumbers);
int ResPropReadStr(Res *r, const char *name, XFile *file, int flags);
int ResPropReadStrID(Res *r, const char *name, XFile *file, int flags);
int ResPropReadBool(Res *r, const char *name, XFile *file, int flags);
int ResPropReadResID(Res *r, const char *name, XFile *file, int flags, const char *prefix);

int ResPropWrite(Res *r, XFile *file);
void ResPropWriteProperty(XFile *file, Res *r, ResPropDesc *desc);
int ResPropWriteIntWithConsts(Res *r, const char *name, XFile *file, const ResPropConst *consts,
                              int allowUnmatched);

int ResPropLoadCompanion(Res *r, int flags);
int ResPropLoadFile(const char *typeName, const char *resName, const char *fileName);
int ResPropSaveFile(Res *r, const char *fileName, int mode);
