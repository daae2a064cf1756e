// The Qz decompiler. The output is built as a stack of text pieces: finished
// statements and pending sub-expressions, each with a priority. Operands push
// pieces, operators join the top ones, jumps open and close blocks; at the end
// the pieces are joined with line breaks and semicolons and indented.
//
// The compiler has no operator precedence and groups every chain of binary
// operators to the right, so a binary operation as a left operand, (a - b) -
// c, is always written in parentheses; the priorities decide the rest.
#include "script/decomp.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/mem.h"
#include "script/bytecode.h"
#include "script/lex.h"
#include "script/registry.h"
#include "script/sstr.h"
#include "script/sysvar.h"

// DECOMP_PRIO_OPERAND is the priority of every piece not built by an operator: constants, names,
// strings, calls and all statement and brace markers. The return codes follow the compiler's
// COMPILE_ codes.
enum {
    DECOMP_PRIO_OPERAND = 69,
    DECOMP_OK = 0,
    DECOMP_ERROR_PROGRAM = 1,
    DECOMP_ERROR_INTERNAL = 2
};

// priority is the opcode of the operator that last rewrote the piece, or DECOMP_PRIO_OPERAND, and
// decides whether an enclosing operator wraps it in parentheses.
struct DecompPiece {
    std::string text;
    int priority;
    bool statement;   // a finished statement or block marker, not an operand
};

static std::vector<DecompPiece> dPieces;
// Each entry is a byte offset into the program; CloseBlocks emits a closing brace when the
// instruction pointer reaches the top entry.
static std::vector<int> dTargets;     // ends of the open if, else and while blocks
static int dDebug;                    // codeDebugDecomp

void CodeDecompileInit()
{
    dPieces.reserve(256);
    dTargets.reserve(128);
}

void CodeDecompileUnInit()
{
    // Swapping with an empty vector releases the capacity, which clear() would keep.
    std::vector<DecompPiece>().swap(dPieces);
    std::vector<int>().swap(dTargets);
}

void CodeDecompileSetDebug(int on)
{
    dDebug = on;
}

static void DecompPush(const std::string &text, int priority = DECOMP_PRIO_OPERAND, bool statement = false)
{
    dPieces.push_back(DecompPiece{text, priority, statement});
}

// Needs a non-empty vector; during a run, the opening brace that Run pushes first keeps one piece
// at the bottom.
static DecompPiece &DecompTop()
{
    return dPieces.back();
}

// A string constant as the lexer reads it back.
static std::string DecompQuote(const char *text)
{
    // Control bytes 7 to 13 become letter escapes, and quotes, question mark and backslash get a
    // backslash; every other byte is copied as is. Example: a"b gives "a\"b".
    std::string out = "\"";
    for (const char *p = text; *p; p++) {
        switch (*p) {
        case 7: out += "\\a"; break;
        case 8: out += "\\b"; break;
        case 9: out += "\\t"; break;
        case 10: out += "\\n"; break;
        case 11: out += "\\v"; break;
        case 12: out += "\\f"; break;
        case 13: out += "\\r"; break;
        case '"':
        case '\'':
        case '?':
        case '\\':
            out += '\\';
            out += *p;
            break;
        default:
            out += *p;
            break;
        }
    }
    return out + "\"";
}

static std::string DecompParen(const DecompPiece &p, bool paren)
{
    return paren ? "(" + p.text + ")" : p.text;
}

// True when an operand must be parenthesized next to op: its priority is below op's opcode, or it
// is an assignment or one of the two listed priorities.
static bool DecompLoose(int priority, int op)
{
    return priority < op || priority == OP_ASSIGN || priority == 48 || priority == 49;
}

// The source text of an operator opcode: the listing's, except exclusive-or
// assignment, whose token is ^=.
static const char *DecompOperator(int op)
{
    return op == 35 ? "^=" : CodeOperatorText(op);
}

// One run over a program's bytes. result keeps the first failure, lastConst the most recent pushed
// constant, and names the text of each variable slot.
struct Decompiler {
    const uint8_t *bytes;
    int length;
    int enabled;
    int result = DECOMP_OK;
    int32_t lastConst = 0;
    std::vector<std::string> names;

    // Only the first failure is printed and recorded; returning false lets callers write return
    // Fail(...).
    bool Fail(int rc, const char *message)
    {
        if (result == DECOMP_OK) {
            CodePrint(enabled, "%s", message);
            result = rc;
        }
        return false;
    }

    bool Underflow()
    {
        return Fail(DECOMP_ERROR_PROGRAM, "internal error (decomp): source marker underflow.\nThis shouldn't "
                                          "happen; it's an error in the program. Contact your Sys Admin.\n");
    }

