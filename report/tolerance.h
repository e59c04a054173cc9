// The tolerance study's plot kind, which takes the options of the tolerance
// subcommand: registered under plot by report/plot.cpp.
#pragma once

namespace CLI
{
class App;
}

// Adds "tolerance" to the plot subcommand.
void add_tolerance_plot(CLI::App* plot);
