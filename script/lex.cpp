// Qz lexer. The position pointers live for one compilation: the current
// position, the position before the last token (for a push-back) and the
// position after a pushed-back token (for taking it again). The source text is
// only read, never written.
#include "script/lex.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/log.h"

static const char *cSource;    // start of the text being compiled
static const char *cSrc;       // where the next token is read
// Null right after an unget, so a second unget before the next read fails with an internal error.
// Only one token can be pushed back at a time.
static const char *cLastSrc;   // the position before the last token; null once used
// Set by CompileUngetToken and consumed by CompileRegetToken, which moves forward without
// rescanning.
static const char *cNextSrc;   // the position after a pushed-back token, or null
// While this is zero, CompileError neither prints nor records anything.
static int cEnabled;           // messages of this compilation are printed

struct LexOperator {
    const char *text;
    // Operators use their own codes as they stand. Punctuation carries its token class shifted
    // left by 8, the same form the other token kinds return.
    int code;
};

// Matched in this order, so a longer operator wins over its prefix; the
// punctuation comes last.
static constexpr LexOperator lexOperators[] = {
    {">>=", TOKEN_OP_SHR_ASSIGN}, {"<<=", TOKEN_OP_SHL_ASSIGN}, {"|=", TOKEN_OP_OR_ASSIGN},
    {"^=", TOKEN_OP_XOR_ASSIGN},  {"&=", TOKEN_OP_AND_ASSIGN},  {"-=", TOKEN_OP_SUB_ASSIGN},
    {"+=", TOKEN_OP_ADD_ASSIGN},  {"%=", TOKEN_OP_MOD_ASSIGN},  {"/=", TOKEN_OP_DIV_ASSIGN},
    {"*=", TOKEN_OP_MUL_ASSIGN},  {"&&", TOKEN_OP_LAND},        {"||", TOKEN_OP_LOR},
    {"!=", TOKEN_OP_NE},          {"==", TOKEN_OP_EQ},          {"<=", TOKEN_OP_LE},
    {">=", TOKEN_OP_GE},          {"<<", TOKEN_OP_SHL},         {">>", TOKEN_OP_SHR},
    {"--", TOKEN_OP_DEC},         {"++", TOKEN_OP_INC},         {"`", TOKEN_OP_COMPLEMENT},
    {"<", TOKEN_OP_LT},           {">", TOKEN_OP_GT},           {"!", TOKEN_OP_NOT},
    {"=", TOKEN_OP_ASSIGN},       {"+", TOKEN_OP_ADD},          {"-", TOKEN_OP_SUB},
    {"*", TOKEN_OP_MUL},          {"/", TOKEN_OP_DIV},          {"%", TOKEN_OP_MOD},
    {"&", TOKEN_OP_AND},          {"|", TOKEN_OP_OR},           {"\\", TOKEN_OP_XOR},
    {"{", TOKEN_LBRACE << 8},     {"}", TOKEN_RBRACE << 8},     {"(", TOKEN_LPAREN << 8},
    {")", TOKEN_RPAREN << 8},     {";", TOKEN_SEMICOLON << 8},  {",", TOKEN_COMMA << 8},
    {"[", TOKEN_LBRACKET << 8},   {"]", TOKEN_RBRACKET << 8},
};

// For each byte, the entries of the operator table that start with it, in
// table order (at most four share a first byte), ended by -1.
struct LexOperatorIndex {
    // At most four entries plus the -1: '>' has ">>=", ">=", ">>" and ">".
    int8_t entries[256][5] = {};
    // constexpr, so the index is built at compile time.
    constexpr LexOperatorIndex()
    {
        int counts[256] = {};
        for (auto &list : entries)
            list[0] = -1;
        for (int i = 0; i < (int)(sizeof(lexOperators) / sizeof(lexOperators[0])); i++) {
            unsigned char c = (unsigned char)lexOperators[i].text[0];
            entries[c][counts[c]++] = (int8_t)i;
            // The terminator follows the last entry; with four entries it lands in the fifth slot.
            entries[c][counts[c]] = -1;
        }
    }
};
static constexpr LexOperatorIndex lexOperatorIndex;

