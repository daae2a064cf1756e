// Qz decompiler: turns a compiled program back into source text that compiles
// to the same instructions. Script resources are saved this way, since a
// compiled program holds references to live strings and is never written out.
#pragma once

struct PROPERTY;
struct SStr;

void CodeDecompileInit();
void CodeDecompileUnInit();
void CodeDecompileSetDebug(int on);

// 0 with a new public shared string of source text in result; 1 or 2 on
// errors (result stays null). Messages go through CodePrint with enabled.
int CodeDecompile(const SStr *program, SStr **result, int enabled);
// Decompiles a compiled property in place: the value becomes the source text
// and the name its upper-case form. 0 also for a property that is not
// compiled (nothing to do).
int CodeDecompileProperty(PROPERTY *prop, int enabled);
