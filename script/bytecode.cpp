// Compiled programs: finding sections, walking instructions, releasing the
// string constants, and the disassembly and hex-dump listings.
#include "script/bytecode.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "script/interp.h"
#include "script/lex.h"
#include "script/registry.h"
#include "script/sstr.h"
#include "script/sysvar.h"

// Seven bytes, the six marker characters and a zero; CodeIsProgram compares all seven, and
// CompileBegin writes the same seven bytes at the start of each compiled output.
static const char codeMarker[CODE_HEADER_SIZE] = {'<', 'c', 'o', 'd', 'e', '>', 0};

bool CodeIsProgram(const SStr *s)
{
    // A null string gives false, and the length must be at least 8: the seven marker bytes plus at
    // least one byte after them, so a string holding only the marker and its zero is not a
    // program.
    return s && s->sLength >= CODE_HEADER_SIZE + 1 &&
           memcmp(s->sText, codeMarker, CODE_HEADER_SIZE) == 0;
}

bool CodeIsCompiled(const PROPERTY *prop)
{
    // Both tests must hold: the name must start with '@' and the value must pass CodeIsProgram; a
    // null property, name or value gives false.
    return prop && prop->pName && prop->pName->sText[0] == '@' && CodeIsProgram(prop->pValue);
}

// Each section is a marker byte followed by a 16-bit little-endian field giving the offset just
// past the section, where the next marker sits; for example a code section at 7 whose field reads
// 0x0020 puts the next marker at 0x20.
int CodeFindSection(const uint8_t *bytes, int length, int marker)
{
    int at = CODE_HEADER_SIZE;
    while (at < length && bytes[at] != CODE_SECTION_END) {
        if (bytes[at] == marker)
            return at + 3 <= length ? at : -1;
        if (at + 3 > length)
            return -1;
        int next = CodeRead16(bytes + at + 1);
        // Requiring each step to move strictly forward ensures the walk ends even on corrupt
        // bytes.
        if (next <= at)
            return -1;   // a chain that does not move on is not a section list
        at = next;
    }
    // A CODE_SECTION_END marker, or an offset at or past length, ends the search without a match.
    return -1;
}

// Returns the operand bytes after the opcode, excluding the opcode itself; any opcode not listed
// here is taken to have no operand.
int CodeOperandSize(const uint8_t *bytes, int pos, int end)
{
    int size;
    switch (bytes[pos]) {
    case OP_PUSHV1:
        size = 1;
        break;
    case OP_EXEC:
    case OP_EXECR:
    case OP_PUSHV2:
    case OP_PUSHL:
    case OP_GOTO:
    case OP_IFZ:
    case OP_WHILEZ:
        size = 2;
        break;
    case OP_PUSHV:
    case OP_PUSHV4:
    case OP_PUSHPT:
        size = 4;
        break;
    case OP_TEXT: {
        // The text runs to the first zero found between pos + 1 and end; no zero in that range
        // makes the instruction unreadable.
        const void *zero = pos + 1 < end ? memchr(bytes + pos + 1, 0, (size_t)(end - pos - 1)) : nullptr;
        if (!zero)
            return -1;
        // Counts the text and its zero: a text opcode at 10 followed by "hi" and a zero finds the
        // zero at 13, so size is 3.
        size = (int)((const uint8_t *)zero - (bytes + pos)); // the text and its zero byte
        break;
    }
    default:
        size = 0;
        break;
    }
    // The opcode and its whole operand must lie before end; for example a pushv4 starting three
    // bytes before end gives -1.
    return pos + 1 + size <= end ? size : -1;
}

void CodeReleaseRange(const uint8_t *bytes, int start, int end)
{
    // Walks instruction by instruction using CodeOperandSize; the first instruction that would run
    // past end stops the walk, and nothing after it is released.
    for (int pos = start; pos < end;) {
        int size = CodeOperandSize(bytes, pos, end);
        if (size < 0)
            return;
        // Each pushpt operand is a 32-bit string handle; one SStrFree per pushpt pairs with the
        // one SStrCreate that CompileString made for that constant.
        if (bytes[pos] == OP_PUSHPT)
            SStrFree(SStrFromHandle((uint32_t)CodeRead32(bytes + pos + 1)));
        pos += 1 + size;
    }
}

void CodeReleaseConstants(const SStr *s)
{
    // Any string that is not a program returns here untouched, so this can be called for every
    // released string.
    if (!CodeIsProgram(s))
        return;
    // The interpreter is told before the constants are freed.
    InterpForgetProgram(s);
    const uint8_t *bytes = (const uint8_t *)s->sText;
    int code = CodeFindSection(bytes, s->sLength, CODE_SECTION_CODE);
    if (code < 0)
        return;
    // The code section starts 3 bytes past its marker, and its end field is clamped to the string
    // length so the walk never reads past the string.
    int end = CodeRead16(bytes + code + 1);
    CodeReleaseRange(bytes, code + 3, end < s->sLength ? end : s->sLength);
}

