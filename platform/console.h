// Console and keyboard: the terminal the program was started from, or the
// headless queue in tests and the report tool. Keys arrive as a PC keyboard
// delivered them (keycodes.h).
#pragma once

#include <cstdarg>
#include <string>

#include "platform/keycodes.h"

void textcolor(int c);
void textbackground(int c);
void clrscr();
// Formatted output on the console.
void cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void vcprintf(const char* fmt, va_list ap);
void cputs_raw(const char* s);

// Waits for a key, no echo. Presents the window first. Ends the program with a
// message when input has ended.
int getch();
// Non-zero while a key is waiting; takes no key (a pending screenshot is taken
// and not counted).
int kbhit();
// Discards every key already waiting (pending screenshots are taken).
void discard_keys();
// Pause; presents the window first.
void delay(int ms);

// Line input from the console (echoed in a terminal). con_getc gives the next
// character, '\n' for the end of a line, -1 when input has ended.
int con_getc();
void con_ungetc(int c);
// fgets semantics: at most size-1 characters, the '\n' kept when it fits;
// false when input had ended before anything was read.
bool con_fgets(char* buf, int size);

// Every end of the program goes through here: the window is closed, the
// terminal restored, then the process exits with the status. In headless test
// runs it throws ProgramEnded instead, so a test can run the whole program.
[[noreturn]] void end_program(int status);

struct ProgramEnded {
    int status;
};

// The fatal path of the solvers and the gear setting: graphics mode left, the
// message printed, "any key to quit", a key wait, exit status 1. In batch mode
// (report tool) the message goes to standard error and nothing waits.
[[noreturn]] void fatal_quit(const char* msg);
// Called by fatal_quit in batch mode after the message, before the end.
void set_fatal_hook(void (*hook)());

// While a FatalTrap lives, fatal_quit leaves graphics, the console and the
// process alone and throws FatalTrapped with its message instead. The data
// editor holds one around a pass of changes, so that values for a gear that
// cannot be assembled cost that pass rather than every value typed in the run;
// every other caller keeps the fatal path. Traps nest.
struct FatalTrapped {
    std::string reason; // the message fatal_quit was given
};

struct FatalTrap {
    FatalTrap();
    ~FatalTrap();
    FatalTrap(const FatalTrap&) = delete;
    FatalTrap& operator=(const FatalTrap&) = delete;
};
