// The whole program run in-process, as the end-to-end tests start it.
#pragma once

#include "platform/console.h"
#include "shell/startup.h"

// Runs the program to its end on the keys queued; the exit status.
inline int run()
{
    try {
        return run_program();
    } catch (const ProgramEnded& e) {
        return e.status;
    }
}
