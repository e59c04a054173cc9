// walschaerts-report dimensions: what each name of a loco record means and
// which pins of the gear it joins.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <memory>

#include "model/glossary.h"
#include "report/commands.h"
#include "report/format.h"

// --- internal declarations ---

static void run_dimensions(out_format fmt);

// --- public routines ---

// Registers the dimensions subcommand.
void add_dimensions_command(CLI::App& app)
{
    auto fmt = std::make_shared<out_format>(out_format::table);
    CLI::App* sub = app.add_subcommand(
        "dimensions", "the 21 dimensions of a loco record: their meaning and the pins they join, "
                      "lettered as in the gear picture");
    add_format_options(sub, *fmt);
    sub->callback([fmt] { run_dimensions(*fmt); });
}

// --- internal routines ---

// One line per dimension in the record's order; a dimension between no pins shows "-".
static void run_dimensions(out_format fmt)
{
    switch (fmt) {
    case out_format::table:
        std::printf("%-5s %-6s %s\n", "name", "pins", "meaning");
        for (const dimension_gloss& g : GLOSSARY)
            std::printf("%-5s %-6s %s\n", g.name, *g.pins ? g.pins : "-", g.meaning);
        std::printf("(pins: the gear picture's letters; k and f stand above the driving axle, "
                    "level with p and q)\n");
        break;
    case out_format::csv:
        std::printf("name,pins,meaning\n");
        for (const dimension_gloss& g : GLOSSARY)
            std::printf("%s,%s,%s\n", g.name, g.pins, csv_text(g.meaning).c_str());
        break;
    case out_format::json: {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (const dimension_gloss& g : GLOSSARY)
            rows.push_back({{"name", g.name},
                            {"pins", *g.pins ? nlohmann::ordered_json(g.pins) : nullptr},
                            {"meaning", g.meaning}});
        std::printf("%s\n", json_text({{"dimensions", rows}}).c_str());
        break;
    }
    }
}
