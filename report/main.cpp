// walschaerts-report: the gear setting and the position solver in batch form,
// one subcommand per study, printing tables for scripts.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "report/commands.h"
#include "report/option_checks.h"
#include "report/setup.h"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig, under cairo's text, keeps its configuration until the process
// ends and has no owner of ours to free it: in the sanitizer build that is not
// a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
// The list of suppressions used would otherwise end standard error, which
// the tests read as the tool's own words.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
#endif

int main(int argc, char** argv)
{
    CLI::App app{"walschaerts-report: gear setting and valve-gear tables of a loco, for scripts"};
    app.require_subcommand(1);
    app.formatter(value_kind_formatter());

    add_setting_command(app);
    add_sweep_command(app);
    add_events_command(app);
    add_list_command(app);
    add_notch_command(app);
    add_cutoff_command(app);
    add_sensitivity_command(app);
    add_equalise_command(app);
    add_explain_command(app);
    add_plot_command(app);
    add_dimensions_command(app);

    start_batch();
    return run_command_line(app, argc, argv);
}
