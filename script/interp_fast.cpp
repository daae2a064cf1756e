// The interpreter's fast path. A program is decoded once, the first time it
// runs untraced, into one record per instruction at the instruction's offset;
// a few sequences the compiler writes all the time become one record each
// (a variable compared with a constant and a conditional jump, x++ as a
// statement, an operator with a constant or variable operand, an assignment
// and its pop). A sequence is fused only when no jump lands inside it, so
// every jump target and every call position is still a record of its own,
// and the run leaves variables, stack and positions exactly as the plain loop
// does at each of them. Like the plain loop it ends the run at a call or a
// backward jump once a termination request is there: one test of a flag at
// those records only.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/sys_plat.h"
#include "script/bytecode.h"
#include "script/interp_run.h"
#include "script/sstr.h"

namespace {

// Record kinds: the opcodes themselves (0-68), then the fused forms, each
// family one kind per operator so the run loop dispatches once.
enum : uint16_t {
    // Kinds below 69 are the opcodes themselves. Single keeps opcodes 32-68 as their own kind, so
    // those records dispatch to the code for that opcode. Fused kinds start past the last opcode.
    FAST_PUSHK = 69,          // a: value
    FAST_PUSHSTR,             // a: string handle
    FAST_NOP,                 // anything without effect
    // b is +1 or -1. The pushed copy is popped straight away, so pre and post forms have the same
    // effect and only the variable changes.
    FAST_INC,                 // pushl x; A++|A--|B++|B--; pop   a: slot, b: step
    // c is the offset right after the exec or execr, which is the position the call receives. The
    // record's length may reach further, over the pop or over the assign and pop.
    FAST_CALL_PUSH,           // pushv n; execr                   a: index, b: n, c: offset after the call
    FAST_CALL_DROP,           // pushv n; execr; pop  or  pushv n; exec
    FAST_CALL_ASSIGN,         // pushv n; execr; =; pop
    // Kinds 76-79 stay unused. Each family has one kind per operator, indexed by opcode minus the
    // family's first opcode. For opcode 57 that is FAST_LK + 14 = 94, and likewise 112 in FAST_LL,
    // 130 in FAST_K and 148 in FAST_L.
    FAST_LK = 80,             // pushl x; pushv k; op (43-60)     a: slot, b: k
    FAST_LL = FAST_LK + 18,   // pushl x; pushl y; op             a, b: slots
    FAST_K = FAST_LL + 18,    // pushv k; op                      b: k
    FAST_L = FAST_K + 18,     // pushl y; op                      b: slot
    // Eleven kinds for opcodes 32-42, starting at 152.
    FAST_POPASSIGN = FAST_L + 18,          // op (32-42); pop
    // Six kinds for opcodes 48-53 in each family, FAST_JNLK from 163 and FAST_JNLL from 169. The
    // jump is taken when the comparison is false, as ifz does on a zero.
    FAST_JNLK = FAST_POPASSIGN + 11,       // pushl x; pushv k; op (48-53); ifz|whilez   a: slot, b: k, c: target
    FAST_JNLL = FAST_JNLK + 6,             // pushl x; pushl y; op; ifz|whilez           a, b: slots, c: target
    // 175 kinds in all; this sizes the run loop's label table.
    FAST_KINDS = FAST_JNLL + 6
};

// One decoded instruction or fused sequence. a, b and c hold the operands each kind uses, as
// listed with the kinds.
struct FastRecord {
    uint16_t kind;
    // Added to pos to reach the next record, so a fused record skips the offsets of the
    // instructions it absorbed.
    uint16_t length;   // bytes of the instructions it stands for
    int32_t a, b, c;
};

struct FastProgram {
    // Sized to the code's end. Offsets inside an instruction, inside a fused record or before the
    // program start keep the default record: kind 0, length 0.
    std::vector<FastRecord> records;   // by offset; only instruction starts are filled
    // False when Decode rejected the program; InterpRunFast then returns false without running
    // anything.
    bool usable;
};

// Keyed by program pointer, one entry per program decoded since start-up or the last
// InterpFastUnInit. A rejected program keeps its entry, so it is not decoded again. Pointers to
// unordered_map elements stay valid when the map grows, so fastLast survives later insertions.
std::unordered_map<const SStr *, FastProgram> fastPrograms;
const SStr *fastLastProgram;   // the program run last, and its records
// Lets FastProgramOf skip the hash lookup when the same program runs again.
const FastProgram *fastLast;

// Signed overflow is undefined in C++, so wrapping arithmetic is done in uint32_t and converted
// back here: 0x7fffffff + 1 comes back as INT32_MIN.
inline int32_t Wrap(uint32_t v)
{
    return (int32_t)v;
}

// The binary operators by opcode, the assigning forms mapped onto their
// results; division and remainder do not trap.
template <int Op>
inline int32_t Apply(int32_t a, int32_t b)
{
    // Op is a constant in each instantiation, so only one case remains per operator.
    switch (Op) {
    // The shift count keeps its low five bits, so a count of 33 shifts by 1.
    case 32: case 54: return a >> (b & 31);
    // Shifting as unsigned keeps bits moved into or past the sign bit defined.
    case 33: case 55: return Wrap((uint32_t)a << (b & 31));
    case 34: case 45: return a | b;
    case 35: case 46: return a ^ b;
    case 36: case 47: return a & b;
    case 37: case 56: return Wrap((uint32_t)a - (uint32_t)b);
    case 38: case 57: return Wrap((uint32_t)a + (uint32_t)b);
    // A zero divisor leaves the left operand unchanged, so 7 % 0 is 7. A divisor of -1 gives 0
    // directly, so INT32_MIN % -1 never overflows.
    case 39: case 58: return b == 0 ? a : b == -1 ? 0 : a % b;
    // A zero divisor gives 0. Dividing by -1 negates through unsigned arithmetic, so INT32_MIN /
    // -1 gives INT32_MIN.
    case 40: case 59: return b == 0 ? 0 : b == -1 ? Wrap(0u - (uint32_t)a) : a / b;
    case 41: case 60: return Wrap((uint32_t)a * (uint32_t)b);
    // Only the assigning form of plain assignment uses this case: the result is the right operand.
    case 42: return b;
    // Both operands were already evaluated once they are on the stack; the result is 1 or 0.
    case 43: return a != 0 || b != 0;
    case 44: return a != 0 && b != 0;
    case 48: return a == b;
    case 49: return a != b;
    case 50: return a >= b;
    case 51: return a > b;
    case 52: return a <= b;
    case 53: return a < b;
    // Every operator these templates are instantiated with in this file has a case above.
    default: return a;
    }
}

// ---- decoding ----

struct Decoder {
    // The program's bytecode; decoding walks the offsets from start up to end.
    const uint8_t *code;
    int start, end;
    // Slot numbers below nSys are system slots; numbers at or above it name the program's locals.
    int nSys;
    int locals;                  // the program's own locals
    std::vector<uint8_t> target; // 1 at every jump target
    std::vector<uint8_t> starts; // 1 at every instruction start

