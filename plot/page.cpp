// Pages on cairo's SVG, PDF and image surfaces, written through a temporary file.
#include "plot/page.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <vector>

#include "model/safe_write.h"

// --- constants ---

static constexpr double A4_LONG = 841.89, A4_SHORT = 595.28; // points
static const char* const FONT = "DejaVu Sans";
// A PNG is drawn once onto a recording and replayed into bands of this many
// rows, each encoded as it is finished: the memory an image needs stays the
// same whatever its size.
static constexpr int BAND_ROWS = 64;
// A plot is as readable as any file the user makes: the umask applies.
static constexpr mode_t PLOT_MODE = 0666;

// --- internal declarations ---

static bool copy_to_named(int fd, const path_parts& at, std::string* temp);
static cairo_status_t write_banded_png(cairo_surface_t* drawing, int width, int height,
                                       cairo_write_func_t write, void* closure);

// --- public routines ---

// The extension after the last dot of the file's own name.
bool plot_format_of(const std::string& path, plot_format* fmt)
{
    const std::string base = split_path(path).base;
    const std::size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    const char* ext = base.c_str() + dot + 1;
    if (strcasecmp(ext, "svg") == 0)
        *fmt = plot_format::svg;
    else if (strcasecmp(ext, "pdf") == 0)
        *fmt = plot_format::pdf;
    else if (strcasecmp(ext, "png") == 0)
        *fmt = plot_format::png;
    else
        return false;
    return true;
}

plot_page::~plot_page()
{
    discard();
}

// The temporary file first, so that a directory that cannot be written is
// known before any drawing.
bool plot_page::open(const std::string& path, plot_format fmt, int width_px, int height_px,
                     std::string* err)
{
    discard();
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *err = "cannot write " + path + ": " +
               (S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file");
        return false;
    }
    // Locked, a named temporary is passed by when another page for the same
    // name cleans up.
    const path_parts at = split_path(path);
    remove_stale_temps(at);
    fd_ = open_temp(at, PLOT_MODE, true, seam.named_only, &temp_);
    if (fd_ < 0) {
        *err = "cannot write in " + at.dir + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    fmt_ = fmt;
    write_errno_ = 0;

    double w = width_px, h = height_px;
    switch (fmt) {
    case plot_format::svg:
        surface_ = cairo_svg_surface_create_for_stream(write_out, this, w, h);
        cairo_svg_surface_set_document_unit(surface_, CAIRO_SVG_UNIT_PX);
        break;
    case plot_format::pdf:
        w = A4_LONG;
        h = A4_SHORT;
        surface_ = cairo_pdf_surface_create_for_stream(write_out, this, w, h);
        break;
    case plot_format::png: {
        const cairo_rectangle_t extent{0, 0, w, h};
        surface_ = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extent);
        png_w_ = width_px;
        png_h_ = height_px;
        break;
    }
    }
    return begin(w, h, err);
}

// No file: the caller's surface is drawn on and kept by the caller.
bool plot_page::open_image(cairo_surface_t* image, std::string* err)
{
    discard();
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) {
        *err = "cannot draw: not an image surface";
        return false;
    }
    surface_ = cairo_surface_reference(image);
    image_ = true;
    return begin(cairo_image_surface_get_width(image), cairo_image_surface_get_height(image), err);
}

// Finishing the surface writes SVG and PDF; the image is encoded here. Every
// write, the close and the rename must succeed.
bool plot_page::close(std::string* err)
{
    cairo_status_t st = cairo_status(cr);
    if (image_) {
        cairo_surface_flush(surface_);
        discard();
        if (st == CAIRO_STATUS_SUCCESS)
            return true;
        *err = std::string("cannot draw: ") + cairo_status_to_string(st);
        return false;
    }
    if (st == CAIRO_STATUS_SUCCESS) {
        if (fmt_ == plot_format::png) {
            cairo_surface_flush(surface_);
            st = write_banded_png(surface_, png_w_, png_h_, write_out, this);
        } else {
            cairo_surface_finish(surface_);
            st = cairo_surface_status(surface_);
        }
    }
    if (st != CAIRO_STATUS_SUCCESS || write_errno_ != 0) {
        *err = "cannot write " + path_ + ": " +
               (write_errno_ ? std::strerror(write_errno_) : cairo_status_to_string(st));
        discard();
        return false;
    }
    // The file gets a name only now, whole; it stays open, and so locked,
    // until it has its final name.
    const path_parts at = split_path(path_);
    const bool named =
        !temp_.empty() || name_temp(fd_, at, &temp_) || copy_to_named(fd_, at, &temp_);
    const auto before = [this](temp_step s) {
        if (s == temp_step::rename && seam.at)
            seam.at(page_step::rename);
        return false;
    };
    if (!named || !put_in_place(temp_, path_, before)) {
        *err = "cannot write " + path_ + ": " + std::strerror(errno);
        temp_.clear(); // a temporary that did not go in place is gone already
        discard();
        return false;
    }
    temp_.clear();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        *err = "cannot write " + path_ + ": " + std::strerror(errno);
        ::unlink(path_.c_str()); // what close reports missing is our own file's
        discard();
        return false;
    }
    discard();
    return true;
}

// --- internal routines ---

