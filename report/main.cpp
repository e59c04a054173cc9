// walschaerts-report: the gear setting and the position solver in batch form,
// one subcommand per study, printing tables for scripts.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "base/leak_check.h"
#include "report/commands.h"
#include "report/option_checks.h"
#include "report/setup.h"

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
    add_fit_command(app);
    add_correct_command(app);
    add_tolerance_command(app);

    start_batch();
    return run_command_line(app, argc, argv);
}
