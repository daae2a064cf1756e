// Compiled Qz programs: the byte layout (the "<code>" marker, then sections
// of code, local types, local names and run-time needs), the instruction set,
// the test that tells compiled programs from source, the release of the string
// constants a program holds, and the two console views of a program: the
// disassembly and the hex dump.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SStr;

enum Opcode {
    OP_NULL = 0,
    OP_STOP = 1,
    OP_EXEC = 2,        // 16-bit registry index
    OP_EXECR = 3,       // 16-bit registry index
    OP_PUSHV = 4,       // 32-bit
    OP_PUSHV1 = 5,      // 8-bit, zero-extended
    OP_PUSHV2 = 6,      // 16-bit, zero-extended
    OP_PUSHV4 = 7,      // 32-bit
    OP_PUSHL = 8,       // 16-bit slot
    OP_PUSHG = 9,
    OP_PUSHP = 10,
    OP_PUSHPT = 11,     // 32-bit shared-string handle
    OP_GOTO = 12,       // 16-bit target
    OP_IFZ = 13,
    OP_WHILEZ = 14,
    OP_TEXT = 15,       // zero-terminated text
    OP_POP = 16,
    OP_NOP = 17,
    OP_SHR_ASSIGN = 32,     // 32-42: the assigning operators
    OP_ASSIGN = 42,
    OP_LOR = 43,            // 43-60: the binary operators
    OP_MUL = 60,
    OP_POSTDEC = 62,        // A--
    OP_POSTINC = 63,        // A++
    OP_PREDEC = 64,         // B--
    OP_PREINC = 65,         // B++
    OP_COMPLEMENT = 66,
    OP_NEG = 67,
    OP_NOT = 68
};

enum {
    CODE_SECTION_END = 0,
    CODE_SECTION_VAR_TYPES = 1,
    CODE_SECTION_VAR_NAMES = 2,
    CODE_SECTION_CODE = 3,
    CODE_SECTION_INFO = 4,
    CODE_HEADER_SIZE = 7,           // "<code>" and its zero byte
    CODE_PROGRAM_MAX = 65535        // bytes: offsets are 16-bit
};

// One entry of a resource's property list.
struct PROPERTY {
    SStr *pName;
    SStr *pValue;       // source text, or a compiled program
    PROPERTY *pNext;
    int pLine;          // line of the block's '{' in its script file, 0 when not read from one
};

static inline int CodeRead16(const uint8_t *p)
{
    return p[0] | p[1] << 8;
}

static inline int32_t CodeRead32(const uint8_t *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

// A compiled program: the full "<code>" marker with its zero byte, and at
// least 8 bytes.
bool CodeIsProgram(const SStr *s);
// A property holding a compiled label: its name begins with '@' and its value
// is a compiled program.
bool CodeIsCompiled(const PROPERTY *prop);
// Offset of the first section with the marker, found by following the end
// fields from offset 7; -1 when there is none or the chain leaves the bytes.
int CodeFindSection(const uint8_t *bytes, int length, int marker);
// Bytes of the operand of the instruction at pos, or -1 when it would run
// past end.
int CodeOperandSize(const uint8_t *bytes, int pos, int end);
// Releases the string of every pushpt in the code from start to end.
void CodeReleaseRange(const uint8_t *bytes, int start, int end);
// The release hook of shared strings: a compiled program lets go of its
// string constants; any other string is left alone.
void CodeReleaseConstants(const SStr *s);

// The slot names of a program: the system variables, then its own locals.
std::vector<std::string> CodeSlotNames(const uint8_t *bytes, int length);
// The text of an operator opcode (32-60) as the listing shows it.
const char *CodeOperatorText(int op);

// One line per instruction through CodePrint; 0, or 2 for a string that is
// not a compiled program.
int Disassemble(const SStr *program, int enabled);
// Every byte of a string, 16 to a line, in hex and as characters.
void CodeDump(const SStr *s, int enabled);
