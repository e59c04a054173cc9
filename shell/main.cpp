#include "shell/startup.h"

// The command line is ignored.
int main()
{
    return run_program();
}
