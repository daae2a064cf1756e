// Qz compiler. One global context serves every compilation: the output
// buffer, the compile stack with its frame bases, the variable table and the
// parser state. Each token is classified, checked against the set of token
// classes allowed at the current parser position, and handed to the action
// for (position, class).
//
// Calling a construct pushes the allowed set and the position to come back
// to, then opens a frame; returning closes the frame and pops both. Binary
// operators are pushed when read and emitted together when the expression
// ends, most recent first, so `a - b - c` computes a - (b - c).
#include "script/compile.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/mem.h"
#include "script/bytecode.h"
#include "script/lex.h"
#include "script/registry.h"
#include "script/sysvar.h"

// ---- types, flags, token-class sets and parser positions ----

enum {
    // Type sets are masks in which variable type number t contributes bit 1 << t, as
    // CompileVariable builds them: int (1) is 0x02, str (2) is 0x04, and TYPE_ALL covers type
    // numbers 0 through 5.
    TYPE_NONE = 0x01,
    TYPE_INT = 0x02,
    TYPE_STR = 0x04,
    TYPE_ALL = 0x3F
};

enum {
    // An expression statement needs FLAG_ASSIGNED or FLAG_CALL; FLAG_VALUE marks an expression
    // that yields a value, and FLAG_LVALUE one that can be assigned or incremented.
    FLAG_ASSIGNED = 1,
    FLAG_VALUE = 2,
    FLAG_LVALUE = 4,
    FLAG_CALL = 8,
    FLAG_ALL = 15
};

// Only DOMAIN_LOCAL variables get slots; CompileFinish rejects programs that declare either of the
// other two.
enum { DOMAIN_LOCAL = 1, DOMAIN_GLOBAL = 2, DOMAIN_PRIVATE = 3 };

// Builds a bit mask of token class numbers, tested in CompileRun as 1u << cClass; for example
// CompileSet({3, 13}) is 0x2008.
static constexpr uint32_t CompileSet(std::initializer_list<int> classes)
{
    uint32_t set = 0;
    for (int c : classes)
        set |= 1u << c;
    return set;
}

static constexpr uint32_t S0 = CompileSet({1, 2, 3, 8, 9, 10, 13, 16, 17, 18});
static constexpr uint32_t S1 = CompileSet({2, 3, 8, 10, 13, 16, 17, 18});
static constexpr uint32_t S1b = S1 | CompileSet({9});
static constexpr uint32_t Sop = CompileSet({2, 3, 10, 12, 14, 17, 18});
static constexpr uint32_t Sopt = Sop | CompileSet({11});
static constexpr uint32_t Safter = CompileSet({2, 3, 4, 11, 13});
static constexpr uint32_t Send = CompileSet({3, 4, 11, 13});
static constexpr uint32_t Ssemi = CompileSet({3, 13});
static constexpr uint32_t Sclose = CompileSet({3, 11});
static constexpr uint32_t Sarg = CompileSet({3, 4, 11});
static constexpr uint32_t Sopen = CompileSet({3, 10});
static constexpr uint32_t Skw = CompileSet({3, 16});
static constexpr uint32_t Sname = CompileSet({3, 18, 19});
static constexpr uint32_t Snext = CompileSet({3, 4, 13});
static constexpr uint32_t Sbody = CompileSet({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19});
static constexpr uint32_t Sprog = CompileSet({1, 3});
static constexpr uint32_t Sfn = CompileSet({17});

// The high bits group positions by construct: statements at 0x1xx, declarations at 0x18x, if at
// 0x2xx, and so on; CompileRun shifts the position left 8 and adds the class, so P_PROGRAM_END
// still fits 32 bits as 0xFFFFF0xx.
enum ParsePosition {
    P_START = 0x000,
    P_STATEMENT = 0x100,
    P_STATEMENT_END = 0x101,
    P_BLOCK = 0x102,
    P_DECL = 0x180,
    P_DECL_TYPE = 0x181,
    P_DECL_NAME = 0x182,
    P_DECL_NEXT = 0x183,
    P_IF = 0x200,
    P_IF_OPEN = 0x201,
    P_IF_CLOSE = 0x202,
    P_IF_BODY = 0x203,
    P_ELSE_BODY = 0x204,
    P_WHILE = 0x300,
    P_WHILE_OPEN = 0x301,
    P_WHILE_CLOSE = 0x302,
    P_WHILE_BODY = 0x303,
    P_STOP = 0x400,
    P_STOP_END = 0x401,
    P_EXPRESSION = 0x500,
    P_OPERATOR = 0x501,
    P_ASSIGN_END = 0x502,
    P_EQUAL_END = 0x503,
    P_CALL = 0x600,
    P_CALL_OPEN = 0x601,
    P_ARG = 0x602,
    P_ARG_LAST = 0x603,
    P_ARG_NONE = 0x604,
    P_OPERAND = 0x700,
    P_PAREN_CLOSE = 0x701,
    P_PREFIX_END = 0x702,
    P_PROGRAM_END = 0xFFFFF0
};

// ---- the compilation context ----

struct CompileItem {
    // A non-zero ciOp is an instruction waiting to be emitted with ciValue as its operand; a zero
    // ciOp holds saved parser state such as a return position, an allowed set, restrictions or the
    // output position of a jump.
    uint8_t ciOp;       // a pending instruction's opcode; 0 for saved state
    int32_t ciValue;
};

// cvType is a type number 1 to 5 as CompileKeywordType gives it, and cvSlot is used only for
// locals.
struct CompileVar {
    int16_t cvType;
    int16_t cvDomain;
    uint16_t cvSlot;
    char cvName[COMPILE_VAR_NAME_MAX + 1];
};

// All three capacities are in bytes, not items: the push and reserve functions compare them
// against count times item size.
static uint8_t *cOut;
static int cOutCap, cOutPos;
static CompileItem *cStack;
static int cStackCap, cStackTop;
static uint16_t *cFrames;
static int cFramesCap, cFrameCount;

static CompileVar cVars[COMPILE_VAR_MAX];
static int cVarCount;
// Entries already copied are kept between compilations, so each system variable is copied once;
// Init and UnInit reset the count.
static int cSysVarsCopied;    // system variables mirrored in the table; persists
static int cSysVarNum;        // N: system variables of this compilation

static int cSaveComment;      // codeSaveComment
static int cDebugComp;        // codeDebugComp

static int cPos;              // parser position
static uint32_t cAllowed;     // token classes allowed at the position
static int cTypes, cFlags;    // type set and flag set of the last expression
static int cArgCount;
static int cNextSlot;
// cDepth is the run-time stack height the emitted code reaches; the peak and the largest argument
// count go into the info section.
static int cDepth, cMaxDepth, cMaxArgs;
// The last integer constant emitted; CompileEmit uses it as the argument count of exec and execr,
// since CompileCallEnd emits the count immediately before the call.
static int32_t cLastConst;
static int cEnabled;
static int cResult;           // 0, or the result of the first error
static int cDone;
static int cCodeEnd;          // end of the code section once it is known

static char cText[TOKEN_TEXT_SIZE];
static int cCode;             // token code
static int cClass;            // token class after classification
static int cValue;            // keyword number, registry index or variable index

