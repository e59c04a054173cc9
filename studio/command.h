// The studio's command line, with no widget: one line of words parsed into a
// command, or refused with the reason in words. The window carries the
// commands out; a script is the same commands, one a line.
#pragma once

#include <string>

// What a command's export writes.
enum class export_kind {
    ovals, // the oval diagram of the current angle
    notch, // the notch curves over the quadrant
    valve, // the valve's motion at the current angle
    gear,  // the gear to scale at the current angle and crank
    table, // the notch table over the quadrant, as CSV
};

enum class command_word {
    dimension, // NAME VALUE
    kind,      // kind piston|slide
    angle,     // angle W
    crank,     // crank C
    equalise,  // equalise ARGS... (the rest of the line in text)
    save,      // save TITLE
    undo,
    redo,
    export_file, // export KIND FILE
};

struct studio_command {
    command_word word = command_word::undo;
    int dim = -1;     // dimension: its index in the record's order
    double value = 0; // dimension's value (record unit), angle, crank (degrees)
    int piston = 0;   // kind: +1 piston valves, -1 slide valves
    export_kind what = export_kind::table;
    std::string text; // save: the title; export: the file; equalise: its arguments
};

// Parses one line (words separated by blanks); false with *why in words when
// it is not a command the studio knows or its arguments are wrong. A title is
// checked by the data file's rules, an export file by its extension; whether
// a dimension's new value makes a gear is the design's business, not the
// parser's.
bool parse_command(const std::string& line, studio_command* out, std::string* why);
// The export kinds as the command line spells them, for messages.
constexpr const char* EXPORT_KINDS = "ovals, notch, valve, gear or table";
// What a script line is: blank or a comment (# first) is nothing to run.
bool is_script_comment(const std::string& line);

struct locodata;
// The design a dimension or kind command makes of `base`; false with *why
// when the record could not be studied at all (the field named), so the edit
// is refused and the design stays as it is.
bool edited_design(const locodata& base, const studio_command& c, locodata* out, std::string* why);
