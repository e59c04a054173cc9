// The subcommands of the report tool, one file each: each adds itself, its
// options and its run to the command line.
#pragma once

namespace CLI
{
class App;
}

void add_setting_command(CLI::App& app);     // report/setting.cpp
void add_sweep_command(CLI::App& app);       // report/sweep.cpp
void add_events_command(CLI::App& app);      // report/events.cpp
void add_list_command(CLI::App& app);        // report/file_source.cpp
void add_notch_command(CLI::App& app);       // report/notch.cpp
void add_cutoff_command(CLI::App& app);      // report/cutoff.cpp
void add_sensitivity_command(CLI::App& app); // report/sensitivity.cpp
void add_equalise_command(CLI::App& app);    // report/equalise.cpp
void add_explain_command(CLI::App& app);     // report/explain.cpp
void add_plot_command(CLI::App& app);        // report/plot.cpp
void add_dimensions_command(CLI::App& app);  // report/dimensions.cpp
void add_fit_command(CLI::App& app);         // report/fit.cpp
void add_correct_command(CLI::App& app);     // report/correct.cpp
void add_tolerance_command(CLI::App& app);   // report/tolerance.cpp
