// Qz lexer: splits the source text of one event label into tokens for the
// compiler, with a one-token push-back, the keyword table, the error display
// that points into the faulty line, and CodePrint, the output of every
// compiler, disassembler and interpreter text.
#pragma once

// Token classes: the high byte of a token code.
enum TokenClass {
    TOKEN_EOF = 1,
    TOKEN_OPERATOR = 2,
    TOKEN_COMMENT = 3,
    TOKEN_COMMA = 4,
    TOKEN_LBRACKET = 6,
    TOKEN_RBRACKET = 7,
    TOKEN_LBRACE = 8,
    TOKEN_RBRACE = 9,
    TOKEN_LPAREN = 10,
    TOKEN_RPAREN = 11,
    TOKEN_STRING = 12,
    TOKEN_SEMICOLON = 13,
    TOKEN_NUMBER = 14,        // also a character constant
    TOKEN_IDENT = 15,         // an identifier before it is classified
    TOKEN_KEYWORD = 16,       // code 0x1000 + keyword number
    TOKEN_FUNCTION = 17,
    TOKEN_VARIABLE = 18,
    TOKEN_UNDEFINED = 19
};

// Operator token codes; 0x220-0x23C minus 0x200 are the operator opcodes.
enum {
    TOKEN_OP_SHR_ASSIGN = 0x220,
    TOKEN_OP_SHL_ASSIGN = 0x221,
    TOKEN_OP_OR_ASSIGN = 0x222,
    TOKEN_OP_XOR_ASSIGN = 0x223,
    TOKEN_OP_AND_ASSIGN = 0x224,
    TOKEN_OP_SUB_ASSIGN = 0x225,
    TOKEN_OP_ADD_ASSIGN = 0x226,
    TOKEN_OP_MOD_ASSIGN = 0x227,
    TOKEN_OP_DIV_ASSIGN = 0x228,
    TOKEN_OP_MUL_ASSIGN = 0x229,
    TOKEN_OP_ASSIGN = 0x22A,
    TOKEN_OP_LOR = 0x22B,
    TOKEN_OP_LAND = 0x22C,
    TOKEN_OP_OR = 0x22D,
    TOKEN_OP_XOR = 0x22E,
    TOKEN_OP_AND = 0x22F,
    TOKEN_OP_EQ = 0x230,
    TOKEN_OP_NE = 0x231,
    TOKEN_OP_GE = 0x232,
    TOKEN_OP_GT = 0x233,
    TOKEN_OP_LE = 0x234,
    TOKEN_OP_LT = 0x235,
    TOKEN_OP_SHR = 0x236,
    TOKEN_OP_SHL = 0x237,
    TOKEN_OP_SUB = 0x238,
    TOKEN_OP_ADD = 0x239,
    TOKEN_OP_MOD = 0x23A,
    TOKEN_OP_DIV = 0x23B,
    TOKEN_OP_MUL = 0x23C,
    TOKEN_OP_DEC = 0x23E,
    TOKEN_OP_INC = 0x23F,
    TOKEN_OP_COMPLEMENT = 0x242,   // the backquote
    TOKEN_OP_NOT = 0x244
};

// The 38 reserved words, by keyword number.
enum Keyword {
    KEYWORD_INT, KEYWORD_STR, KEYWORD_THING, KEYWORD_LOCAL, KEYWORD_GLOBAL, KEYWORD_PRIVATE,
    KEYWORD_FOR, KEYWORD_WHILE, KEYWORD_ELSE, KEYWORD_STOP, KEYWORD_IF, KEYWORD_SWITCH,
    KEYWORD_BREAK, KEYWORD_CASE, KEYWORD_GOTO, KEYWORD_CHAR, KEYWORD_CONST, KEYWORD_DEFAULT,
    KEYWORD_DOUBLE, KEYWORD_EXTERN, KEYWORD_FLOAT, KEYWORD_ASM, KEYWORD_LONG, KEYWORD_PUBLIC,
    KEYWORD_RETURN, KEYWORD_SHORT, KEYWORD_SIGNED, KEYWORD_SIZEOF, KEYWORD_STRUCT,
    KEYWORD_TYPEDEF, KEYWORD_UNION, KEYWORD_UNSIGNED, KEYWORD_VOID, KEYWORD_RESID,
    KEYWORD_CONTINUE, KEYWORD_EXIT, KEYWORD_PROP, KEYWORD_PROPERTY,
    KEYWORD_COUNT
};

enum {
    TOKEN_TEXT_SIZE = 1000,   // token text with its terminator
    LEX_ERROR_EOF = 1,        // end of text inside a comment or string
    LEX_ERROR_SYNTAX = 2,     // unrecognised character; also a push-back misuse
    LEX_ERROR_OVERFLOW = 3    // token too long
};

// Starts reading a source text; enabled decides whether CompileError prints.
void CompileLexBegin(const char *source, int enabled);
// Reads the next token into text and code; 0, or a LEX_ERROR_ code with the
// message (errors 1 and 2) in text.
int CompileGetToken(char *text, int *code, int capacity);
// Pushes the last token back, or takes a pushed-back one again (the caller
// keeps the token's code and text). 0, or 2 after an internal error message.
int CompileUngetToken();
int CompileRegetToken();
// True while a pushed-back token waits.
bool CompileTokenPending();
// The error display around the current position, then the message.
void CompileError(const char *message);
// The line (counted from the start of the source text) and the message of
// the last error displayed; 0 before the first.
int CompileLastError(const char **message);

// Keyword number of a word (case-sensitive), or -1.
int CompileKeywordFind(const char *word);
const char *CompileKeywordName(int keyword);
// How the "is invalid here" message names a token of a class.
void CompileTokenWording(int tokenClass, const char *text, char *out, int size);

// Formats text to the qzsnoop channel with the colour codes removed, one log
// record per line; nothing when enabled is 0.
void CodePrint(int enabled, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
