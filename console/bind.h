// Key bindings: a key, mouse button or joystick control runs a console command
// when pressed, and optionally another when released ("+cmd" binds "-cmd").
// Bindings see every input event the GUI did not take.
#pragma once

struct Command;
struct InputEvent;

enum { BIND_ARGS_SIZE = 256 };

struct Bind {
    int bCode;
    Command *bPress;
    Command *bRelease;
    char bArgs[BIND_ARGS_SIZE];
};

void BindInit();
void BindUnInit();
Bind *BindCreate(int code, const char *text);
Bind *BindFind(int code);
void BindClearAll();
int BindCount();
// Bindings in input-code order, for listings.
Bind *BindGet(int i);
int BindHandleEvent(InputEvent *event);