    // With nSys 10 and locals 3, slots 0-12 pass and 13 fails. Decode rejects any program with a
    // pushl outside this range, so the run loop indexes vars without bounds checks.
    bool SlotValid(int slot) const
    {
        return slot < nSys || slot - nSys < locals;
    }

    // The value of a pushv form at p, or false.
    bool Constant(int p, int32_t *value) const
    {
        // Both wide pushv forms carry a 32-bit operand. PUSHV1's single byte is read unsigned,
        // 0-255.
        switch (code[p]) {
        case OP_PUSHV1: *value = code[p + 1]; return true;
        case OP_PUSHV2: *value = CodeRead16(code + p + 1); return true;
        case OP_PUSHV:
        case OP_PUSHV4: *value = CodeRead32(code + p + 1); return true;
        default: return false;
        }
    }

    // The opcode byte plus its operand bytes. A negative size from CodeOperandSize makes the
    // length -1, which Decode and Sequence treat as undecodable.
    int Length(int p) const
    {
        int size = CodeOperandSize(code, p, end);
        return size < 0 ? -1 : 1 + size;
    }

    // The instructions at p: count of them, each within the code and none
    // after the first a jump target. Fills at[].
    bool Sequence(int p, int count, int *at) const
    {
        for (int i = 0; i < count; i++) {
            // A jump target at any later instruction rejects the fusion, so every jump target
            // stays at a record start.
            if (p >= end || (i > 0 && target[p]))
                return false;
            at[i] = p;
            int n = Length(p);
            if (n < 0)
                return false;
            p += n;
        }
        at[count] = p;
        return true;
    }

    // Opcodes 43-60 fuse with an operand; of these, 48-53 are comparisons and may also fuse with a
    // following branch.
    static bool Binary(int op) { return op >= 43 && op <= 60; }
    static bool Compare(int op) { return op >= 48 && op <= 53; }
    // Both branch forms pop a value and jump on zero in this run, so either may end a
    // compare-and-branch record.
    static bool Branch(int op) { return op == OP_IFZ || op == OP_WHILEZ; }

