#include "platform/console.h"
#include "platform/desktop.h"
#include "shell/startup.h"

// The command line is ignored. Every end, this one included, goes through end_program.
int main()
{
    use_desktop();
    int status = run_program();
    end_program(status);
}