// ---- disassembly ----

static const char *const codeOperatorText[] = {
    ">>=", "<<=", "|=", "\\=", "&=", "-=", "+=", "%=", "/=", "*=", "=", "||", "&&", "|", "\\",
    "&",   "==",  "!=", ">=",  ">",  "<=", "<",  ">>", "<<", "-",  "+",  "%",  "/",  "*",
};
// Ties the table to opcodes 32 through 60: index op - OP_SHR_ASSIGN, so ">>=" is 32, "=" is 42 and
// "*" is 60.
static_assert(sizeof(codeOperatorText) / sizeof(codeOperatorText[0]) == OP_MUL - OP_SHR_ASSIGN + 1);

static const char *CodeParamTypeText(int type)
{
    switch (type) {
    case FN_TYPE_INT: return "^Rint";
    case FN_TYPE_STR: return "^Rstr";
    case FN_TYPE_THING: return "^Rthing";
    case FN_TYPE_RESID: return "^Rresid";
    case FN_TYPE_EXIT: return "^Rexit";
    case FN_TYPE_ETC: return "^Retc...";
    default: return "^R???";
    }
}

static void CodeAppend(std::string &line, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

static void CodeAppend(std::string &line, const char *fmt, ...)
{
    // Output longer than the 1100-byte buffer is cut short by vsnprintf rather than written past
    // it.
    char text[1100];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    line += text;
}

const char *CodeOperatorText(int op)
{
    // Opcodes outside 32 through 60 give an empty string, never null.
    return op >= OP_SHR_ASSIGN && op <= OP_MUL ? codeOperatorText[op - OP_SHR_ASSIGN] : "";
}

// Slot names: the system variables, then the program's own locals.
std::vector<std::string> CodeSlotNames(const uint8_t *bytes, int length)
{
    // System variables come first so that a slot number indexes this list directly: the compiler
    // numbers a program's locals from the system variable count upward.
    std::vector<std::string> names;
    for (int i = 0; i < CodeSysVarCount(); i++)
        names.emplace_back(CodeSysVarGet(i)->cText, strnlen(CodeSysVarGet(i)->cText, 31));
    int section = CodeFindSection(bytes, length, CODE_SECTION_VAR_NAMES);
    if (section >= 0) {
        int end = CodeRead16(bytes + section + 1);
        // The section's end field is clamped to the string length.
        if (end > length)
            end = length;
        for (int at = section + 3; at < end;) {
            const void *zero = memchr(bytes + at, 0, (size_t)(end - at));
            // Names are zero-separated; a last name with no zero is taken up to end.
            int n = zero ? (int)((const uint8_t *)zero - (bytes + at)) : end - at;
            names.emplace_back((const char *)bytes + at, (size_t)n);
            // Skips the name and its zero.
            at += n + 1;
        }
    }
    return names;
}

static void CodeCallText(std::string &line, const uint8_t *operand, const char *mnemonic)
{
    int index = CodeRead16(operand);
    const FunctionDef *fn = FunctionGet(index);
    CodeAppend(line, " ^a%02X %02X       ^C%s%s(", operand[0], operand[1], mnemonic,
               fn ? fn->fdName : "???");
    int n = fn ? FunctionParamCount(fn) : 0;
    for (int i = 0; i < n; i++)
        CodeAppend(line, "%s%s", i ? "^C," : "", CodeParamTypeText(fn->fdParamTypes[i]));
    line += "^C)\n";
}

// The listing text of one instruction after its offset and opcode.
static void CodeInstructionText(std::string &line, const uint8_t *bytes, int pos,
                                const std::vector<std::string> &names)
{
    int op = bytes[pos];
    const uint8_t *o = bytes + pos + 1;
    switch (op) {
    case OP_NULL: line += "             ^Cnull ^r<this should ^ynot^r happen>\n"; break;
    case OP_STOP: line += "             ^Cstop\n"; break;
    case OP_EXEC: CodeCallText(line, o, "exec   "); break;
    case OP_EXECR: CodeCallText(line, o, "execr  "); break;
    // Both 32-bit pushes read their operand as a signed value and differ only in the mnemonic
    // shown.
    case OP_PUSHV:
    case OP_PUSHV4:
        CodeAppend(line, " ^a%02X %02X %02X %02X ^C%s %i\n", o[0], o[1], o[2], o[3],
                   op == OP_PUSHV ? "pushv " : "pushv4", CodeRead32(o));
        break;
    case OP_PUSHV1: CodeAppend(line, " ^a%02X          ^Cpushv1 %i\n", o[0], o[0]); break;
    case OP_PUSHV2:
        CodeAppend(line, " ^a%02X %02X       ^Cpushv2 %i\n", o[0], o[1], CodeRead16(o));
        break;
    case OP_PUSHL: {
        // A slot number beyond the known names shows an empty name.
        size_t slot = (size_t)CodeRead16(o);
        CodeAppend(line, " ^a%02X %02X       ^Cpushl  ^R%s\n", o[0], o[1],
                   slot < names.size() ? names[slot].c_str() : "");
        break;
    }
    case OP_PUSHPT: {
        uint32_t handle = (uint32_t)CodeRead32(o);
        SStr *s = SStrFromHandle(handle);
        // The handle is printed in pointer-width hex, followed by the string text, or nothing when
        // the handle gives no string.
        CodeAppend(line, "^a%8p     ^Cpushpt ^R\"%s\"\n", (void *)(uintptr_t)handle,
                   s && s->sText ? s->sText : "");
        break;
    }
    case OP_GOTO:
    case OP_IFZ:
    case OP_WHILEZ: {
        // Indexed by op - OP_GOTO, which depends on goto, ifz and whilez being opcodes 12, 13 and
        // 14 in that order.
        static const char *const jump[] = {"goto  ", "ifz   ", "whilez"};
        CodeAppend(line, " ^a%02X %02X       ^C%s ^G%04X\n", o[0], o[1], jump[op - OP_GOTO],
                   CodeRead16(o));
        break;
    }
    // The text is printed up to its zero, which CodeOperandSize has already found inside the
    // bounds it was given.
    case OP_TEXT: CodeAppend(line, " <text>      /*%s*/\n", (const char *)o); break;
    case OP_POP: line += "             ^Cpop\n"; break;
    case OP_NOP: line += "             ^Cnop\n"; break;
    case OP_POSTDEC: line += "             ^CA--\n"; break;
    case OP_POSTINC: line += "             ^CA++\n"; break;
    case OP_PREDEC: line += "             ^CB--\n"; break;
    case OP_PREINC: line += "             ^CB++\n"; break;
    case OP_COMPLEMENT: line += "             ^C`\n"; break;
    case OP_NEG: line += "             ^C- (neg)\n"; break;
    case OP_NOT: line += "             ^C!\n"; break;
    default:
        // The assigning and binary operators, 32 through 60, print their symbol from the table.
        if (op >= OP_SHR_ASSIGN && op <= OP_MUL)
            CodeAppend(line, "             ^C%s\n", CodeOperatorText(op));
        else
            line += "             ^C<unknown> ^r<this should ^ynot^r happen>\n";
        break;
    }
}

int Disassemble(const SStr *program, int enabled)
{
    // Returns 2 only for a string that is not a program; a program with no code section returns 0
    // with nothing listed.
    if (!CodeIsProgram(program)) {
        CodePrint(enabled, "disassemble error: this is not a compiled program!\n");
        return 2;
    }
    const uint8_t *bytes = (const uint8_t *)program->sText;
    int length = program->sLength;
    std::vector<std::string> names = CodeSlotNames(bytes, length);
    int section = CodeFindSection(bytes, length, CODE_SECTION_CODE);
    if (section < 0)
        return 0;
    int start = section + 3;
    int end = CodeRead16(bytes + section + 1);
    // The header shows the raw end field, before it is clamped to the length.
    CodePrint(enabled, "Disassemble: start=%04X, end=%04X\n", start, end);
    if (end > length)
        end = length;
    for (int pos = start; pos < end;) {
        // Operands are read within the string; an instruction cut off by its
        // end is not listed.
        int size = CodeOperandSize(bytes, pos, length);
        if (size < 0)
            break;
        std::string line;
        // Each line starts with the instruction's offset and opcode byte; CodeInstructionText
        // appends the operand bytes and mnemonic.
        CodeAppend(line, "^G%04X^A:  ^a%02X", pos, bytes[pos]);
        CodeInstructionText(line, bytes, pos, names);
        CodePrint(enabled, "%s", line.c_str());
        // Advances past the opcode and operand, so the next line starts at the next instruction.
        pos += 1 + size;
    }
    return 0;
}

void CodeDump(const SStr *s, int enabled)
{
    const uint8_t *bytes = (const uint8_t *)s->sText;
    int length = s->sLength;
    int offset = 0;
    // The do-while prints at least one line, so an empty string still shows offset 0000.
    do {
        std::string hex;
        std::string chars;
        CodeAppend(hex, "^G%04X^A:  ^a", offset);
        for (int i = 0; i < 16; i++) {
            if (offset + i < length) {
                uint8_t b = bytes[offset + i];
                CodeAppend(hex, "%02X ", b);
                // Control bytes below 32 and 127 are shown as '.'; every other byte, including
                // those from 128 up, is shown as itself.
                chars += b < 32 || b == 127 ? '.' : (char)b;
            } else {
                // A short last row is padded with three spaces per missing byte so the character
                // column stays aligned.
                hex += "   ";
            }
        }
        CodePrint(enabled, "%s  ^R%s\n", hex.c_str(), chars.c_str());
        offset += 16;
    } while (offset < length);
}