    // A fused record at p, or false.
    bool Fuse(int p, FastRecord *r) const
    {
        // Room for four instructions plus the end offset.
        int at[5];
        int32_t k;
        uint8_t op0 = code[p];
        // Patterns starting with pushl are tried longest first. A comparison followed by a branch
        // then becomes one jump record, not an operator record plus a separate branch.
        if (op0 == OP_PUSHL && SlotValid(CodeRead16(code + p + 1))) {
            int x = CodeRead16(code + p + 1);
            if (Sequence(p, 4, at) && Compare(code[at[2]]) && Branch(code[at[3]])) {
                int cmp = code[at[2]];
                if (Constant(at[1], &k)) {
                    *r = {(uint16_t)(FAST_JNLK + cmp - 48), (uint16_t)(at[4] - p), x, k, CodeRead16(code + at[3] + 1)};
                    return true;
                }
                if (code[at[1]] == OP_PUSHL && SlotValid(CodeRead16(code + at[1] + 1))) {
                    *r = {(uint16_t)(FAST_JNLL + cmp - 48), (uint16_t)(at[4] - p), x, CodeRead16(code + at[1] + 1),
                          CodeRead16(code + at[3] + 1)};
                    return true;
                }
            }
            // A pushl, an opcode in the OP_POSTDEC..OP_PREINC range and a pop only move the
            // variable, so they become one FAST_INC.
            if (Sequence(p, 3, at) && code[at[2]] == OP_POP &&
                (code[at[1]] >= OP_POSTDEC && code[at[1]] <= OP_PREINC)) {
                // The two INC forms step by +1; every other opcode in the range steps by -1.
                int step = code[at[1]] == OP_POSTINC || code[at[1]] == OP_PREINC ? 1 : -1;
                *r = {FAST_INC, (uint16_t)(at[3] - p), x, step, 0};
                return true;
            }
            // The result of x op operand is pushed carrying x's slot, as the plain sequence would
            // leave it.
            if (Sequence(p, 3, at) && Binary(code[at[2]])) {
                int op = code[at[2]];
                if (Constant(at[1], &k)) {
                    *r = {(uint16_t)(FAST_LK + op - 43), (uint16_t)(at[3] - p), x, k, 0};
                    return true;
                }
                if (code[at[1]] == OP_PUSHL && SlotValid(CodeRead16(code + at[1] + 1))) {
                    *r = {(uint16_t)(FAST_LL + op - 43), (uint16_t)(at[3] - p), x, CodeRead16(code + at[1] + 1), 0};
                    return true;
                }
            }
            // The left operand is already on the stack; only y's slot is kept, in b.
            if (Sequence(p, 2, at) && Binary(code[at[1]])) {
                *r = {(uint16_t)(FAST_L + code[at[1]] - 43), (uint16_t)(at[2] - p), 0, x, 0};
                return true;
            }
            // A pushl fitting no pattern falls back to Single.
            return false;
        }
        // A constant argument count followed by a call. index is the function, and callEnd is the
        // offset after the call instruction.
        if (Constant(p, &k) && Sequence(p, 2, at) && (code[at[1]] == OP_EXEC || code[at[1]] == OP_EXECR)) {
            int index = CodeRead16(code + at[1] + 1), callEnd = at[2];
            // exec gives no result, so the record covers only the two instructions.
            if (code[at[1]] == OP_EXEC) {
                *r = {FAST_CALL_DROP, (uint16_t)(at[2] - p), index, k, callEnd};
            } else if (Sequence(p, 4, at) && code[at[2]] == OP_ASSIGN && code[at[3]] == OP_POP) {
                *r = {FAST_CALL_ASSIGN, (uint16_t)(at[4] - p), index, k, callEnd};
            } else if (Sequence(p, 3, at) && code[at[2]] == OP_POP) {
                *r = {FAST_CALL_DROP, (uint16_t)(at[3] - p), index, k, callEnd};
            } else {
                *r = {FAST_CALL_PUSH, (uint16_t)(callEnd - p), index, k, callEnd};
            }
            return true;
        }
        // A constant right operand for a left operand already on the stack.
        if (Constant(p, &k) && Sequence(p, 2, at) && Binary(code[at[1]])) {
            *r = {(uint16_t)(FAST_K + code[at[1]] - 43), (uint16_t)(at[2] - p), 0, k, 0};
            return true;
        }
        // An assigning operator whose result is dropped at once.
        if (op0 >= 32 && op0 <= 42 && Sequence(p, 2, at) && code[at[1]] == OP_POP) {
            *r = {(uint16_t)(FAST_POPASSIGN + op0 - 32), (uint16_t)(at[2] - p), 0, 0, 0};
            return true;
        }
        return false;
    }