// A keyword's number is its index here, used by CompileKeywordFind, CompileKeywordName and the
// hash index.
static constexpr const char *lexKeywords[KEYWORD_COUNT] = {
    "int",    "str",     "thing",   "local",    "global",  "private", "for",    "while",
    "else",   "stop",    "if",      "switch",   "break",   "case",    "goto",   "char",
    "const",  "default", "double",  "extern",   "float",   "asm",     "long",   "public",
    "return", "short",   "signed",  "sizeof",   "struct",  "typedef", "union",  "unsigned",
    "void",   "resid",   "continue", "exit",    "prop",    "property",
};

void CompileLexBegin(const char *source, int enabled)
{
    cSource = source;
    cSrc = source;
    // Starting cLastSrc at the source lets an unget before the first read succeed, returning to
    // the start.
    cLastSrc = source;
    cNextSrc = nullptr;
    cEnabled = enabled;
}

// ASCII letters and underscore only; other bytes never start or continue an identifier.
static bool LexIsLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

static bool LexIsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Copies a token's text of n bytes; false when it does not fit.
static bool LexCopy(char *text, int capacity, const char *from, size_t n)
{
    if (n >= (size_t)capacity)
        return false;
    memcpy(text, from, n);
    text[n] = 0;
    return true;
}

static char LexEscape(char c)
{
    switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    default: return c;
    }
}

// A string constant from just after its opening quote.
static int LexString(const char *p, char *text, int *code, int capacity)
{
    int n = 0;
    for (;;) {
        char c = *p;
        bool escaped = c == '\\';
        if (escaped)
            c = *++p ? LexEscape(*p) : 0;
        if (!c) {
            cSrc = p;
            snprintf(text, (size_t)capacity, "Unexpected EOF! You are missing a final \" to your quote!");
            return LEX_ERROR_EOF;
        }
        bool closing = c == '"' && !escaped;
        p++;
        if (closing)
            break;
        // One byte is kept back for the terminator.
        if (n >= capacity - 1) {
            cSrc = p;
            return LEX_ERROR_OVERFLOW;
        }
        text[n++] = c;
    }
    text[n] = 0;
    cSrc = p;
    *code = TOKEN_STRING << 8;
    return 0;
}

// Checks run in order: end of text, line comment, block comment, character constant, operators,
// numbers and identifiers, strings. Comments come before the operator table because '/' is an
// operator too. cLastSrc is saved first so the token can be pushed back.
int CompileGetToken(char *text, int *code, int capacity)
{
    cLastSrc = cSrc;
    const char *p = cSrc;
    // Bytes 1-32, the control bytes and space, are skipped.
    while (*p >= 1 && *p <= 0x20)
        p++;
    text[0] = 0;
    *code = 0;
    unsigned char c = (unsigned char)*p;

    if (!c) {
        cSrc = p;
        *code = TOKEN_EOF << 8;
        return 0;
    }
    if (c == '/' && p[1] == '/') {
        // The comment text excludes the slashes and the line break. cSrc stops at the break, which
        // the next read skips.
        const char *end = p + 2 + strcspn(p + 2, "\n\r");
        cSrc = end;
        if (!LexCopy(text, capacity, p + 2, (size_t)(end - p - 2)))
            return LEX_ERROR_OVERFLOW;
        *code = TOKEN_COMMENT << 8;
        return 0;
    }
    if (c == '/' && p[1] == '*') {
        const char *end = strstr(p + 2, "*/");
        if (!end) {
            // An unterminated block comment consumes the rest of the text.
            cSrc = p + strlen(p);
            snprintf(text, (size_t)capacity, "'/*' comment missing matching '*/' before EOF");
            return LEX_ERROR_EOF;
        }
        cSrc = end + 2;
        if (!LexCopy(text, capacity, p + 2, (size_t)(end - p - 2)))
            return LEX_ERROR_OVERFLOW;
        *code = TOKEN_COMMENT << 8;
        return 0;
    }
    // A quoted single byte becomes a number token with its three-digit decimal code: 'A' gives
    // "065".
    if (c == '\'' && p[1] && p[2] == '\'') {
        snprintf(text, (size_t)capacity, "%03u", (unsigned)(unsigned char)p[1]);
        cSrc = p + 3;
        *code = TOKEN_NUMBER << 8;
        return 0;
    }
    // The first match in table order wins, so ">>=" is taken whole rather than as ">>" and "=".
    // The copy's result is ignored; an operator is at most three bytes long.
    for (const int8_t *e = lexOperatorIndex.entries[c]; *e >= 0; e++) {
        const LexOperator &op = lexOperators[*e];
        size_t n = std::char_traits<char>::length(op.text);
        if (strncmp(p, op.text, n) == 0) {
            LexCopy(text, capacity, p, n);
            cSrc = p + n;
            *code = op.code;
            return 0;
        }
    }
    // Digits alone make a number, so "12ab" reads as the number 12 and then the identifier ab.
    // Keywords also come back as identifiers; CompileKeywordFind tells them apart.
    if (LexIsDigit(c) || LexIsLetter(c)) {
        bool number = LexIsDigit(c);
        const char *end = p + 1;
        while (number ? LexIsDigit((unsigned char)*end)
                      : LexIsLetter((unsigned char)*end) || LexIsDigit((unsigned char)*end))
            end++;
        cSrc = end;
        if (!LexCopy(text, capacity, p, (size_t)(end - p)))
            return LEX_ERROR_OVERFLOW;
        *code = (number ? TOKEN_NUMBER : TOKEN_IDENT) << 8;
        return 0;
    }
    if (c == '"')
        return LexString(p + 1, text, code, capacity);

    // The unknown byte is consumed, so the next read starts after it.
    cSrc = p + 1;
    snprintf(text, (size_t)capacity, "I don't recognize this character: %c", c);
    return LEX_ERROR_SYNTAX;
}