void CodeCompileSetSaveComment(int on)
{
    cSaveComment = on;
}

void CodeCompileSetDebugComp(int on)
{
    cDebugComp = on;
}

void CodeCompileInit()
{
    // Starting capacities are small byte counts; MemReallocDouble grows each buffer as it fills.
    cOutCap = 8;
    cOut = (uint8_t *)MemAlloc((size_t)cOutCap);
    cStackCap = 8;
    cStack = (CompileItem *)MemAlloc((size_t)cStackCap);
    cFramesCap = 4;
    cFrames = (uint16_t *)MemAlloc((size_t)cFramesCap);
    cSysVarsCopied = 0;
}

void CodeCompileUnInit()
{
    cOut = (uint8_t *)MemFree(cOut, cOutCap);
    cStack = (CompileItem *)MemFree(cStack, cStackCap);
    cFrames = (uint16_t *)MemFree(cFrames, cFramesCap);
    cOutCap = cStackCap = cFramesCap = 0;
    cSysVarsCopied = 0;
}

// Formats an error message, shows it with the source around the position and
// fails the compilation; only the first error counts.
static void CompileFail(int result, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

static void CompileFail(int result, const char *fmt, ...)
{
    // Only the first error is printed and recorded; later failures return at once, so errors that
    // follow from the first stay silent.
    if (cResult)
        return;
    char message[TOKEN_TEXT_SIZE + 256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(message, sizeof(message), fmt, ap);
    va_end(ap);
    CompileError(message);
    cResult = result;
}

static void CompileWarn(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

static void CompileWarn(const char *fmt, ...)
{
    char message[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(message, sizeof(message), fmt, ap);
    va_end(ap);
    CodePrint(cEnabled, "^a%s", message);
}

// ---- compile stack ----

static int CompileFrameBase()
{
    // The base is the stack height when the innermost frame opened; CompileBegin opens a bottom
    // frame at height 0, so at least one frame exists during a compilation.
    return cFrames[cFrameCount - 1];
}

static void CompilePush(int op, int32_t value)
{
    // Grows when one more item would pass the byte capacity.
    if ((cStackTop + 1) * (int)sizeof(CompileItem) > cStackCap)
        cStack = (CompileItem *)MemReallocDouble(cStack, sizeof(CompileItem), cStackTop, &cStackCap);
    cStack[cStackTop++] = CompileItem{(uint8_t)op, value};
}

static void CompilePushValue(int32_t value)
{
    CompilePush(0, value);
}

static CompileItem CompilePop()
{
    // Items below the frame base belong to an enclosing construct and are not popped; a zero item
    // is returned instead and the recorded error ends the compile loop.
    if (cStackTop <= CompileFrameBase()) {
        CompileFail(COMPILE_ERROR_INTERNAL, "compile error: stack underflow\n");
        return CompileItem{0, 0};
    }
    return cStack[--cStackTop];
}

static int32_t CompilePopValue()
{
    return CompilePop().ciValue;
}

static void CompileUpStack()
{
    if ((cFrameCount + 1) * (int)sizeof(uint16_t) > cFramesCap)
        cFrames = (uint16_t *)MemReallocDouble(cFrames, sizeof(uint16_t), cFrameCount, &cFramesCap);
    cFrames[cFrameCount++] = (uint16_t)cStackTop;
}

static void CompileDownStack()
{
    // The bottom frame opened by CompileBegin is never closed.
    if (cFrameCount <= 1) {
        CompileFail(COMPILE_ERROR_INTERNAL, "compile error: stack frame underflow\n");
        return;
    }
    // Items still inside a closing frame are dropped; the warning counts them.
    int lost = cStackTop - CompileFrameBase();
    if (lost > 0)
        CompileWarn("internal warning (compile): %i %s on stack lost with CompileDownStack().\n"
                    "This may cause your program to compile incorrectly. Notify your Sys Admin.\n",
                    lost, lost == 1 ? "datum" : "data");
    cStackTop = CompileFrameBase();
    cFrameCount--;
}

// ---- output ----

static void CompileOutReserve(int n)
{
    // The buffer is grown whenever the n bytes would pass its capacity.
    if (cOutPos + n > cOutCap)
        cOut = (uint8_t *)MemReallocDouble(cOut, 1, cOutPos + n - 1, &cOutCap);
}

static void CompileOutByte(int b)
{
    CompileOutReserve(1);
    cOut[cOutPos++] = (uint8_t)b;
}

static void CompileOut16(int v)
{
    CompileOutReserve(2);
    cOut[cOutPos++] = (uint8_t)v;
    cOut[cOutPos++] = (uint8_t)(v >> 8);
}

static void CompileOut32(int32_t v)
{
    // Written as two 16-bit halves, low half first, so 0x12345678 becomes 78 56 34 12, the
    // little-endian order CodeRead32 reads back.
    CompileOut16(v & 0xFFFF);
    CompileOut16((int)((uint32_t)v >> 16));
}

// Writes a 16-bit field (low byte first) at an earlier output position.
static void CompilePatch16(int at, int v)
{
    // A position outside the output written so far is ignored, so a wrong popped value cannot
    // write beyond the output.
    if (at < 0 || at + 2 > cOutPos)
        return;
    cOut[at] = (uint8_t)v;
    cOut[at + 1] = (uint8_t)(v >> 8);
}

// Tracks the run-time stack height of the emitted code and keeps its peak for the info section.
static void CompileDepth(int change)
{
    cDepth += change;
    if (cDepth > cMaxDepth)
        cMaxDepth = cDepth;
}

// Integer constants: pushv1 and pushv2 zero-extend their operand, so only
// values that survive that take them.
static void CompileEmitConst(int32_t value)
{
    // Values 0 to 127 take pushv1 (05 nn); 128 to 32767 take pushv2 (200 becomes 06 C8 00);
    // negatives and larger values take pushv4, so -1 becomes 07 FF FF FF FF.
    if (value >= 0 && value <= 127) {
        CompileOutByte(OP_PUSHV1);
        CompileOutByte(value);
    } else if (value >= 128 && value <= 32767) {
        CompileOutByte(OP_PUSHV2);
        CompileOut16(value);
    } else {
        CompileOutByte(OP_PUSHV4);
        CompileOut32(value);
    }
    cLastConst = value;
    CompileDepth(1);
}

static void CompileEmit(int op, int32_t operand)
{
    switch (op) {
    case OP_PUSHL:
    case OP_PUSHG:
    case OP_PUSHP:
        CompileOutByte(op);
        CompileOut16(operand);
        CompileDepth(1);
        break;
    case OP_PUSHPT:
        CompileOutByte(op);
        CompileOut32(operand);
        CompileDepth(1);
        break;
    case OP_EXEC:
    case OP_EXECR:
        CompileOutByte(op);
        CompileOut16(operand);
        // The call removes as many values as the count emitted just before it; with that count's
        // own push and the arguments, the call's net effect on the depth is one value.
        CompileDepth(-cLastConst);
        if (cMaxArgs < cLastConst)
            cMaxArgs = cLastConst;
        break;
    case OP_GOTO:
        CompileOutByte(op);
        CompileOut16(operand);
        break;
    case OP_IFZ:
    case OP_WHILEZ:
        CompileOutByte(op);
        CompileOut16(operand);
        // ifz and whilez consume the condition they test.
        CompileDepth(-1);
        break;
    case OP_STOP:
    case OP_POSTDEC:
    case OP_POSTINC:
    case OP_PREDEC:
    case OP_PREINC:
    case OP_COMPLEMENT:
    case OP_NEG:
    case OP_NOT:
        CompileOutByte(op);
        // Unary operators, increments and stop leave the depth unchanged.
        CompileDepth(0);
        break;
    default:
        // Binary and assigning operators take two values and leave one; pop takes one; both lower
        // the depth by one.
        if (op == OP_POP || (op >= OP_SHR_ASSIGN && op <= OP_MUL)) {
            CompileOutByte(op);
            CompileDepth(-1);
            break;
        }
        CompileWarn("internal warning (compile): compiler passed illegal instruction.\n"
                    "This may cause your program to compile incorrectly. Notify your Sys Admin.\n");
        break;
    }
}

// Emits the pending instructions of the current frame, the most recent first.
static void CompileEmitPending()
{
    // Emits from the top of the stack down to the frame base, so the operator read last comes out
    // first; emission stops once an error is recorded.
    while (!cResult && cStackTop > CompileFrameBase()) {
        CompileItem item = CompilePop();
        CompileEmit(item.ciOp, item.ciValue);
    }
}

// ---- moving between constructs ----

static void CompileGo(int pos, uint32_t allowed)
{
    // Moves to another position of the same construct without saving a return.
    cPos = pos;
    cAllowed = allowed;
}

static void CompileCall(int pos, uint32_t allowed, int returnPos, uint32_t returnAllowed)
{
    // The allowed set is pushed before the position, so CompileReturn pops the position first;
    // opening the frame after them keeps these two values out of reach of the called construct's
    // pops and pending emission.
    CompilePushValue((int32_t)returnAllowed);
    CompilePushValue(returnPos);
    CompileUpStack();
    CompileGo(pos, allowed);
}

static void CompileReturn()
{
    CompileDownStack();
    // After the frame is closed, the saved position and allowed set are the top two items.
    cPos = CompilePopValue();
    cAllowed = (uint32_t)CompilePopValue();
}

static void CompilePushBack()
{
    // Failing to push the token back is an internal error; otherwise CompileNextToken hands the
    // same token out again.
    if (CompileUngetToken())
        cResult = COMPILE_ERROR_INTERNAL;
}

// ---- variables ----

// Mirrors the system variables registered since the last compilation.
static void CompileCopySysVars()
{
    // Copies at most COMPILE_VAR_MAX entries, from where the previous compilation stopped.
    int count = CodeSysVarCount();
    if (count > COMPILE_VAR_MAX)
        count = COMPILE_VAR_MAX;
    for (; cSysVarsCopied < count; cSysVarsCopied++) {
        CompileVar *v = &cVars[cSysVarsCopied];
        const CodeSysVar *sv = CodeSysVarGet(cSysVarsCopied);
        memset(v, 0, sizeof(*v));
        // An unnamed system variable leaves a zeroed entry, so table index and slot still match
        // for the ones after it.
        if (!sv->cText[0])
            continue;
        snprintf(v->cvName, sizeof(v->cvName), "%.31s", sv->cText);
        v->cvType = sv->cType;
        v->cvDomain = DOMAIN_LOCAL;
        v->cvSlot = (uint16_t)cSysVarsCopied;
    }
}

static int CompileVarFind(const char *name)
{
    // The first-character test filters quickly before strcmp; the first match wins, and system
    // variables sit at the lowest indexes.
    for (int i = 0; i < cVarCount; i++)
        if (cVars[i].cvName[0] == name[0] && strcmp(cVars[i].cvName, name) == 0)
            return i;
    return -1;
}

static void CompileClassify()
{
    // A keyword is checked first, then a function, then a variable, so a name in an earlier table
    // never reaches a later one.
    if ((cValue = CompileKeywordFind(cText)) >= 0) {
        cClass = TOKEN_KEYWORD;
    } else if ((cValue = FunctionFind(cText)) >= 0) {
        cClass = TOKEN_FUNCTION;
    } else if ((cValue = CompileVarFind(cText)) >= 0) {
        cClass = TOKEN_VARIABLE;
    } else {
        cClass = TOKEN_UNDEFINED;
        cValue = 0;
    }
    // The code becomes the class in the high byte with the keyword number in the low byte for
    // keywords, 0 otherwise.
    cCode = cClass << 8 | (cClass == TOKEN_KEYWORD ? cValue : 0);
}

// ---- statements ----

static void CompileKeywordStatement()
{
    // Each construct keyword is pushed back so the construct's entry position reads it again and
    // can check which one it was.
    const char *word = cText;
    switch (cValue) {
    case KEYWORD_INT: case KEYWORD_STR: case KEYWORD_THING: case KEYWORD_LOCAL:
    case KEYWORD_GLOBAL: case KEYWORD_PRIVATE: case KEYWORD_RESID: case KEYWORD_EXIT:
        CompilePushBack();
        CompileGo(P_DECL, Skw);
        break;
    case KEYWORD_IF:
        CompilePushBack();
        CompileGo(P_IF, Skw);
        break;
    case KEYWORD_WHILE:
        CompilePushBack();
        CompileGo(P_WHILE, Skw);
        break;
    case KEYWORD_STOP:
    case KEYWORD_RETURN:
        CompilePushBack();
        CompileGo(P_STOP, Skw);
        break;
    case KEYWORD_ELSE:
        CompileFail(COMPILE_ERROR_PROGRAM, "compile error: reserved word `%s' is invalid here.\n", word);
        break;
    case KEYWORD_CHAR: case KEYWORD_CONST: case KEYWORD_DOUBLE: case KEYWORD_FLOAT:
    case KEYWORD_LONG: case KEYWORD_PUBLIC: case KEYWORD_SHORT: case KEYWORD_SIGNED:
    case KEYWORD_STRUCT: case KEYWORD_TYPEDEF: case KEYWORD_UNION: case KEYWORD_UNSIGNED:
    case KEYWORD_VOID: case KEYWORD_CONTINUE:
        CompileFail(COMPILE_ERROR_PROGRAM, "compile error: reserved word `%s' not supported.\n", word);
        CodePrint(cEnabled, "^a%s", "Only `str', `int', `thing', `local', `global', and `private' are valid\n");
        CodePrint(cEnabled, "^a%s", "variable types.\n");
        break;
    default:
        CompileFail(COMPILE_ERROR_INTERNAL, "compile error: reserved word `%s' not supported\n", word);
        break;
    }
}

// Type numbers 1 to 5; 0 means the keyword is not a type, which is what the callers test.
static int CompileKeywordType(int keyword)
{
    switch (keyword) {
    case KEYWORD_INT: return 1;
    case KEYWORD_STR: return 2;
    case KEYWORD_THING: return 3;
    case KEYWORD_RESID: return 4;
    case KEYWORD_EXIT: return 5;
    default: return 0;
    }
}

static bool CompileVarTableFull()
{
    // The table is full once cVarCount reaches COMPILE_VAR_MAX, so cVars[cVarCount] is in range
    // whenever this returns false.
    if (cVarCount <= COMPILE_VAR_MAX - 1)
        return false;
    CompileFail(COMPILE_ERROR_INTERNAL,
                "compile error: variable table full. You've got too many variables!\n");
    return true;
}

// Starts a table entry (not yet counted) with a domain and its slot.
static void CompileVarStart(int domain, int type)
{
    // The entry is written at cVarCount, but the count rises only when P_DECL_NAME accepts a name.
    CompileVar *v = &cVars[cVarCount];
    memset(v, 0, sizeof(*v));
    v->cvDomain = (int16_t)domain;
    v->cvType = (int16_t)type;
    // Only locals take a slot, numbered upward from the system variable count.
    v->cvSlot = domain == DOMAIN_LOCAL ? (uint16_t)cNextSlot++ : 0;
}

static void CompileDeclaration()
{
    switch (cPos) {
    case P_DECL:
        if (CompileVarTableFull())
            return;
        // A type keyword in first place means a local of that type; it is pushed back so
        // P_DECL_TYPE reads it again. A domain word is consumed, and its type keyword follows.
        if (CompileKeywordType(cValue)) {
            CompileVarStart(DOMAIN_LOCAL, 0);
            CompilePushBack();
        } else if (cValue == KEYWORD_LOCAL) {
            CompileVarStart(DOMAIN_LOCAL, 0);
        } else if (cValue == KEYWORD_GLOBAL || cValue == KEYWORD_PRIVATE) {
            CompileVarStart(cValue == KEYWORD_GLOBAL ? DOMAIN_GLOBAL : DOMAIN_PRIVATE, 0);
        } else {
            CompileFail(COMPILE_ERROR_INTERNAL,
                        "compile error: unrecognized variable domain `%s'. This should not happen.\n"
                        "Record your program and this message, and contact your Sys Admin.\n",
                        cText);
            return;
        }
        CompileGo(P_DECL_TYPE, Skw);
        break;
    case P_DECL_TYPE:
        if (!CompileKeywordType(cValue)) {
            CompileFail(COMPILE_ERROR_INTERNAL,
                        "compile error: unrecognized variable type `%s'. This should not happen.\n"
                        "Record your program and this message, and contact your Sys Admin.\n",
                        cText);
            return;
        }
        // Trace of `int a, b;`: P_DECL pushes back `int`, this sets type 1, P_DECL_NAME stores a,
        // the comma starts b with the same domain and type, and ';' returns.
        cVars[cVarCount].cvType = (int16_t)CompileKeywordType(cValue);
        CompileGo(P_DECL_NAME, Sname);
        break;
    case P_DECL_NAME:
        // A name already in the table classifies as a variable; that is how a repeated declaration
        // is caught, including one that reuses a system variable name.
        if (cClass == TOKEN_VARIABLE) {
            CompileFail(COMPILE_ERROR_PROGRAM, "compile error: variable `%s' is already defined!\n", cText);
        } else if (strlen(cText) > COMPILE_VAR_NAME_MAX) {
            CompileFail(COMPILE_ERROR_PROGRAM,
                        "compile error: variable name `%s' exceeds length limit of %i chars.\n", cText,
                        COMPILE_VAR_NAME_MAX);
        } else {
            // The length check above limits the name to COMPILE_VAR_NAME_MAX characters, which
            // with its zero fits cvName.
            strcpy(cVars[cVarCount++].cvName, cText);
            CompileGo(P_DECL_NEXT, Snext);
        }
        break;
    case P_DECL_NEXT:
        if (cClass == TOKEN_SEMICOLON) {
            CompileReturn();
        } else if (!CompileVarTableFull()) {
            // The next name takes the previous entry's domain and type; a local also gets the next
            // slot.
            const CompileVar &previous = cVars[cVarCount - 1];
            CompileVarStart(previous.cvDomain, previous.cvType);
            CompileGo(P_DECL_NAME, Sname);
        }
        break;
    }
}

// The checks on the condition of an if or a while.
static bool CompileCondition(const char *keyword)
{
    // The condition must yield a value whose type set includes int; the first failure is the one
    // reported.
    if (!(cFlags & FLAG_VALUE))
        CompileFail(COMPILE_ERROR_PROGRAM, "compile error: empty `%s' (nothing to evaluate)\n", keyword);
    else if (!(cTypes & TYPE_INT))
        CompileFail(COMPILE_ERROR_PROGRAM, "compile error: `if' must have integer expression!\n");
    return !cResult;
}

// Fills the 16-bit target of the jump emitted at the popped position.
static void CompilePatchJump(int target)
{
    // The popped value is the output position of the jump opcode; its 16-bit target follows at the
    // next byte.
    int at = CompilePopValue();
    CompilePatch16(at + 1, target);
}

// ---- expressions ----

static void CompileFailIntOnly()
{
    CompileFail(COMPILE_ERROR_PROGRAM, "compile error: can only use this operator on `int' types.\n");
}

static void CompileFailLvalue()
{
    CompileFail(COMPILE_ERROR_PROGRAM,
                "compile error: modifiable lvalue (ie a variable) is needed to use ++ or --\n");
}

// The type and flag restrictions waiting for an operand.
static void CompilePushRestrictions(int types, int flags)
{
    // Types are pushed before flags; CompileApplyRestrictions pops them in reverse.
    CompilePushValue(types);
    CompilePushValue(flags);
}

static bool CompileApplyRestrictions()
{
    // The waiting masks are ANDed into the operand's sets; an empty type set means no type
    // satisfies both sides.
    cFlags &= CompilePopValue();
    cTypes &= CompilePopValue();
    if (!cResult && !cTypes)
        CompileFail(COMPILE_ERROR_PROGRAM, "compile error: incompatible data types.\n");
    return !cResult;
}

// An operator after an operand.
static void CompileOperator()
{
    int code = cCode;
    if (code == TOKEN_OP_NOT || code == TOKEN_OP_COMPLEMENT) {
        // Unary only: after an operand they would leave an extra value behind.
        CompileFail(COMPILE_ERROR_PROGRAM, "compile error: unexpected operator.\n");
        return;
    }
    if (!CompileApplyRestrictions())
        return;
    // An operator's token code less 0x200 is used as its opcode, so ++ and -- read after an
    // operand become the postfix opcodes CompileEmit accepts.
    int op = code - 0x200;
    if (code >= TOKEN_OP_SHR_ASSIGN && code <= TOKEN_OP_ASSIGN) {
        if (!(cFlags & FLAG_LVALUE)) {
            CompileFail(COMPILE_ERROR_PROGRAM, "compile error: invalid lvalue in expression <lvalue>=<rvalue>\n");
            return;
        }
        if (code != TOKEN_OP_ASSIGN && !(cTypes & TYPE_INT)) {
            CompileFailIntOnly();
            return;
        }
        // The operator waits on the stack with the left side's flags and types above it; the right
        // side is parsed as a whole expression, so a = b = c assigns b = c first.
        CompilePush(op, 0);
        CompilePushValue(cFlags);
        CompilePushValue(cTypes);
        CompileCall(P_EXPRESSION, Sop, P_ASSIGN_END, Send);
    } else if ((code == TOKEN_OP_EQ || code == TOKEN_OP_NE) && !(cTypes & TYPE_INT)) {
        CompilePush(op, 0);
        CompilePushValue(cFlags);
        CompilePushValue(cTypes);
        CompileCall(P_EXPRESSION, Sop, P_EQUAL_END, Send);
    } else if (code == TOKEN_OP_INC || code == TOKEN_OP_DEC) {
        if (!(cTypes & TYPE_INT)) {
            CompileFailIntOnly();
            return;
        }
        if (!(cFlags & FLAG_LVALUE)) {
            CompileFailLvalue();
            return;
        }
        // A postfix step is emitted at once; its result is no longer an lvalue but counts as an
        // assignment, so `a++;` passes the statement check.
        CompileEmit(op, 0);
        cFlags = (cFlags & ~(FLAG_LVALUE | FLAG_CALL)) | FLAG_ASSIGNED;
        // P_OPERATOR expects a restriction pair waiting for each operand, so a new pair replaces
        // the one just used.
        CompilePushRestrictions(cTypes, cFlags);
    } else {
        if (!(cTypes & TYPE_INT)) {
            CompileFailIntOnly();
            return;
        }
        // A binary result is a plain value; the pushed types ask the right operand to share the
        // left one's types, int here.
        cFlags &= ~(FLAG_ASSIGNED | FLAG_LVALUE | FLAG_CALL);
        CompilePush(op, 0);
        CompilePushRestrictions(cTypes, cFlags);
        // The right operand is parsed in its own frame; afterwards P_OPERATOR may read another
        // operator or end the expression.
        CompileCall(P_OPERAND, Sop, P_OPERATOR, Safter);
    }
}

static void CompileExpressionEnd()
{
    switch (cPos) {
    case P_OPERATOR:
        if (!CompileApplyRestrictions())
            return;
        break;
    case P_ASSIGN_END:
    case P_EQUAL_END: {
        bool assign = cPos == P_ASSIGN_END;
        // Flags were pushed before types, so the left side's types come off first.
        int leftTypes = CompilePopValue();
        if (!cResult && !(leftTypes & cTypes)) {
            CompileFail(COMPILE_ERROR_PROGRAM, "compile error: %s involves incompatible data types.\n",
                        assign ? "assignment" : "equality");
            return;
        }
        int leftFlags = CompilePopValue();
        if (!cResult && !(cFlags & FLAG_VALUE)) {
            CompileFail(COMPILE_ERROR_PROGRAM, "compile error: invalid rvalue in expression <lvalue>=<rvalue>\n");
            return;
        }
        if (assign) {
            // The assignment result keeps the types both sides share and is marked assigned, so `a
            // = b;` is a valid statement.
            cTypes &= leftTypes;
            cFlags = (leftFlags & cFlags) | FLAG_ASSIGNED;
        } else {
            // A comparison yields an int that is neither assignable nor an assignment.
            cTypes = TYPE_INT;
            cFlags = leftFlags & cFlags & ~(FLAG_ASSIGNED | FLAG_LVALUE | FLAG_CALL);
        }
        break;
    }
    }
    // The waiting operators are emitted after the right operand's code; the ending token is pushed
    // back for the construct being returned to.
    CompileEmitPending();
    CompilePushBack();
    CompileReturn();
}

static void CompilePrefix()
{
    int op;
    // A leading '-' becomes negation; any operator outside these five fails when it begins an
    // operand.
    switch (cCode) {
    case TOKEN_OP_DEC: op = OP_PREDEC; break;
    case TOKEN_OP_INC: op = OP_PREINC; break;
    case TOKEN_OP_COMPLEMENT: op = OP_COMPLEMENT; break;
    case TOKEN_OP_SUB: op = OP_NEG; break;
    case TOKEN_OP_NOT: op = OP_NOT; break;
    default:
        CompileFail(COMPILE_ERROR_PROGRAM, "compile error: unexpected operator.\n");
        return;
    }
    CompilePush(op, 0);
    // Only one operand follows, so a prefix binds tighter than any binary operator: `-a + b`
    // negates a alone.
    CompileCall(P_OPERAND, Sop, P_PREFIX_END, Safter);
}

static void CompilePrefixEnd()
{
    // The token after the operand is pushed back; the prefix opcode pushed by CompilePrefix is now
    // the top item.
    CompilePushBack();
    int op = CompilePop().ciOp;
    if ((op == OP_PREDEC || op == OP_PREINC) && !(cFlags & FLAG_LVALUE)) {
        CompileFailLvalue();
        return;
    }
    if (!(cTypes & TYPE_INT)) {
        CompileFailIntOnly();
        return;
    }
    // Each prefix result loses lvalue and call and is marked assigned.
    cFlags = (cFlags & ~(FLAG_LVALUE | FLAG_CALL)) | FLAG_ASSIGNED;
    CompileEmit(op, 0);
    CompileReturn();
}

static void CompileVariable()
{
    // cValue is the table index CompileClassify found.
    const CompileVar &v = cVars[cValue];
    int op;
    switch (v.cvDomain) {
    case DOMAIN_LOCAL: op = OP_PUSHL; break;
    case DOMAIN_GLOBAL: op = OP_PUSHG; break;
    case DOMAIN_PRIVATE: op = OP_PUSHP; break;
    default:
        CompileFail(COMPILE_ERROR_INTERNAL,
                    "internal error (compile): Unknown domain for `%s'.\nThis shouldn't happen. Notify your Sys Admin.\n",
                    v.cvName);
        return;
    }
    if (v.cvType < 1 || v.cvType > 5) {
        CompileFail(COMPILE_ERROR_INTERNAL,
                    "internal error (compile): Unknown variable type for `%s'.\nThis shouldn't happen. Notify your Sys Admin.\n",
                    v.cvName);
        return;
    }
    CompileEmit(op, v.cvSlot);
    // Type number t becomes bit 1 << t, so a str variable (type 2) gives 0x04.
    cTypes = 1 << v.cvType;
    // A system variable whose slot is below CodeSysVarStaticCount is readable but not assignable.
    bool constant = cValue < cSysVarNum && v.cvSlot < CodeSysVarStaticCount();
    cFlags = FLAG_VALUE | (constant ? 0 : FLAG_LVALUE);
    CompileReturn();
}

static void CompileNumber()
{
    uint32_t value = 0;
    // Digits accumulate in unsigned 32-bit arithmetic, which wraps; "4294967295" becomes -1 after
    // the cast and is emitted as pushv4.
    for (const char *d = cText; *d; d++)
        value = value * 10 + (uint32_t)(*d - '0');
    CompileEmitConst((int32_t)value);
    cTypes = TYPE_INT;
    cFlags = FLAG_VALUE;
    CompileReturn();
}

static void CompileString()
{
    // The constant's handle goes into the pushpt operand; that reference is the one
    // CodeReleaseRange later drops.
    SStr *s = SStrCreate(cText, -1, 1);
    CompileEmit(OP_PUSHPT, (int32_t)SStrGetHandle(s));
    cTypes = TYPE_STR;
    cFlags = FLAG_VALUE;
    CompileReturn();
}

// ---- function calls ----

static void CompileCallStart()
{
    const FunctionDef *fn = FunctionGet(cValue);
    // The call waits as a pending execr above the return type and the enclosing call's argument
    // count, so nested calls restore it.
    CompilePush(OP_EXECR, cValue);
    CompilePushValue(fn->fdReturnType);
    CompilePushValue(cArgCount);
    // Counts the first argument in advance; P_EXPRESSION sets it to 0 when ')' follows '(' at
    // once.
    cArgCount = 1;
    int n = FunctionParamCount(fn);
    if (n > 0) {
        // One triple of type, allowed set and position per parameter is pushed, last parameter
        // first, so the first parameter's triple is on top; each argument's return pops position
        // and set, and CompileArgument pops the type.
        CompilePushValue(fn->fdParamTypes[n - 1]);
        CompilePushValue((int32_t)Sarg);
        CompilePushValue(P_ARG_LAST);
        for (int i = n - 2; i >= 0; i--) {
            CompilePushValue(fn->fdParamTypes[i]);
            CompilePushValue((int32_t)Sarg);
            CompilePushValue(P_ARG);
        }
    } else {
        CompilePushValue((int32_t)Sarg);
        CompilePushValue(P_ARG_NONE);
    }
    // This frame is closed when the first argument's expression returns.
    CompileUpStack();
    CompileGo(P_CALL_OPEN, Sopen);
}

static bool CompileArgCheck(int type)
{
    // The parameter type number is tested as a bit of the argument's type set, the same encoding
    // variables use.
    if (!(cFlags & FLAG_VALUE) || !(cTypes & (int)(1u << type)))
        CompileFail(COMPILE_ERROR_PROGRAM, "compile error: data type of parameter to function is incorrect.\n");
    return !cResult;
}

static void CompileNextArg()
{
    cArgCount++;
    CompileUpStack();
    CompileGo(P_EXPRESSION, Sop);
}

static void CompileCallEnd()
{
    // The count is emitted right before the call so CompileEmit can read it from cLastConst.
    CompileEmitConst(cArgCount);
    cArgCount = CompilePopValue();
    // The call's value takes the function's return type as a type bit.
    cTypes = 1 << CompilePopValue();
    cFlags = FLAG_VALUE | FLAG_CALL;
    CompileItem execr = CompilePop();
    if (cResult)
        return;
    CompileEmit(execr.ciOp, execr.ciValue);
    CompileReturn();
}

static void CompileArgument()
{
    bool comma = cClass == TOKEN_COMMA;
    if (cPos == P_ARG_NONE) {
        // With no parameters, only an immediate ')' is accepted, which leaves the count at 0.
        if (comma || cArgCount != 0)
            CompileFail(COMPILE_ERROR_PROGRAM, "compile error: this function expects no parameters!\n");
        else
            CompileCallEnd();
        return;
    }
    int type = CompilePopValue();
    // A comma after a parameter that is not last checks the argument and moves to the next one.
    if (cPos == P_ARG && comma) {
        if (CompileArgCheck(type))
            CompileNextArg();
    } else if (cPos == P_ARG && type != FN_TYPE_ETC) {
        CompileFail(COMPILE_ERROR_PROGRAM,
                    "compile error: Brask, while I agree that, in time, our band will be\n"
                    "           most triumphant, there's too few parameters passed to this function.\n");
    } else if (comma) {
        if (type != FN_TYPE_ETC) {
            CompileFail(COMPILE_ERROR_PROGRAM,
                        "compile error: But Quib, there's too many parameters passed to this function!\n");
            return;
        }
        // An FN_TYPE_ETC last parameter re-pushes its own triple, so it accepts any number of
        // further arguments.
        CompilePushValue(type);
        CompilePushValue((int32_t)Sarg);
        CompilePushValue(P_ARG_LAST);
        CompileNextArg();
    } else if (type == FN_TYPE_ETC || CompileArgCheck(type)) {
        // Arguments matching FN_TYPE_ETC are not type-checked.
        CompileCallEnd();
    }
}

// ---- the end of the program ----

static void CompileFinish()
{
    // The popped value is the code section's end field position, pushed at P_START; the field is
    // patched to point just past the code.
    cCodeEnd = cOutPos;
    CompilePatch16(CompilePopValue(), cOutPos);
    int locals = 0, globals = 0, privates = 0;
    // Only the program's own declarations are counted, from cSysVarNum up.
    for (int i = cSysVarNum; i < cVarCount; i++) {
        locals += cVars[i].cvDomain == DOMAIN_LOCAL;
        globals += cVars[i].cvDomain == DOMAIN_GLOBAL;
        privates += cVars[i].cvDomain == DOMAIN_PRIVATE;
    }
    // Two sections follow, each a marker, a 16-bit end field filled in once its contents are
    // written, then the contents: one type byte per local, then the zero-terminated names, so
    // locals x and yz give 02 ee ee 'x' 0 'y' 'z' 0.
    if (locals) {
        CompileOutByte(CODE_SECTION_VAR_TYPES);
        int field = cOutPos;
        CompileOut16(0);
        for (int i = cSysVarNum; i < cVarCount; i++)
            if (cVars[i].cvDomain == DOMAIN_LOCAL)
                CompileOutByte(cVars[i].cvType);
        CompilePatch16(field, cOutPos);
        CompileOutByte(CODE_SECTION_VAR_NAMES);
        field = cOutPos;
        CompileOut16(0);
        for (int i = cSysVarNum; i < cVarCount; i++) {
            if (cVars[i].cvDomain != DOMAIN_LOCAL)
                continue;
            int n = (int)strlen(cVars[i].cvName) + 1;
            CompileOutReserve(n);
            memcpy(cOut + cOutPos, cVars[i].cvName, (size_t)n);
            cOutPos += n;
        }
        CompilePatch16(field, cOutPos);
    }
    if (globals) {
        CompileFail(COMPILE_ERROR_INTERNAL, "compile error: global variables unsupported.\n");
        return;
    }
    if (privates) {
        CompileFail(COMPILE_ERROR_INTERNAL, "compile error: private variables unsupported.\n");
        return;
    }
    // The info section holds the peak stack depth, the largest argument count and the number of
    // locals, each 16-bit.
    CompileOutByte(CODE_SECTION_INFO);
    int field = cOutPos;
    CompileOut16(0);
    CompileOut16(cMaxDepth);
    CompileOut16(cMaxArgs);
    CompileOut16(locals);
    CompilePatch16(field, cOutPos);
    // The end marker stops CodeFindSection's walk; cDone ends CompileRun.
    CompileOutByte(CODE_SECTION_END);
    cDone = 1;
}

// ---- the parser ----

static void CompileUnknownState(uint32_t selector)
{
    CompileFail(COMPILE_ERROR_INTERNAL,
                "internal error (compile): Unknown state 0x%08X\n"
                "Record this message and your program, and notify your Sys Admin.\n",
                selector);
}

static void CompileStep(uint32_t selector)
{
    // Dispatches on the position first and then the class; a pairing not handled falls through to
    // CompileUnknownState.
    int cls = cClass;
    switch (cPos) {
    case P_START:
        if (cls == TOKEN_EOF) {
            CompileFail(COMPILE_ERROR_PROGRAM, "compile error: nothing to compile\n");
            return;
        }
        // The code section's marker and end field are already in the output.
        CompilePushBack();
        // Output position 8 holds the code section's end field; the value stays beneath the
        // program frame until CompileFinish pops it.
        CompilePushValue(CODE_HEADER_SIZE + 1);
        // The program is parsed as one statement; the token after it goes to P_PROGRAM_END, which
        // finishes the output.
        CompileCall(P_STATEMENT, S1, P_PROGRAM_END, Sprog);
        return;
    case P_STATEMENT:
        switch (cls) {
        case TOKEN_OPERATOR: case TOKEN_LPAREN: case TOKEN_FUNCTION: case TOKEN_VARIABLE:
            CompilePushBack();
            CompileCall(P_EXPRESSION, Sop, P_STATEMENT_END, Ssemi);
            return;
        case TOKEN_LBRACE:
            // After '{', each statement returns to P_BLOCK, which starts the next one or, on '}',
            // returns from the block.
            CompileCall(P_STATEMENT, S1b, P_BLOCK, S1b);
            return;
        case TOKEN_RBRACE:
            // A '}' where a statement would begin, as in `{}`, closes this statement's frame,
            // drops its saved return to P_BLOCK, then returns from the block's own statement.
            CompileDownStack();
            CompilePop();
            CompilePop();
            CompileReturn();
            return;
        case TOKEN_SEMICOLON:
            // A lone ';' is an empty statement and emits nothing.
            CompileReturn();
            return;
        case TOKEN_KEYWORD:
            CompileKeywordStatement();
            return;
        }
        break;
    case P_STATEMENT_END:
        // An expression statement must assign or call; its leftover value is then popped.
        if (!(cFlags & (FLAG_ASSIGNED | FLAG_CALL))) {
            CompileFail(COMPILE_ERROR_PROGRAM, "compile error: this is not a valid assignment or function call.\n");
            return;
        }
        CompileEmit(OP_POP, 0);
        CompileReturn();
        return;
    case P_BLOCK:
        if (cls == TOKEN_RBRACE) {
            CompileReturn();
            return;
        }
        CompilePushBack();
        CompileCall(P_STATEMENT, S1, P_BLOCK, S1b);
        return;
    case P_DECL: case P_DECL_TYPE: case P_DECL_NAME: case P_DECL_NEXT:
        CompileDeclaration();
        return;
    case P_IF:
    case P_WHILE:
        // Re-reads the keyword CompileKeywordStatement pushed back, then expects '('.
        if (cls == TOKEN_KEYWORD && cValue == (cPos == P_IF ? KEYWORD_IF : KEYWORD_WHILE)) {
            CompileGo(cPos == P_IF ? P_IF_OPEN : P_WHILE_OPEN, Sopen);
            return;
        }
        break;
    case P_IF_OPEN:
        // Sopt also allows an immediate ')', which yields an empty condition that CompileCondition
        // reports.
        CompileCall(P_EXPRESSION, Sopt, P_IF_CLOSE, Sclose);
        return;
    case P_WHILE_OPEN:
        // The loop start waits as a pending goto; the condition's own frame keeps it from being
        // emitted until P_WHILE_BODY.
        CompilePush(OP_GOTO, cOutPos);   // the jump back that closes the loop
        CompileCall(P_EXPRESSION, Sopt, P_WHILE_CLOSE, Sclose);
        return;
    case P_IF_CLOSE:
    case P_WHILE_CLOSE: {
        bool isIf = cPos == P_IF_CLOSE;
        if (!CompileCondition(isIf ? "if" : "while"))
            return;
        // The position of ifz or whilez is saved so its target can be patched once the body ends.
        CompilePushValue(cOutPos);
        CompileEmit(isIf ? OP_IFZ : OP_WHILEZ, 0);
        CompileCall(P_STATEMENT, S1, isIf ? P_IF_BODY : P_WHILE_BODY, Sbody);
        return;
    }
    case P_IF_BODY:
        if (cls == TOKEN_KEYWORD && cValue == KEYWORD_ELSE) {
            // With else, ifz jumps just past the 3-byte goto about to be written: ifz at 0x20,
            // body ending at 0x30, goto at 0x30, else body from 0x33.
            CompilePatchJump(cOutPos + 3);
            CompilePushValue(cOutPos);
            CompileEmit(OP_GOTO, 0);
            CompileCall(P_STATEMENT, S1, P_ELSE_BODY, Sbody);
            return;
        }
        [[fallthrough]];
    case P_ELSE_BODY:
        // Without else, or at the end of the else body, the saved jump targets the current
        // position; the token is pushed back for the next statement.
        CompilePatchJump(cOutPos);
        CompilePushBack();
        CompileReturn();
        return;
    case P_WHILE_BODY: {
        // whilez skips the 3-byte goto that closes the loop, so a false condition leaves it.
        CompilePatchJump(cOutPos + 3);
        // The pending goto carries the loop start saved at P_WHILE_OPEN; emitting it jumps back to
        // test the condition again.
        CompileItem loop = CompilePop();
        if (cResult)
            return;
        CompileEmit(loop.ciOp, loop.ciValue);
        CompilePushBack();
        CompileReturn();
        return;
    }
    case P_STOP:
        if (cls == TOKEN_KEYWORD && (cValue == KEYWORD_STOP || cValue == KEYWORD_RETURN)) {
            // stop and return both emit stop; P_STOP_END then takes the ';'.
            CompileEmit(OP_STOP, 0);
            CompileGo(P_STOP_END, Ssemi);
            return;
        }
        break;
    case P_STOP_END:
        CompileReturn();
        return;
    case P_EXPRESSION:
        // A ')' at once is an empty expression: zero types and flags let the caller detect it, and
        // a count of 0 marks an empty argument list.
        if (cls == TOKEN_RPAREN) {
            cArgCount = 0;
            cTypes = 0;
            cFlags = 0;
            CompilePushBack();
            CompileReturn();
            return;
        }
        CompilePushBack();
        // Each expression starts with restrictions that allow any type and flag.
        CompilePushRestrictions(TYPE_ALL, FLAG_ALL);
        CompileCall(P_OPERAND, Sop, P_OPERATOR, Safter);
        return;
    case P_OPERATOR:
        if (cls == TOKEN_OPERATOR) {
            CompileOperator();
            return;
        }
        CompileExpressionEnd();
        return;
    case P_ASSIGN_END:
    case P_EQUAL_END:
        CompileExpressionEnd();
        return;
    case P_CALL:
        CompileCallStart();
        return;
    case P_CALL_OPEN:
        // The '(' is consumed; the first argument is parsed inside the frame CompileCallStart
        // opened.
        CompileGo(P_EXPRESSION, Sopt);
        return;
    case P_ARG:
    case P_ARG_LAST:
    case P_ARG_NONE:
        CompileArgument();
        return;
    case P_OPERAND:
        switch (cls) {
        case TOKEN_OPERATOR: CompilePrefix(); return;
        // The parenthesized expression returns to P_PAREN_CLOSE, which takes the ')' and leaves a
        // result that is neither assignable nor a call.
        case TOKEN_LPAREN: CompileCall(P_EXPRESSION, Sopt, P_PAREN_CLOSE, Sclose); return;
        case TOKEN_STRING: CompileString(); return;
        case TOKEN_NUMBER: CompileNumber(); return;
        case TOKEN_VARIABLE: CompileVariable(); return;
        case TOKEN_FUNCTION:
            CompilePushBack();
            // The name is pushed back for P_CALL, where CompileCallStart uses cValue as the
            // registry index.
            CompileGo(P_CALL, Sfn);
            return;
        }
        break;
    case P_PAREN_CLOSE:
        cFlags &= ~(FLAG_LVALUE | FLAG_CALL);
        CompileReturn();
        return;
    case P_PREFIX_END:
        CompilePrefixEnd();
        return;
    case P_PROGRAM_END:
        CompileFinish();
        return;
    }
    CompileUnknownState(selector);
}

// Takes the next token, the pushed-back one if any; false after an error.
static bool CompileNextToken()
{
    // A pushed-back token is restored by CompileRegetToken; cClass and cValue are not recomputed
    // here.
    if (CompileTokenPending()) {
        if (CompileRegetToken())
            cResult = COMPILE_ERROR_INTERNAL;
        return !cResult;
    }
    int error = CompileGetToken(cText, &cCode, TOKEN_TEXT_SIZE);
    switch (error) {
    case 0:
        break;
    case LEX_ERROR_EOF:
        CompileFail(COMPILE_ERROR_PROGRAM, "parse error (EOF): %s\n", cText);
        return false;
    case LEX_ERROR_SYNTAX:
        CompileFail(COMPILE_ERROR_PROGRAM, "parse error (SYNTAX): %s\n", cText);
        return false;
    case LEX_ERROR_OVERFLOW:
        CompileFail(COMPILE_ERROR_PROGRAM,
                    "parse error (OVERFLOW): Comment or string way way too long!! I can't take it!\n");
        return false;
    default:
        CompileFail(COMPILE_ERROR_PROGRAM, "parse error (unknown): %s\n", cText);
        return false;
    }
    // The class is the high byte of the token code; identifiers are further classified as keyword,
    // function, variable or undefined.
    cClass = cCode >> 8;
    cValue = 0;
    if (cClass == TOKEN_IDENT)
        CompileClassify();
    return true;
}

// The comment token: kept as a `text` instruction, or dropped with a warning.
static void CompileComment()
{
    // Comments bypass CompileStep, so they never change the parser position; kept ones go straight
    // into the output.
    if (!cSaveComment) {
        CodePrint(cEnabled, "^a%s", "compile warning: comments are turf'd.\n");
        return;
    }
    // The text's zero is copied too, which CodeOperandSize relies on to find the end.
    int n = (int)strlen(cText) + 1;
    CompileOutByte(OP_TEXT);
    CompileOutReserve(n);
    memcpy(cOut + cOutPos, cText, (size_t)n);
    cOutPos += n;
}

static void CompileBegin(const char *source, int enabled)
{
    // Locals are numbered after the system variables, so slot numbers match the names
    // CodeSlotNames lists.
    CompileCopySysVars();
    cSysVarNum = cSysVarsCopied;
    cVarCount = cSysVarNum;
    cNextSlot = cSysVarNum;
    cOutPos = 0;
    cDepth = cMaxDepth = cMaxArgs = 0;
    cLastConst = 0;
    cArgCount = 0;
    cTypes = cFlags = 0;
    cStackTop = 0;
    cFrameCount = 0;
    // Opens the bottom frame at stack height 0.
    CompileUpStack();
    cEnabled = enabled;
    cResult = 0;
    cDone = 0;
    cCodeEnd = 0;
    CompileLexBegin(source, enabled);
    static const char marker[CODE_HEADER_SIZE] = {'<', 'c', 'o', 'd', 'e', '>', 0};
    CompileOutReserve(CODE_HEADER_SIZE);
    memcpy(cOut, marker, CODE_HEADER_SIZE);
    cOutPos = CODE_HEADER_SIZE;
    // The code section opens here, so a comment kept before the first
    // statement still lands inside it.
    CompileOutByte(CODE_SECTION_CODE);
    CompileOut16(0);
    CompileGo(P_START, S0);
}

static int CompileRun()
{
    while (!cDone) {
        if (!CompileNextToken())
            break;
        // The selector is used only in debug output and in the unknown-state message.
        uint32_t selector = (uint32_t)cPos << 8 | (uint32_t)cClass;
        if (cDebugComp)
            CodePrint(cEnabled, "^a  0x%08X : %04X `%s'\n", selector, cCode, cText);
        // A token whose class is not in the allowed set stops the compilation, with wording naming
        // the token.
        if (!(cAllowed & (1u << cClass))) {
            char wording[TOKEN_TEXT_SIZE + 64];
            CompileTokenWording(cClass, cText, wording, sizeof(wording));
            CompileFail(COMPILE_ERROR_PROGRAM, "compile error: %s is invalid here.\n", wording);
            break;
        }
        if (cClass == TOKEN_COMMENT)
            CompileComment();
        else
            CompileStep(selector);
        if (cResult)
            break;
        // Offsets are 16-bit: a longer program would wrap its jump targets.
        if (cOutPos - 1 > CODE_PROGRAM_MAX) {
            CompileFail(COMPILE_ERROR_INTERNAL, "compile error: compiled program exceeds %i bytes.\n",
                        CODE_PROGRAM_MAX);
            break;
        }
    }
    return cResult;
}

int CodeCompile(SStr *source, SStr **result, int enabled)
{
    if (result)
        *result = nullptr;
    CompileBegin(source && source->sText ? source->sText : "", enabled);
    int rc = CompileRun();
    // When CompileFinish never ran, the code is taken to reach the end of the output.
    int codeEnd = cCodeEnd ? cCodeEnd : cOutPos;
    if (rc) {
        // The string constants of the dropped output are let go.
        CodeReleaseRange(cOut, CODE_HEADER_SIZE + 3, codeEnd);
        return rc;
    }
    // The length passed leaves out the final section-end byte.
    SStr *program = SStrCreate((const char *)cOut, cOutPos - 1, 1);
    if (program->sNum > 1) {
        // An equal program existed already and holds its own references.
        CodeReleaseRange(cOut, CODE_HEADER_SIZE + 3, codeEnd);
    }
    // Without a place to return it, the new program is released at once.
    if (result)
        *result = program;
    else
        SStrFree(program);
    return COMPILE_OK;
}

int CodeCompileProperty(PROPERTY *prop, int enabled)
{
    // Only names starting with '@' are compiled; a property already holding a program is left as
    // it is.
    if (!prop->pName || prop->pName->sText[0] != '@')
        return COMPILE_ERROR_PROGRAM;
    if (CodeIsCompiled(prop))
        return COMPILE_OK;
    SStr *program;
    int rc = CodeCompile(prop->pValue, &program, enabled);
    if (rc)
        return rc;
    // The source text is released and the property takes the compiled program.
    SStrFree(prop->pValue);
    prop->pValue = program;

    int length = prop->pName->sLength;
    char *lower = (char *)MemAlloc((size_t)length + 1);
    // The loop also copies the byte at sText[length], so the lower-cased copy keeps a terminator.
    for (int i = 0; i <= length; i++)
        lower[i] = (char)tolower((unsigned char)prop->pName->sText[i]);
    SStr *name = SStrCreate(lower, length, 1);
    MemFree(lower, length + 1);
    SStrFree(prop->pName);
    prop->pName = name;
    return COMPILE_OK;
}