    // One instruction as a record of its own.
    FastRecord Single(int p) const
    {
        // Decode's first pass has already accepted every length, so the cast never sees -1.
        uint8_t op = code[p];
        uint16_t n = (uint16_t)Length(p);
        int32_t k;
        // Every pushv width becomes FAST_PUSHK with its value already read, so the run loop never
        // reads operands.
        if (Constant(p, &k))
            return {FAST_PUSHK, n, k, 0, 0};
        switch (op) {
        case OP_STOP:
        case OP_POP:
            return {op, n, 0, 0, 0};
        case OP_EXEC:
        case OP_EXECR:
            return {op, n, CodeRead16(code + p + 1), 0, 0};
        case OP_PUSHL:
            return {op, n, CodeRead16(code + p + 1), 0, 0};
        case OP_PUSHPT:
            // The 32-bit operand of a pushpt is kept in a as the string handle.
            return {FAST_PUSHSTR, n, CodeRead32(code + p + 1), 0, 0};
        case OP_GOTO:
        case OP_IFZ:
        case OP_WHILEZ:
            // whilez shares the ifz record, as both pop a value and jump when it is zero.
            return {op == OP_GOTO ? (uint16_t)OP_GOTO : (uint16_t)OP_IFZ, n, CodeRead16(code + p + 1), 0, 0};
        default:
            // Opcodes 32-68 other than 61 keep their opcode as kind. Opcode 61 and everything else
            // become FAST_NOP, which only advances.
            return {(uint16_t)(op >= 32 && op <= 68 && op != 61 ? (int)op : (int)FAST_NOP), n, 0, 0, 0};
        }
    }

    // The first pass finds instruction starts and jump targets and rejects bad programs; the
    // second builds the records. Fusion needs the complete target map, so the passes cannot be
    // merged.
    bool Decode(FastProgram &out)
    {
        target.assign((size_t)end + 1, 0);
        starts.assign((size_t)end + 1, 0);
        // Instruction starts as the loop walks them, and the jump targets.
        for (int p = start; p < end;) {
            int n = Length(p);
            if (n < 0)
                return false;
            starts[(size_t)p] = 1;
            uint8_t op = code[p];
            if (op == OP_GOTO || op == OP_IFZ || op == OP_WHILEZ) {
                int t = CodeRead16(code + p + 1);
                // Targets at or past end are not marked; a jump there ends the run through the pos
                // >= end test.
                if (t < end)
                    target[(size_t)t] = 1;
            }
            // One out-of-range pushl rejects the whole program.
            if (op == OP_PUSHL && !SlotValid(CodeRead16(code + p + 1)))
                return false;
            p += n;
        }
        // A target that is not an instruction start lands inside an instruction, which no record
        // can represent.
        for (int t = 0; t < end; t++)
            if (target[(size_t)t] && !starts[(size_t)t])
                return false;   // a jump into the middle of an instruction
        // Every record is reset to kind 0 and length 0 before the fill.
        out.records.assign((size_t)end, FastRecord{});
        for (int p = start; p < end;) {
            FastRecord r;
            // Fusion is tried first; Single never fails.
            if (!Fuse(p, &r))
                r = Single(p);
            out.records[(size_t)p] = r;
            p += r.length;   // no jump lands inside a fused record
        }
        return true;
    }
};

// Decodes a program the first time it is seen and returns the cached records afterwards.
const FastProgram &FastProgramOf(InterpState *st)
{
    if (st->program == fastLastProgram)
        return *fastLast;
    auto found = fastPrograms.find(st->program);
    FastProgram *fp = found != fastPrograms.end() ? &found->second : nullptr;
    if (!fp) {
        // operator[] inserts an empty entry that Decode fills; a failed decode leaves usable false
        // in the cache.
        fp = &fastPrograms[st->program];
        // The decoder reads this state's code range and local count. Later runs under the same
        // program pointer reuse the result.
        Decoder d{st->code, st->codeStart, st->end, iSysVarNum, st->localnum, {}, {}};
        fp->usable = d.Decode(*fp);
    }
    fastLastProgram = st->program;
    fastLast = fp;
    return *fp;
}

}  // namespace