    // At least n operand pieces above the opening brace.
    bool Need(size_t n)
    {
        // The +1 counts Run's opening brace. Example: Binary asks for 2, so at least 3 pieces must
        // exist; otherwise result becomes a program error.
        return dPieces.size() >= n + 1 || Underflow();
    }

    void Constant(int64_t value, const char *format)
    {
        char text[24];
        snprintf(text, sizeof(text), format, value);
        DecompPush(text);
        lastConst = (int32_t)value;
    }

    bool Call(int op, int index)
    {
        int count = lastConst;
        if (count < 0)
            return Underflow();
        if (!Need((size_t)count + 1))
            return false;
        dPieces.pop_back();
        const FunctionDef *fn = FunctionGet(index);
        std::string text = std::string(fn ? fn->fdName : "???") + "(";
        size_t first = dPieces.size() - (size_t)count;
        for (size_t i = first; i < dPieces.size(); i++)
            text += (i > first ? "," : "") + dPieces[i].text;
        dPieces.resize(first);
        DecompPush(text + ")");
        return true;
    }

    // The right operand is popped and the left piece is rewritten in place. Because chains group
    // to the right, a left operand that is itself any binary operation is parenthesized: a-b then
    // -c gives "(a-b)-c", while a right operand is wrapped only when DecompLoose says so.
    bool Binary(int op)
    {
        if (!Need(2))
            return false;
        DecompPiece right = DecompTop();
        dPieces.pop_back();
        DecompPiece &left = DecompTop();
        bool leftParen = DecompLoose(left.priority, op) || (left.priority >= OP_SHR_ASSIGN && left.priority <= OP_MUL);
        left.text = DecompParen(left, leftParen) + DecompOperator(op) + DecompParen(right, DecompLoose(right.priority, op));
        left.priority = op;
        // Clearing statement makes a following comment attach to this expression instead of
        // standing alone.
        left.statement = false;
        return true;
    }

    bool Prefix(int op, const char *text)
    {
        if (!Need(1))
            return false;
        DecompPiece &top = DecompTop();
        top.text = text + DecompParen(top, top.priority < op);
        top.priority = op;
        top.statement = false;
        return true;
    }

    // The condition piece itself becomes the statement "if(x)" or "while(x)", followed by a brace
    // that opens its block; target is the byte offset where the block ends.
    bool Condition(const char *keyword, int target)
    {
        if (!Need(1))
            return false;
        dTargets.push_back(target);
        DecompPiece &top = DecompTop();
        top.text = std::string(keyword) + "(" + top.text + ")";
        top.statement = true;
        DecompPush("{", DECOMP_PRIO_OPERAND, true);
        return true;
    }

    // A comment inside an expression stays with it; between statements it is
    // a statement of its own, so it comes back at the same place.
    void Text(const char *text)
    {
        std::string comment = strstr(text, "*/") ? "//" + std::string(text) + "\n"
                                                 : "/*" + std::string(text) + "*/";
        if (DecompTop().statement)
            DecompPush(comment, DECOMP_PRIO_OPERAND, true);
        else
            DecompTop().text += comment;
    }

