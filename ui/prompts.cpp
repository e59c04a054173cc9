// Console prompts: a default shown, a short line read, the default kept on an
// empty line; and the prompt for a file name.
#include "ui/prompts.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/console.h"

// --- constants ---

constexpr int NUM_READ = 8;      // characters of a numeric answer read per call
constexpr int TEXT_READ = 28;    // characters of a text answer read per call
constexpr int FILENAME_LEN = 24; // characters of a file name

// --- shared state ---

// The one file-name buffer of the run; callers hold on to what filename() returns.
static char name_buf[FILENAME_LEN + 1] = "........................";

// --- internal declarations ---

static bool read_answer(char* buf, int nread);

// --- public routines ---

// Asks for an integer until a line converts; an empty line or ended input keeps *def.
void assign_i(int* def)
{
    char line[NUM_READ + 2];
    for (;;) {
        cprintf("(default = %d )\n  ", *def);
        if (!read_answer(line, NUM_READ))
            return;
        // Eight characters cannot leave the range of an int, so "%d" is safe here.
        int v;
        if (std::sscanf(line, "%d", &v) == 1) {
            *def = v;
            return;
        }
    }
}

// Asks for a real until a line converts; an empty line or ended input keeps *def.
void assign_d(double* def)
{
    char line[NUM_READ + 2];
    for (;;) {
        cprintf(" ( default  = %f )\n  ", *def);
        if (!read_answer(line, NUM_READ))
            return;
        // "nan", "inf" and overflowing exponents convert, but are no value to keep.
        double v;
        if (std::sscanf(line, "%lf", &v) == 1 && std::isfinite(v)) {
            *def = v;
            return;
        }
    }
}

// Asks for a single-precision real, as assign_d.
void assign_f(float* def)
{
    char line[NUM_READ + 2];
    for (;;) {
        cprintf(" ( default  = %f )\n  ", static_cast<double>(*def));
        if (!read_answer(line, NUM_READ))
            return;
        float v;
        if (std::sscanf(line, "%f", &v) == 1 && std::isfinite(v)) {
            *def = v;
            return;
        }
    }
}

// Asks for a text; what was read up to the line end replaces *def, once.
void assign_s(char* def)
{
    char line[TEXT_READ + 2];
    cprintf(" ( default  = %s )\n  ", def);
    if (!read_answer(line, TEXT_READ))
        return;
    // A longer line leaves its rest for the next read; only what was read is copied.
    std::size_t n = std::strcspn(line, "\n");
    std::memcpy(def, line, n);
    def[n] = '\0';
}

// Asks for one word, as "%24s" reads it, and drops the rest of its line.
char* filename()
{
    for (;;) {
        cprintf("enter filename :");
        int c = con_getc();
        while (c != -1 && std::isspace(static_cast<unsigned char>(c)))
            c = con_getc();
        if (c == -1) {
            // Nothing more can be typed, and asking again would never end.
            cprintf("\ninput has ended before a file name was given\n");
            end_program(1);
        }
        int n = 0;
        while (c != -1 && !std::isspace(static_cast<unsigned char>(c)) && n < FILENAME_LEN) {
            name_buf[n++] = static_cast<char>(c);
            c = con_getc();
        }
        name_buf[n] = '\0';
        while (c != -1 && c != '\n')
            c = con_getc();
        if (name_buf[0] != '\0')
            return name_buf;
    }
}

// --- internal routines ---

// Reads at most nread characters of a line into buf (size nread + 2); false
// when the line is empty or input has ended, the two cases that keep a default.
static bool read_answer(char* buf, int nread)
{
    if (!con_fgets(buf, nread + 1))
        return false;
    return buf[0] != '\n';
}
