// walschaerts-studio: the gear, the reverser and every valve event in one window.
#include <CLI/CLI.hpp>

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string>

#include "base/leak_check.h"
#include "studio/loco_choice.h"
#include "studio/window.h"

// Options first (a bad one ends before any window), then the loco, the
// script, then the window, or with --quit the state.
int main(int argc, char** argv)
{
    CLI::App app{"walschaerts-studio: the Walschaerts gear, its reverser and every valve event "
                 "in one window"};
    loco_choice choice;
    std::string state_out, script;
    bool quit = false;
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
    app.add_option("--script", script,
                   "run the commands of this file at start-up, one a line ('#' starts a "
                   "comment); a refused one ends the script, naming its line")
        ->check(CLI::ExistingFile);
    app.add_flag("--quit", quit,
                 "end after the script instead of showing the window (the state is written "
                 "first); status 2 when a command was refused");
    CLI11_PARSE(app, argc, argv);

    loco_found found;
    std::string err;
    if (!find_loco(choice, &found, &err)) {
        std::fprintf(stderr, "walschaerts-studio: %s\n", err.c_str());
        return 2;
    }
    // a run that shows no window needs no display
    if (quit && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    StudioWindow w(found, state_out);
    if (!script.empty()) {
        QString why;
        if (!w.run_script(QString::fromStdString(script), &why)) {
            std::fprintf(stderr, "walschaerts-studio: %s\n", why.toLocal8Bit().constData());
            if (quit)
                return 2; // nothing half-done is written as the state
        }
    }
    if (quit) {
        w.settle();
        w.write_state();
        return 0;
    }
    w.show();
    // The event loop has shown and painted the window by the time this runs.
    QTimer::singleShot(0, &w, [] {
        std::printf("walschaerts-studio: ready\n");
        std::fflush(stdout);
    });
    return qapp.exec();
}