// Steps back to before the last token and remembers where that token ended, for CompileRegetToken.
int CompileUngetToken()
{
    if (!cLastSrc) {
        CompileError("internal error (compile): cLastSrc is NULL. This should not happen.\n"
                     "Record this message and your program, and notify your Sys Admin.\n");
        return LEX_ERROR_SYNTAX;
    }
    cNextSrc = cSrc;
    cSrc = cLastSrc;
    cLastSrc = nullptr;
    return 0;
}

// Takes the pushed-back token again by jumping to its end. Setting cLastSrc lets it be pushed back
// once more.
int CompileRegetToken()
{
    if (!cNextSrc) {
        CompileError("internal error (compile): cNextSrc is NULL. This should not happen.\n"
                     "Record this message and your program, and notify your Sys Admin.\n");
        return LEX_ERROR_SYNTAX;
    }
    cLastSrc = cSrc;
    cSrc = cNextSrc;
    cNextSrc = nullptr;
    return 0;
}

bool CompileTokenPending()
{
    return cNextSrc != nullptr;
}

// The line and message of the last recorded error, returned by CompileLastError.
static int lexLastErrorLine;
static char lexLastErrorMessage[512];

int CompileLastError(const char **message)
{
    *message = lexLastErrorMessage;
    return lexLastErrorLine;
}

void CompileError(const char *message)
{
    if (!cEnabled)
        return;
    const char *at = cSrc;
    int line = 1;
    const char *lineStart = cSource;
    const char *prevStart = cSource;
    for (const char *q = cSource; q < at; q++) {
        if (*q == '\n') {
            line++;
            prevStart = lineStart;
            lineStart = q + 1;
        }
    }
    lexLastErrorLine = line;
    snprintf(lexLastErrorMessage, sizeof(lexLastErrorMessage), "%s", message);
    char head[64];
    snprintf(head, sizeof(head), "^wError at line %i:\n", line);
    CodePrint(1, "%s^a%.*s ^r<<*ERROR*\n^a", head, (int)(at - prevStart), prevStart);

    // The rest of the error line and the line after it.
    const char *end = at;
    // One byte is always taken first, so when cSrc sits on a line break the two lines after it are
    // shown.
    if (*end)
        end++;
    while (*end && *end != '\n')
        end++;
    if (*end == '\n')
        end++;
    while (*end && *end != '\n')
        end++;
    CodePrint(1, "%.*s\n", (int)(end - at), at);
    CodePrint(1, "^w%s^a", message);
}

// Multiplies by 31 and adds each byte. Unsigned overflow wraps, which is defined.
static constexpr unsigned LexKeywordHash(const char *word)
{
    unsigned h = 0;
    for (; *word; word++)
        h = h * 31 + (unsigned char)*word;
    return h;
}

