// The studio's command line.
#include "studio/command.h"

#include <cctype>
#include <sstream>
#include <vector>

#include "model/loco_check.h"
#include "model/record.h"
#include "plot/page.h"

// --- constants ---

struct export_name {
    const char* word;
    export_kind kind;
};
// Each export word mapped to its kind; the lookup below has no break, so a repeated word would
// leave the later entry's kind in force.
static const export_name EXPORT_NAMES[] = {
    {"ovals", export_kind::ovals}, {"notch", export_kind::notch}, {"valve", export_kind::valve},
    {"gear", export_kind::gear},   {"table", export_kind::table},
};

// --- internal declarations ---

static bool number_of(const std::string& word, const char* what, double* v, std::string* why);
// Case-insensitive suffix test, used for the table export's ".csv".
static bool ends_with(const std::string& s, const char* tail);

// --- public routines ---

// The first word decides; each command takes exactly its arguments.
bool parse_command(const std::string& line, studio_command* out, std::string* why)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    // Any run of blanks or tabs separates words, so "angle    5" and "angle\t5" parse alike.
    for (std::string word; in >> word;)
        w.push_back(word);
    if (w.empty()) {
        *why = "no command";
        return false;
    }
    const std::string& verb = w[0];
    const std::size_t args = w.size() - 1;
    // Checks the argument count and otherwise words the refusal, e.g. "angle" alone gives "angle
    // takes one argument: angle DEGREES"; its wording covers only one or two arguments.
    const auto wants = [&](std::size_t n, const char* usage) {
        if (args == n)
            return true;
        *why = verb + " takes " + (n == 1 ? "one argument" : "two arguments") + ": " + usage;
        return false;
    };
    // Filled as the words are checked and copied to *out only on success, so a refused line leaves
    // *out as it was.
    studio_command c;
    if (verb == "undo" || verb == "redo") {
        if (args != 0) {
            *why = verb + " takes no argument";
            return false;
        }
        c.word = verb == "undo" ? command_word::undo : command_word::redo;
    } else if (verb == "angle" || verb == "crank") {
        if (!wants(1, (verb + " DEGREES").c_str()) ||
            !number_of(w[1], (verb + " angle").c_str(), &c.value, why))
            return false;
        c.word = verb == "angle" ? command_word::angle : command_word::crank;
    } else if (verb == "kind") {
        if (!wants(1, "kind piston|slide"))
            return false;
        if (w[1] != "piston" && w[1] != "slide") {
            *why = "the valve kind is piston or slide, not " + w[1];
            return false;
        }
        c.word = command_word::kind;
        c.piston = w[1] == "piston" ? 1 : -1;
    } else if (verb == "save") {
        if (!wants(1, "save TITLE"))
            return false;
        // title_fault gives null for an acceptable title, else the reason, which is shown with the
        // title.
        if (const char* bad = title_fault(w[1].c_str())) {
            *why = std::string(bad) + ": " + w[1];
            return false;
        }
        c.word = command_word::save;
        c.text = w[1];
    } else if (verb == "export") {
        if (!wants(2, "export KIND FILE"))
            return false;
        bool known = false;
        for (const export_name& e : EXPORT_NAMES)
            if (w[1] == e.word) {
                c.what = e.kind;
                known = true;
            }
        if (!known) {
            *why = "export knows " + std::string(EXPORT_KINDS) + ", not " + w[1];
            return false;
        }
        plot_format fmt;
        // A table must end in ".csv"; every other kind must have an extension that plot_format_of
        // knows; fmt itself is not used further.
        if (c.what == export_kind::table ? !ends_with(w[2], ".csv") : !plot_format_of(w[2], &fmt)) {
            *why = "export " + w[1] + " writes " +
                   (c.what == export_kind::table ? std::string(".csv")
                                                 : std::string(PLOT_EXTENSIONS)) +
                   " files, not " + w[2];
            return false;
        }
        c.word = command_word::export_file;
        c.text = w[2];
    } else if (verb == "equalise") {
        c.word = command_word::equalise;
        // equalise takes the raw rest of the line rather than the split words. Since the verb is
        // the first word, find lands on it; "  equalise  pr,ro --max-evals 50" gives text "pr,ro
        // --max-evals 50", and trailing blanks are kept.
        const std::size_t rest = line.find(verb) + verb.size();
        c.text = line.substr(rest);
        const std::size_t first = c.text.find_first_not_of(" \t");
        c.text = first == std::string::npos ? "" : c.text.substr(first);
    } else if ((c.dim = dimension_index(verb)) >= 0) {
        if (!wants(1, (verb + " VALUE").c_str()) || !number_of(w[1], verb.c_str(), &c.value, why))
            return false;
        c.word = command_word::dimension;
    } else {
        *why = "unknown command " + verb +
               "; the commands are NAME VALUE (a dimension), kind, angle, crank, equalise, "
               "save, undo, redo and export";
        return false;
    }
    *out = c;
    return true;
}

bool is_script_comment(const std::string& line)
{
    // A line that is empty or all blanks, tabs or carriage returns counts as a comment too, so
    // CRLF scripts read the same.
    const std::size_t first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}

// Nothing the study core cannot take reaches it.
bool edited_design(const locodata& base, const studio_command& c, locodata* out, std::string* why)
{
    locodata d = base;
    // The range check on dim refuses a hand-built command with an index outside the record's
    // dimensions instead of reading past the table.
    if (c.word == command_word::kind)
        d.piston = static_cast<std::int16_t>(c.piston);
    else if (c.word == command_word::dimension && c.dim >= 0 && c.dim < DIMENSIONS)
        d.*dimension_at(c.dim).member = c.value;
    else {
        *why = "not an edit of the design";
        return false;
    }
    // An empty fault means the edited record can be studied; otherwise *out stays as it was and
    // the fault is the reason.
    const std::string fault = loco_fault(d);
    if (!fault.empty()) {
        *why = fault;
        return false;
    }
    *out = d;
    return true;
}

// --- internal routines ---

// A finite decimal in the data file's notation.
static bool number_of(const std::string& word, const char* what, double* v, std::string* why)
{
    // read_decimal gives null on success, else the reason, e.g. "pr: abc " followed by its words.
    if (const char* bad = read_decimal(word, *v)) {
        *why = std::string(what) + ": " + word + " " + bad;
        return false;
    }
    return true;
}

static bool ends_with(const std::string& s, const char* tail)
{
    const std::string t(tail);
    // The word must be longer than the suffix, so ".csv" alone is refused; tail is compared as
    // given, so it must be lower case, and "OUT.CSV" matches.
    if (s.size() <= t.size())
        return false;
    for (std::size_t i = 0; i < t.size(); i++)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - t.size() + i])) != t[i])
            return false;
    return true;
}