// The one-entry cache is cleared first, because erasing frees the entry fastLast points to.
void InterpForgetProgram(const SStr *program)
{
    if (program == fastLastProgram)
        fastLastProgram = nullptr;
    fastPrograms.erase(program);
}

void InterpFastUnInit()
{
    fastLastProgram = nullptr;
    // clear() would keep the bucket array. Swapping with an empty temporary releases it when the
    // temporary is destroyed.
    std::unordered_map<const SStr *, FastProgram>().swap(fastPrograms);
}

// The families of fused records, one entry per operator.
#define FAST_EACH_BINARY(X)                                                                                  \
    X(43) X(44) X(45) X(46) X(47) X(48) X(49) X(50) X(51) X(52) X(53) X(54) X(55) X(56) X(57) X(58) X(59) X(60)
// One expansion per assigning opcode, 32-42.
#define FAST_EACH_ASSIGN(X) X(32) X(33) X(34) X(35) X(36) X(37) X(38) X(39) X(40) X(41) X(42)
#define FAST_EACH_COMPARE(X) X(48) X(49) X(50) X(51) X(52) X(53)

// Dispatch: with GCC and Clang every record jumps straight to the next one's
// code (one indirect jump per record, each predicted on its own); elsewhere
// a switch. FAST_CASE names the code of a kind, FAST_NEXT moves on to the
// record at pos.
#if defined(__GNUC__) && !defined(VORLO_FAST_SWITCH)
#define FAST_CASE(label, kind) L_##label:
// Every dispatch checks pos against end first. A stop, a jump to end or a call that ended the run
// therefore leaves the loop here.
#define FAST_NEXT()                                                                                          \
    do {                                                                                                     \
        if (pos >= end)                                                                                      \
            goto finished;                                                                                   \
        r = &records[pos];                                                                                   \
        goto *fastLabels[r->kind];                                                                           \
    } while (0)
#define FAST_LABEL(label, kind) fastLabels[kind] = &&L_##label;
#else
#define FAST_CASE(label, kind) case kind:
#define FAST_NEXT() goto dispatch
#endif
// Before a call, and after a jump to target: a termination request ends the
// run there.
#define FAST_STOP_AT_CALL()                                                                                  \
    do {                                                                                                     \
        if (sysPlatTerminationSignal)                                                                        \
            goto stopped;                                                                                    \
    } while (0)
// A target at or before pos counts as backward, including a jump to the record itself. pos is
// still the jumping record's start when this runs.
#define FAST_STOP_IF_BACK(target)                                                                            \
    do {                                                                                                     \
        if ((target) <= pos && sysPlatTerminationSignal)                                                     \
            goto stopped;                                                                                    \
    } while (0)