    // o points at the operand bytes after the opcode; a false return stops Run's loop.
    bool Instruction(int pos, int op, const uint8_t *o)
    {
        switch (op) {
        case OP_NULL:
            return Fail(DECOMP_ERROR_INTERNAL, "decompile error: invalid NULL op-code encountered.\nThis shouldn't "
                                               "happen. Notify your Sys Admin of this error.\n");
        case OP_STOP:
            DecompPush("stop", DECOMP_PRIO_OPERAND, true);
            return true;
        case OP_EXEC:
        case OP_EXECR:
            return Call(op, CodeRead16(o));
        case OP_PUSHV1:
            Constant(o[0], "%lld");
            return true;
        case OP_PUSHV2:
            Constant(CodeRead16(o), "%lld");
            return true;
        case OP_PUSHV:
        case OP_PUSHV4: {
            // A negative value came from a number that wrapped: written
            // unsigned, it wraps back to the same bits.
            int32_t v = CodeRead32(o);
            // Example: bits read as -1 are printed as 4294967295.
            Constant(v < 0 ? (int64_t)(uint32_t)v : v, "%lld");
            lastConst = v;
            return true;
        }
        case OP_PUSHL: {
            size_t slot = (size_t)CodeRead16(o);
            DecompPush(slot < names.size() ? names[slot] : "???");
            return true;
        }
        case OP_PUSHPT: {
            SStr *s = SStrFromHandle((uint32_t)CodeRead32(o));
            DecompPush(DecompQuote(s && s->sText ? s->sText : ""));
            return true;
        }
        case OP_IFZ:
            return Condition("if", CodeRead16(o));
        case OP_WHILEZ:
            return Condition("while", CodeRead16(o));
        case OP_GOTO: {
            int target = CodeRead16(o);
            // A forward goto whose own end (opcode plus 16-bit target, three bytes) is exactly
            // where the innermost block ends marks an else: the if block is closed, an else block
            // opened, and that block now ends at the goto's target. Any other goto, such as a
            // loop's jump back, writes nothing.
            if (target > pos && !dTargets.empty() && dTargets.back() == pos + 3) {
                DecompPush("}", DECOMP_PRIO_OPERAND, true);
                DecompPush("else", DECOMP_PRIO_OPERAND, true);
                DecompPush("{", DECOMP_PRIO_OPERAND, true);
                dTargets.back() = target;
            }
            return true;
        }
        case OP_TEXT:
            Text((const char *)o);
            return true;
        case OP_POP:
        case OP_NOP:
            // Marking the top as finished makes DecompJoin end it with a semicolon and makes later
            // comments separate statements.
            DecompTop().statement = true;
            return true;
        case OP_POSTDEC:
        case OP_POSTINC:
            if (!Need(1))
                return false;
            // The space after a postfix operator and before a prefix one keeps it from fusing with
            // a neighbouring operator character, as in "a- --b".
            DecompTop().text += op == OP_POSTDEC ? "-- " : "++ ";
            DecompTop().priority = op;
            return true;
        case OP_PREDEC:
        case OP_PREINC:
            if (!Need(1))
                return false;
            DecompTop().text = (op == OP_PREDEC ? " --" : " ++") + DecompTop().text;
            DecompTop().priority = op;
            return true;
        case OP_COMPLEMENT:
            return Prefix(op, "`");
        case OP_NEG:
            return Prefix(op, " -");
        case OP_NOT:
            return Prefix(op, "!");
        default:
            // Every opcode in the binary range is a two-operand operator; anything else is
            // reported with its hexadecimal value.
            if (op >= OP_SHR_ASSIGN && op <= OP_MUL)
                return Binary(op);
            char message[160];
            snprintf(message, sizeof(message),
                     "decompile error: unrecognized op-code: %02X\nThis shouldn't happen. Notify your Sys Admin of "
                     "this error.\n",
                     op);
            return Fail(DECOMP_ERROR_INTERNAL, message);
        }
    }

    // Nested blocks can end at the same offset, so one brace is emitted per matching entry.
    void CloseBlocks(int pos)
    {
        while (!dTargets.empty() && dTargets.back() == pos) {
            DecompPush("}", DECOMP_PRIO_OPERAND, true);
            dTargets.pop_back();
        }
    }

    // The local declarations: one piece per run of locals of one type.
    void Declarations()
    {
        // A section starts with a tag byte and a 16-bit absolute end offset; the type section then
        // holds one type byte per local, in slot order after the system variables. Consecutive
        // locals of one type share a piece: int a, int b, str c become "int a, b" and "str c".
        int types = CodeFindSection(bytes, length, CODE_SECTION_VAR_TYPES);
        if (types < 0)
            return;
        static const char *const words[] = {"", "int ", "str ", "thing ", "resid ", "exit "};
        int end = CodeRead16(bytes + types + 1);
        size_t slot = (size_t)CodeSysVarCount();
        int previous = -1;
        for (int at = types + 3; at < end && at < length; at++, slot++) {
            int type = bytes[at];
            const std::string &name = slot < names.size() ? names[slot] : std::string("???");
            if (previous < 0 || type != previous) {
                DecompPush(std::string(type >= 1 && type <= 5 ? words[type] : "<unrecognized type> ") + name,
                           DECOMP_PRIO_OPERAND, true);
            } else {
                DecompTop().text += ", " + name;
            }
            previous = type;
        }
    }

    // Order matters: names must be loaded before Declarations and OP_PUSHL use them, and the
    // opening brace must be the bottom piece for Need.
    int Run()
    {
        names = CodeSlotNames(bytes, length);
        DecompPush("{", DECOMP_PRIO_OPERAND, true);
        Declarations();
        int section = CodeFindSection(bytes, length, CODE_SECTION_CODE);
        int end = section >= 0 ? CodeRead16(bytes + section + 1) : 0;
        if (end > length)
            end = length;
        for (int pos = section >= 0 ? section + 3 : end; pos < end && result == DECOMP_OK;) {
            CloseBlocks(pos);
            int op = bytes[pos];
            int size = CodeOperandSize(bytes, pos, end);
            // When the operand size cannot be determined, the rest of the section counts as
            // operand, so this is the last instruction handled.
            if (size < 0)
                size = end - pos - 1;
            // Debug trace: offset, opcode, and piece count before the instruction, then the count
            // and the top text after it.
            CodePrint(dDebug, "\n^G%04X^A: ^a%02X %04X^G", pos, op, (int)dPieces.size());
            if (!Instruction(pos, op, bytes + pos + 1))
                break;
            if (op == OP_POP)
                CodePrint(dDebug, " %04X : ;", (int)dPieces.size());
            else
                CodePrint(dDebug, " %04X : %s", (int)dPieces.size(), DecompTop().text.c_str());
            pos += 1 + size;
        }
        if (result != DECOMP_OK)
            return result;
        // Blocks ending exactly at the end of the code are closed here; any that remain open make
        // the whole program an error.
        CloseBlocks(end);
        if (!dTargets.empty())
            return Fail(DECOMP_ERROR_PROGRAM, "decompile error: Stack non-zero after decompile.\n"), result;
        DecompPush("}", DECOMP_PRIO_OPERAND, true);
        return DECOMP_OK;
    }
};

