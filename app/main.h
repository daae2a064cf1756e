// What the program's own file offers the rest of the build: the fixed-order
// registration of the built-in types and constants, which the fuzz harness
// runs before its own start-up (fuzz builds leave main() out).
#pragma once

void MainRegisterBuiltins();