// The drawing context on surface_ (w x h device units): the layout's frame
// scaled to it, a white ground and the font.
bool plot_page::begin(double w, double h, std::string* err)
{
    cr = cairo_create(surface_);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        *err = std::string("cannot draw: ") + cairo_status_to_string(cairo_status(cr));
        discard();
        return false;
    }
    scale = std::min(w / PAGE_W, h / PAGE_H);
    width = w / scale;
    height = h / scale;
    cairo_scale(cr, scale, scale);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    // Unhinted outlines: the glyphs' shapes and advances come from the font
    // alone, not from the machine's font settings.
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
    cairo_select_font_face(cr, FONT, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    return true;
}

// Drops the drawing and the temporary file, if any.
void plot_page::discard()
{
    if (cr)
        cairo_destroy(cr);
    if (surface_) {
        // finishing would write the rest of the file; the file is going anyway
        if (fd_ >= 0)
            write_errno_ = ECANCELED;
        cairo_surface_destroy(surface_);
    }
    cr = nullptr;
    surface_ = nullptr;
    image_ = false;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}

// cairo's writer: the whole buffer, or the page remembers why not.
cairo_status_t plot_page::write_out(void* closure, const unsigned char* data, unsigned int length)
{
    plot_page& pg = *static_cast<plot_page*>(closure);
    if (pg.seam.at && length > 0 && pg.fd_ >= 0 && pg.write_errno_ == 0)
        pg.seam.at(page_step::write);
    if (length == 0)
        return CAIRO_STATUS_SUCCESS;
    if (pg.fd_ < 0 || pg.write_errno_ != 0)
        return CAIRO_STATUS_WRITE_ERROR;
    if (!write_all(pg.fd_, data, length)) {
        pg.write_errno_ = errno;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

// libpng reports its failures by a long jump; nothing with a destructor may
// live between setjmp and the jump, so the rows are owned by the caller.
static bool encode_rows(png_structp png, png_infop info, cairo_surface_t* drawing, int width,
                        int height, cairo_surface_t* band, png_byte* row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const unsigned char* pixels = cairo_image_surface_get_data(band);
    const int stride = cairo_image_surface_get_stride(band);
    for (int y0 = 0; y0 < height; y0 += BAND_ROWS) {
        cairo_t* cr = cairo_create(band);
        cairo_set_source_surface(cr, drawing, 0, -y0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        const cairo_status_t st = cairo_status(cr);
        cairo_destroy(cr);
        if (st != CAIRO_STATUS_SUCCESS)
            return false;
        cairo_surface_flush(band);
        for (int y = y0; y < std::min(height, y0 + BAND_ROWS); y++) {
            const auto* px = reinterpret_cast<const std::uint32_t*>(pixels + (y - y0) * stride);
            for (int x = 0; x < width; x++) {
                row[3 * x] = static_cast<png_byte>(px[x] >> 16);
                row[3 * x + 1] = static_cast<png_byte>(px[x] >> 8);
                row[3 * x + 2] = static_cast<png_byte>(px[x]);
            }
            png_write_row(png, row);
        }
    }
    png_write_end(png, info);
    return true;
}

struct png_sink {
    cairo_write_func_t write;
    void* closure;
    bool failed;
};

static void png_sink_write(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<png_sink*>(png_get_io_ptr(png));
    // cairo's writer takes an unsigned int: hand big buffers over in pieces
    while (length > 0 && !sink->failed) {
        const unsigned int n = static_cast<unsigned int>(std::min<png_size_t>(length, 1u << 30));
        sink->failed = sink->write(sink->closure, data, n) != CAIRO_STATUS_SUCCESS;
        data += n;
        length -= n;
    }
}

static void png_sink_flush(png_structp) {}

// The drawing replayed band by band into one image of BAND_ROWS rows and
// encoded row by row (8-bit RGB).
static cairo_status_t write_banded_png(cairo_surface_t* drawing, int width, int height,
                                       cairo_write_func_t write, void* closure)
{
    cairo_surface_t* band = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, BAND_ROWS);
    if (cairo_surface_status(band) != CAIRO_STATUS_SUCCESS) {
        const cairo_status_t st = cairo_surface_status(band);
        cairo_surface_destroy(band);
        return st;
    }
    std::vector<png_byte> row(3 * static_cast<std::size_t>(width));
    png_sink sink{write, closure, false};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info) {
        png_set_write_fn(png, &sink, png_sink_write, png_sink_flush);
        ok = encode_rows(png, info, drawing, width, height, band, row.data());
    }
    png_destroy_write_struct(&png, &info);
    cairo_surface_destroy(band);
    return ok && !sink.failed ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Where an unnamed file cannot be linked in (no /proc), its bytes go to a
// named temporary, which then takes its place in fd; false with errno.
static bool copy_to_named(int fd, const path_parts& at, std::string* temp)
{
    const int out = open_named_temp(at, PLOT_MODE, true, temp);
    if (out < 0)
        return false;
    if (!copy_bytes(fd, 0, -1, out) || ::dup3(out, fd, O_CLOEXEC) < 0) {
        const int e = errno;
        ::unlink(temp->c_str());
        ::close(out);
        temp->clear();
        errno = e;
        return false;
    }
    ::close(out);
    return true;
}