// These pieces are followed by a space, so the block's brace stays on the same line.
static bool DecompOpensBlock(const std::string &text)
{
    return text.rfind("if(", 0) == 0 || text.rfind("while(", 0) == 0 || text == "else";
}

// Braces are followed by a line break, block openers by a space and everything else by a
// semicolon. Example: pieces {, int a, if(a), {, stop, }, } join to "{\nint a;if(a) {\nstop;}\n}",
// which DecompIndent lays out as the indented block.
static std::string DecompJoin()
{
    std::string text;
    for (size_t i = 0; i < dPieces.size(); i++) {
        const std::string &piece = dPieces[i].text;
        text += piece;
        if (i + 1 == dPieces.size())
            break;
        if (piece == "{" || piece == "}")
            text += '\n';
        else if (DecompOpensBlock(piece))
            text += ' ';
        else
            text += ';';
    }
    return text;
}

// A line break after every semicolon, and two blanks per open block after
// every line break; a closing brace is indented as its block's opening line.
// Strings and comments are copied untouched.
static std::string DecompIndent(const std::string &in)
{
    std::string out;
    int level = 0;
    // A closing brace lowers the level only when it begins a line, so it lines up with its opening
    // line.
    auto lineStart = [&](size_t next) {
        if (next < in.size() && in[next] == '}' && level > 0)
            level--;
        out.append((size_t)(2 * level), ' ');
    };
    for (size_t i = 0; i < in.size(); i++) {
        char c = in[i];
        // String contents are copied with their escapes, so a quoted semicolon or brace does not
        // change the layout.
        if (c == '"') {
            out += c;
            for (i++; i < in.size() && in[i] != '"'; i++) {
                if (in[i] == '\\' && i + 1 < in.size())
                    out += in[i++];
                out += in[i];
            }
            if (i < in.size())
                out += in[i];
            continue;
        }
        if (c == '/' && i + 1 < in.size() && (in[i + 1] == '*' || in[i + 1] == '/')) {
            // A line comment is copied up to but not including its line break, which the main loop
            // then handles so the next line is indented.
            size_t close = in[i + 1] == '*' ? in.find("*/", i + 2) : in.find('\n', i + 2);
            size_t stop = close == std::string::npos ? in.size() : close + (in[i + 1] == '*' ? 2 : 0);
            out.append(in, i, stop - i);
            i = stop - 1;
            continue;
        }
        out += c;
        if (c == '{') {
            level++;
        } else if (c == ';') {
            out += '\n';
            lineStart(i + 1);
        } else if (c == '\n') {
            lineStart(i + 1);
        }
    }
    return out;
}

int CodeDecompile(const SStr *program, SStr **result, int enabled)
{
    // Cleared first so that every failure leaves the caller a null result.
    if (result)
        *result = nullptr;
    if (!CodeIsProgram(program)) {
        CodePrint(enabled, "decompile error: this is not a compiled program!\n");
        return DECOMP_ERROR_INTERNAL;
    }
    dPieces.clear();
    dTargets.clear();
    Decompiler d{(const uint8_t *)program->sText, program->sLength, enabled};
    int rc = d.Run();
    if (rc == DECOMP_OK) {
        std::string text = DecompIndent(DecompJoin());
        // With no result pointer the text is built and released at once, and only the return code
        // matters.
        SStr *source = SStrCreate(text.c_str(), -1, 1);
        if (result)
            *result = source;
        else
            SStrFree(source);
    }
    dPieces.clear();
    dTargets.clear();
    return rc;
}

int CodeDecompileProperty(PROPERTY *prop, int enabled)
{
    // A property that is not compiled is left unchanged and counts as success.
    if (!CodeIsCompiled(prop))
        return DECOMP_OK;
    SStr *source;
    int rc = CodeDecompile(prop->pValue, &source, enabled);
    if (rc)
        return rc;
    SStrFree(prop->pValue);
    prop->pValue = source;
    std::string upper = prop->pName->sText;
    for (char &c : upper)
        c = (char)toupper((unsigned char)c);
    SStr *name = SStrCreate(upper.c_str(), (int)upper.size(), 1);
    SStrFree(prop->pName);
    prop->pName = name;
    return DECOMP_OK;
}