// Open addressing over the keywords, so an identifier costs one hash and
// usually one comparison.
struct LexKeywordIndex {
    // 128 slots leave empty ones, and an empty slot is where a probe stops.
    enum { SIZE = 128 };
    int8_t slots[SIZE] = {};
    constexpr LexKeywordIndex()
    {
        for (int8_t &slot : slots)
            slot = -1;
        for (int i = 0; i < KEYWORD_COUNT; i++) {
            unsigned h = LexKeywordHash(lexKeywords[i]) % SIZE;
            // Linear probing: a taken slot moves the keyword to the next one, wrapping at 128.
            while (slots[h] >= 0)
                h = (h + 1) % SIZE;
            slots[h] = (int8_t)i;
        }
    }
};
static constexpr LexKeywordIndex lexKeywordIndex;

// Probes from the word's hash slot until an empty slot; -1 means the word is not a keyword.
int CompileKeywordFind(const char *word)
{
    for (unsigned h = LexKeywordHash(word) % LexKeywordIndex::SIZE; lexKeywordIndex.slots[h] >= 0;
         h = (h + 1) % LexKeywordIndex::SIZE)
        if (strcmp(lexKeywords[lexKeywordIndex.slots[h]], word) == 0)
            return lexKeywordIndex.slots[h];
    return -1;
}

const char *CompileKeywordName(int keyword)
{
    // Out-of-range numbers give an empty string.
    return keyword >= 0 && keyword < KEYWORD_COUNT ? lexKeywords[keyword] : "";
}

// Names a token in messages. Formats with %s insert the token's text, and the output is cut to
// size.
void CompileTokenWording(int tokenClass, const char *text, char *out, int size)
{
    const char *fixed = nullptr;
    const char *format = nullptr;
    switch (tokenClass) {
    case TOKEN_EOF: fixed = "EOF"; break;
    case TOKEN_OPERATOR: fixed = "operator"; break;
    case TOKEN_COMMENT: format = "comment `%s'"; break;
    case TOKEN_COMMA: fixed = "comma (,)"; break;
    case TOKEN_LBRACKET: fixed = "bracket `['"; break;
    case TOKEN_RBRACKET: fixed = "bracket `]'"; break;
    case TOKEN_LBRACE: fixed = "brace `{'"; break;
    case TOKEN_RBRACE: fixed = "brace `}'"; break;
    case TOKEN_LPAREN: fixed = "parenthesis `('"; break;
    case TOKEN_RPAREN: fixed = "parenthesis `)'"; break;
    case TOKEN_STRING: format = "string constant \"%s\""; break;
    case TOKEN_SEMICOLON: fixed = "semicolon (;)"; break;
    case TOKEN_NUMBER: format = "use of constant `%s'"; break;
    case TOKEN_IDENT: format = "unrecognized label `%s'"; break;
    case TOKEN_KEYWORD: format = "use of reserved word `%s'"; break;
    case TOKEN_FUNCTION: format = "call to function `%s'"; break;
    case TOKEN_VARIABLE: format = "reference to variable `%s'"; break;
    case TOKEN_UNDEFINED: format = "undefined label `%s' "; break;
    default: fixed = "this operation"; break;
    }
    if (fixed)
        snprintf(out, (size_t)size, "%s", fixed);
    else
        snprintf(out, (size_t)size, format, text);
}

// Drops the colour codes: "^^" is a caret, "^&" takes the two bytes after it
// along, any other caret takes one byte.
static void CodePrintStrip(char *text)
{
    // Works in place, since the output is never longer than the input. A caret as the last byte is
    // dropped, and "^&" skips at most two following bytes, stopping at the terminator.
    char *out = text;
    for (const char *in = text; *in;) {
        if (*in != '^') {
            *out++ = *in++;
            continue;
        }
        char code = in[1];
        if (!code)
            break;
        in += 2;
        if (code == '^') {
            *out++ = '^';
        } else if (code == '&') {
            for (int k = 0; k < 2 && *in; k++)
                in++;
        }
    }
    *out = 0;
}

void CodePrint(int enabled, const char *fmt, ...)
{
    // Nothing happens when enabled is zero. Output beyond 8191 bytes is cut by vsnprintf.
    if (!enabled)
        return;
    char text[8192];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    CodePrintStrip(text);
    // One log record per line.
    char *line = text;
    // Each line goes out as its own log record, line break included. The string is ended after the
    // break for the call, and the byte after it is restored.
    while (*line) {
        char *nl = strchr(line, '\n');
        if (!nl) {
            LogPrintf(LOG_QZSNOOP, "%s", line);
            break;
        }
        char keep = nl[1];
        nl[1] = 0;
        LogPrintf(LOG_QZSNOOP, "%s", line);
        nl[1] = keep;
        line = nl + 1;
    }
}