// Works on local copies of the stack pointer and the two array pointers. It writes iSP back before
// each call and reloads all three after it, since the calls work on the globals. Returns false
// only for a program the decoder rejected.
bool InterpRunFast(InterpState *st)
{
    const FastProgram &fp = FastProgramOf(st);
    if (!fp.usable)
        return false;
    const FastRecord *records = fp.records.data();
    const int end = st->end;
    const int nSys = iSysVarNum;
    // Local slots are numbered from nSys in the code and shifted by localoffset here. With nSys 10
    // and offset 50, slot 12 reads vars[62] and slot 3 reads vars[3].
    const int offset = st->localoffset;
    InterpStackEntry *stack = iStack;
    CodeValue *vars = iVars;
    int sp = iSP;
    int pos = st->position;
    const FastRecord *r = nullptr;
    // The slot a pushl names, moved past the system slots for this run.
    auto slotOf = [&](int32_t slot) { return slot >= nSys ? slot + offset : slot; };

#if defined(__GNUC__) && !defined(VORLO_FAST_SWITCH)
    // Filled on the first run and shared by all later runs; a non-null entry 0 marks the table as
    // filled.
    static void *fastLabels[FAST_KINDS];
    if (!fastLabels[0]) {
        // Kinds with no code of their own, kind 0 included, run as nop.
        for (void *&label : fastLabels)
            label = &&L_nop;
        FAST_LABEL(stop, OP_STOP)
        FAST_LABEL(call, OP_EXEC)
        FAST_LABEL(call, OP_EXECR)
        FAST_LABEL(callfused, FAST_CALL_PUSH)
        FAST_LABEL(callfused, FAST_CALL_DROP)
        FAST_LABEL(callfused, FAST_CALL_ASSIGN)
        FAST_LABEL(pushk, FAST_PUSHK)
        FAST_LABEL(pushstr, FAST_PUSHSTR)
        FAST_LABEL(pushl, OP_PUSHL)
        FAST_LABEL(jump, OP_GOTO)
        FAST_LABEL(ifz, OP_IFZ)
        FAST_LABEL(pop, OP_POP)
        FAST_LABEL(inc, FAST_INC)
        FAST_LABEL(postincdec, OP_POSTDEC)
        FAST_LABEL(postincdec, OP_POSTINC)
        FAST_LABEL(preincdec, OP_PREDEC)
        FAST_LABEL(preincdec, OP_PREINC)
        FAST_LABEL(complement, OP_COMPLEMENT)
        FAST_LABEL(neg, OP_NEG)
        FAST_LABEL(not, OP_NOT)
#define FAST_LABELS_BINARY(op)                                                                               \
    FAST_LABEL(plain_##op, op) FAST_LABEL(lk_##op, FAST_LK + op - 43) FAST_LABEL(ll_##op, FAST_LL + op - 43)  \
    FAST_LABEL(k_##op, FAST_K + op - 43) FAST_LABEL(l_##op, FAST_L + op - 43)
        FAST_EACH_BINARY(FAST_LABELS_BINARY)
#define FAST_LABELS_ASSIGN(op) FAST_LABEL(assign_##op, op) FAST_LABEL(popassign_##op, FAST_POPASSIGN + op - 32)
        FAST_EACH_ASSIGN(FAST_LABELS_ASSIGN)
#define FAST_LABELS_COMPARE(op) FAST_LABEL(jnlk_##op, FAST_JNLK + op - 48) FAST_LABEL(jnll_##op, FAST_JNLL + op - 48)
        FAST_EACH_COMPARE(FAST_LABELS_COMPARE)
#undef FAST_LABELS_BINARY
#undef FAST_LABELS_ASSIGN
#undef FAST_LABELS_COMPARE
    }
    FAST_NEXT();
#else
dispatch:
    if (pos >= end)
        goto finished;
    r = &records[pos];
    switch (r->kind) {
    default:
#endif

    // Also the switch's default, so kinds with no case advance like a nop.
    FAST_CASE(nop, FAST_NOP)
        pos += r->length;
        FAST_NEXT();
    // Ends the run through the next dispatch's pos >= end test, without the stop report.
    FAST_CASE(stop, OP_STOP)
        pos = end;
        FAST_NEXT();
    FAST_CASE(call, OP_EXEC)
#if !defined(__GNUC__) || defined(VORLO_FAST_SWITCH)
    case OP_EXECR:
#endif
    {
        // Tested before any part of the call runs, so a stopped run skips the call entirely.
        FAST_STOP_AT_CALL();
        // The call receives the offset after the instruction and may move it.
        pos += r->length;
        iSP = sp;
        // For these records the kind is the opcode itself, exec or execr, and is passed as op.
        InterpCall(st, r->kind, r->a, pos);
        stack = iStack;
        vars = iVars;
        sp = iSP;
        FAST_NEXT();
    }
    FAST_CASE(callfused, FAST_CALL_PUSH)
#if !defined(__GNUC__) || defined(VORLO_FAST_SWITCH)
    case FAST_CALL_DROP:
    case FAST_CALL_ASSIGN:
#endif
    {
        FAST_STOP_AT_CALL();
        const FastRecord *call = r;
        // next skips the whole fused record. The call itself gets the offset right after the exec
        // or execr, as it would from the plain sequence.
        int next = pos + call->length;
        pos = call->c;
        iSP = sp;
        InterpStackEntry result = InterpCallArgs(st, call->a, call->b, pos);
        stack = iStack;
        vars = iVars;
        sp = iSP;
        // The result is then neither pushed nor assigned.
        if (pos >= end)
            FAST_NEXT();   // the call ended the run
        // A drop record does nothing with the result.
        if (call->kind == FAST_CALL_PUSH) {
            stack[sp++] = result;
        } else if (call->kind == FAST_CALL_ASSIGN) {
            // Under the result lies the assignment's target entry. Its variable gets the result's
            // value when the entry names one, and the entry is popped as the trailing pop would
            // do. Only the value is copied; the variable's type stays.
            InterpStackEntry &e = stack[--sp];
            if (e.slot >= 0)
                vars[e.slot].value = result.value;
        }
        pos = next;
        FAST_NEXT();
    }
    // Slot -1 marks an entry that names no variable, so an assignment through it only changes the
    // stack.
    FAST_CASE(pushk, FAST_PUSHK)
        stack[sp++] = {-1, CODE_TYPE_INT, r->a};
        pos += r->length;
        FAST_NEXT();
    FAST_CASE(pushstr, FAST_PUSHSTR)
        stack[sp++] = {-1, CODE_TYPE_STR, r->a};
        pos += r->length;
        FAST_NEXT();
    FAST_CASE(pushl, OP_PUSHL)
    {
        // The entry carries the slot so a later assignment or increment can write back to the
        // variable.
        int slot = slotOf(r->a);
        stack[sp++] = {slot, vars[slot].type, vars[slot].value};
        pos += r->length;
        FAST_NEXT();
    }
    FAST_CASE(jump, OP_GOTO)
        FAST_STOP_IF_BACK(r->a);
        pos = r->a;
        FAST_NEXT();
    FAST_CASE(ifz, OP_IFZ)
        if (stack[--sp].value == 0) {
            FAST_STOP_IF_BACK(r->a);
            pos = r->a;
        } else {
            pos += r->length;
        }
        FAST_NEXT();
    FAST_CASE(pop, OP_POP)
        sp--;
        pos += r->length;
        FAST_NEXT();
    FAST_CASE(inc, FAST_INC)
    {
        // The push, step and pop cancel out on the stack, so only the variable moves.
        CodeValue &v = vars[slotOf(r->a)];
        v.value = Wrap((uint32_t)v.value + (uint32_t)r->b);
        pos += r->length;
        FAST_NEXT();
    }

// The plain form replaces two entries with one that keeps the left entry's slot. For 48 and 49 the
// type becomes int; every other operator keeps the left operand's type, in the fused forms too.
#define FAST_CODE_BINARY(op)                                                                                 \
    FAST_CASE(plain_##op, op)                                                                                \
    {                                                                                                        \
        InterpStackEntry &e = stack[sp - 2];                                                                 \
        e.value = Apply<op>(e.value, stack[sp - 1].value);                                                   \
        if (op == 48 || op == 49)                                                                            \
            e.type = CODE_TYPE_INT;                                                                          \
        sp--;                                                                                                \
        pos += r->length;                                                                                    \
        FAST_NEXT();                                                                                         \
    }                                                                                                        \
    FAST_CASE(lk_##op, FAST_LK + op - 43)                                                                    \
    {                                                                                                        \
        int slot = slotOf(r->a);                                                                             \
        stack[sp++] = {slot, (op == 48 || op == 49) ? (uint8_t)CODE_TYPE_INT : vars[slot].type,              \
                       Apply<op>(vars[slot].value, r->b)};                                                   \
        pos += r->length;                                                                                    \
        FAST_NEXT();                                                                                         \
    }                                                                                                        \
    FAST_CASE(ll_##op, FAST_LL + op - 43)                                                                    \
    {                                                                                                        \
        int slot = slotOf(r->a);                                                                             \
        stack[sp++] = {slot, (op == 48 || op == 49) ? (uint8_t)CODE_TYPE_INT : vars[slot].type,              \
                       Apply<op>(vars[slot].value, vars[slotOf(r->b)].value)};                               \
        pos += r->length;                                                                                    \
        FAST_NEXT();                                                                                         \
    }                                                                                                        \
    FAST_CASE(k_##op, FAST_K + op - 43)                                                                      \
    {                                                                                                        \
        InterpStackEntry &e = stack[sp - 1];                                                                 \
        e.value = Apply<op>(e.value, r->b);                                                                  \
        if (op == 48 || op == 49)                                                                            \
            e.type = CODE_TYPE_INT;                                                                          \
        pos += r->length;                                                                                    \
        FAST_NEXT();                                                                                         \
    }                                                                                                        \
    FAST_CASE(l_##op, FAST_L + op - 43)                                                                      \
    {                                                                                                        \
        InterpStackEntry &e = stack[sp - 1];                                                                 \
        e.value = Apply<op>(e.value, vars[slotOf(r->b)].value);                                              \
        if (op == 48 || op == 49)                                                                            \
            e.type = CODE_TYPE_INT;                                                                          \
        pos += r->length;                                                                                    \
        FAST_NEXT();                                                                                         \
    }
    FAST_EACH_BINARY(FAST_CODE_BINARY)

#define FAST_CODE_ASSIGN(op)                                                                                 \
    FAST_CASE(assign_##op, op)                                                                               \
    {                                                                                                        \
        InterpStackEntry &e = stack[sp - 2];                                                                 \
        e.value = Apply<op>(e.value, stack[sp - 1].value);                                                   \
        if (e.slot >= 0)                                                                                     \
            vars[e.slot].value = e.value;                                                                    \
        sp--;                                                                                                \
        pos += r->length;                                                                                    \
        FAST_NEXT();                                                                                         \
    }                                                                                                        \
    FAST_CASE(popassign_##op, FAST_POPASSIGN + op - 32)                                                      \
    {                                                                                                        \
        InterpStackEntry &e = stack[sp - 2];                                                                 \
        if (e.slot >= 0)                                                                                     \
            vars[e.slot].value = Apply<op>(e.value, stack[sp - 1].value);                                    \
        sp -= 2;                                                                                             \
        pos += r->length;                                                                                    \
        FAST_NEXT();                                                                                         \
    }
    FAST_EACH_ASSIGN(FAST_CODE_ASSIGN)

#define FAST_CODE_COMPARE(op)                                                                                \
    FAST_CASE(jnlk_##op, FAST_JNLK + op - 48)                                                                \
        if (Apply<op>(vars[slotOf(r->a)].value, r->b)) {                                                     \
            pos += r->length;                                                                                \
        } else {                                                                                             \
            FAST_STOP_IF_BACK(r->c);                                                                         \
            pos = r->c;                                                                                      \
        }                                                                                                    \
        FAST_NEXT();                                                                                         \
    FAST_CASE(jnll_##op, FAST_JNLL + op - 48)                                                                \
        if (Apply<op>(vars[slotOf(r->a)].value, vars[slotOf(r->b)].value)) {                                 \
            pos += r->length;                                                                                \
        } else {                                                                                             \
            FAST_STOP_IF_BACK(r->c);                                                                         \
            pos = r->c;                                                                                      \
        }                                                                                                    \
        FAST_NEXT();
    FAST_EACH_COMPARE(FAST_CODE_COMPARE)

    FAST_CASE(postincdec, OP_POSTDEC)
#if !defined(__GNUC__) || defined(VORLO_FAST_SWITCH)
    case OP_POSTINC:
#endif
    {
        // The stack keeps the old value as the expression's result while the variable moves;
        // adding ~0u steps by -1 with wrap-around.
        InterpStackEntry &t = stack[sp - 1];
        if (t.slot >= 0)
            vars[t.slot].value = Wrap((uint32_t)vars[t.slot].value + (r->kind == OP_POSTINC ? 1u : ~0u));
        pos += r->length;
        FAST_NEXT();
    }
    FAST_CASE(preincdec, OP_PREDEC)
#if !defined(__GNUC__) || defined(VORLO_FAST_SWITCH)
    case OP_PREINC:
#endif
    {
        // The expression value and the variable move by the same step.
        InterpStackEntry &t = stack[sp - 1];
        uint32_t step = r->kind == OP_PREINC ? 1u : ~0u;
        t.value = Wrap((uint32_t)t.value + step);
        if (t.slot >= 0)
            vars[t.slot].value = Wrap((uint32_t)vars[t.slot].value + step);
        pos += r->length;
        FAST_NEXT();
    }
    FAST_CASE(complement, OP_COMPLEMENT)
        stack[sp - 1].value = ~stack[sp - 1].value;
        pos += r->length;
        FAST_NEXT();
    // Negation through unsigned, so INT32_MIN stays INT32_MIN.
    FAST_CASE(neg, OP_NEG)
        stack[sp - 1].value = Wrap(0u - (uint32_t)stack[sp - 1].value);
        pos += r->length;
        FAST_NEXT();
    // Yields 1 for zero and 0 for anything else.
    FAST_CASE(not, OP_NOT)
        stack[sp - 1].value = stack[sp - 1].value == 0;
        pos += r->length;
        FAST_NEXT();
#if !defined(__GNUC__) || defined(VORLO_FAST_SWITCH)
    }
#endif

// The stop is reported and the position stored as end, so the run counts as finished.
stopped:
    InterpStopRequested(st);
    pos = end;
// Writes back the position and stack depth. True here only means the fast path ran, stopped or
// not.
finished:
    st->position = pos;
    iSP = sp;
    return true;
}

#undef FAST_CODE_BINARY
#undef FAST_CODE_ASSIGN
#undef FAST_CODE_COMPARE
#undef FAST_CASE
#undef FAST_NEXT
#undef FAST_LABEL
#undef FAST_STOP_AT_CALL
#undef FAST_STOP_IF_BACK
