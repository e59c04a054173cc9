// A page to draw a plot on, written to SVG, PDF or PNG by cairo. The file
// appears under its name only when it was written whole: the drawing goes to a
// temporary file beside it, renamed over the name at the end. The temporary
// file has no name while it is written, so a kill leaves nothing; where the
// file system has no unnamed files, a named one (".NAME.new-XXXXXX") serves, and
// one that a killed run left is removed by the next page for the same name.
#pragma once

#include <cairo.h>

#include <string>

enum class plot_format { svg, pdf, png };

constexpr const char* PLOT_EXTENSIONS = ".svg, .pdf and .png"; // as told to the user
constexpr double PAGE_W = 1200, PAGE_H = 850;                  // the layout's frame (drawing units)

// The format that the file name's extension asks for (case ignored); false
// when it names none of them.
bool plot_format_of(const std::string& path, plot_format* fmt);

// Test seams of a page: to do without unnamed files, and a call before each
// write to the file and before its rename (where a test kills the process).
enum class page_step { write, rename };
struct page_seam {
    bool named_only = false;
    void (*at)(page_step) = nullptr;
};

// One page being drawn. width and height are in drawing units: the layout's
// frame of at least PAGE_W x PAGE_H, scaled to the page, so text keeps its
// size relative to the page whatever the pixel size.
class plot_page
{
  public:
    plot_page() = default;
    plot_page(const plot_page&) = delete;
    plot_page& operator=(const plot_page&) = delete;
    ~plot_page(); // an unfinished page leaves no file behind

    // Starts the page: width_px x height_px pixels for PNG and SVG, A4
    // landscape for PDF. False with the reason in *err (the file cannot be made).
    bool open(const std::string& path, plot_format fmt, int width_px, int height_px,
              std::string* err);
    // Starts the page on a caller's image surface (ARGB32 or RGB24) instead of
    // a file, scaled to fill it as a PNG of its size would be; close() then
    // only finishes the drawing. False with the reason in *err.
    bool open_image(cairo_surface_t* image, std::string* err);
    // Ends the drawing and puts the file in place. False with the reason when
    // any part could not be written; then no file is left under either name.
    bool close(std::string* err);

    cairo_t* cr = nullptr;
    double width = 0, height = 0;
    double scale = 1; // device units (pixels, points) per drawing unit
    page_seam seam;

  private:
    bool begin(double w, double h, std::string* err);
    void discard();
    static cairo_status_t write_out(void* closure, const unsigned char* data, unsigned int length);

    cairo_surface_t* surface_ = nullptr;
    plot_format fmt_ = plot_format::png;
    int png_w_ = 0, png_h_ = 0; // pixels of a PNG, drawn onto a recording first
    std::string path_, temp_;   // temp_ empty while the file has no name
    int fd_ = -1;
    int write_errno_ = 0; // the first failed write's errno
    bool image_ = false;  // drawing on a caller's image: no file
};
