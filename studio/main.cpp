// walschaerts-studio: the gear, the reverser and every valve event in one window.
#include <CLI/CLI.hpp>

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string>

#include "base/leak_check.h"
#include "studio/loco_choice.h"
#include "studio/window.h"

// Options first (a bad one ends before any window), then the loco, then the window.
int main(int argc, char** argv)
{
    CLI::App app{"walschaerts-studio: the Walschaerts gear, its reverser and every valve event "
                 "in one window"};
    loco_choice choice;
    std::string state_out;
    CLI::Option* file = app.add_option("--file", choice.file, "data file of loco records");
    CLI::Option* record =
        app.add_option("--record", choice.record, "with --file: the N-th record, from 1")
            ->check(CLI::PositiveNumber)
            ->needs(file);
    CLI::Option* title = app.add_option("--title", choice.title,
                                        "the first record with this title (of --file or vorndata)");
    app.add_option("--loco", choice.loco, "a file whose first record is the loco")
        ->excludes(file)
        ->excludes(title);
    record->excludes(title);
    app.add_option("--state-out", state_out,
                   "on quitting, write the studio's state to this file as JSON");
    CLI11_PARSE(app, argc, argv);

    loco_found found;
    std::string err;
    if (!find_loco(choice, &found, &err)) {
        std::fprintf(stderr, "walschaerts-studio: %s\n", err.c_str());
        return 2;
    }
    QApplication qapp(argc, argv);
    StudioWindow w(found, state_out);
    w.show();
    // The event loop has shown and painted the window by the time this runs.
    QTimer::singleShot(0, &w, [] {
        std::printf("walschaerts-studio: ready\n");
        std::fflush(stdout);
    });
    return qapp.exec();
}
