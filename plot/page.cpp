// Pages on cairo's SVG, PDF and image surfaces, written through a temporary file.
#include "plot/page.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <strings.h>
#include <vector>

// --- constants ---

static constexpr double A4_LONG = 841.89, A4_SHORT = 595.28; // points
static const char* const FONT = "DejaVu Sans";
// A PNG is drawn once onto a recording and replayed into bands of this many
// rows, each encoded as it is finished: the memory an image needs stays the
// same whatever its size.
static constexpr int BAND_ROWS = 64;
// A named temporary is ".NAME" + TEMP_MARK + six letters or digits.
static const char* const TEMP_MARK = ".new-";
static constexpr int TEMP_LETTERS = 6;

// --- internal declarations ---

static std::string dir_of(const std::string& path);
static std::string base_of(const std::string& path);
static int open_temp(const std::string& dir, const std::string& base, bool named_only,
                     std::string* temp);
static int open_named(const std::string& dir, const std::string& base, std::string* temp);
static bool link_temp(int fd, const std::string& dir, const std::string& base, std::string* temp);
static bool copy_to_named(int fd, const std::string& dir, const std::string& base,
                          std::string* temp);
static void remove_stale(const std::string& dir, const std::string& base);
static cairo_status_t write_banded_png(cairo_surface_t* drawing, int width, int height,
                                       cairo_write_func_t write, void* closure);

// --- public routines ---

// The extension after the last dot of the file's own name.
bool plot_format_of(const std::string& path, plot_format* fmt)
{
    const std::string base = base_of(path);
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
    const std::string dir = dir_of(path), base = base_of(path);
    remove_stale(dir, base);
    fd_ = open_temp(dir, base, seam.named_only, &temp_);
    if (fd_ < 0) {
        *err = "cannot write in " + dir + ": " + std::strerror(errno);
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
    const std::string dir = dir_of(path_), base = base_of(path_);
    const bool named = !temp_.empty() || link_temp(fd_, dir, base, &temp_) ||
                       copy_to_named(fd_, dir, base, &temp_);
    if (named && seam.at)
        seam.at(page_step::rename);
    if (!named || ::rename(temp_.c_str(), path_.c_str()) != 0) {
        *err = "cannot write " + path_ + ": " + std::strerror(errno);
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
    while (length > 0 && pg.fd_ >= 0 && pg.write_errno_ == 0) {
        const ssize_t n = ::write(pg.fd_, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            pg.write_errno_ = n < 0 ? errno : EIO;
            break;
        }
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return length == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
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

// The directory part of a path ("." for a bare name).
static std::string dir_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file's own name.
static std::string base_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary file: unnamed where the file system has them, else named.
// -1 with errno when neither can be made.
static int open_temp(const std::string& dir, const std::string& base, bool named_only,
                     std::string* temp)
{
    temp->clear();
#ifdef O_TMPFILE
    if (!named_only) {
        // the mode as for any file the user makes: umask applies
        const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            return fd;
        }
    }
#else
    (void)named_only;
#endif
    return open_named(dir, base, temp);
}

// A named temporary, locked so that another run's cleaning passes it by while
// this one lives.
static int open_named(const std::string& dir, const std::string& base, std::string* temp)
{
    for (int attempt = 0; attempt < 10; attempt++) {
        std::string name = dir + "/." + base + TEMP_MARK + std::string(TEMP_LETTERS, 'X');
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // another run's cleaning may have taken it between its making and the lock
        struct stat st;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            // mkstemp makes the file private; a plot is as readable as any file the user makes
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd, 0666 & ~mask);
            *temp = name;
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// Gives the unnamed file open on fd a temporary name beside the target; false
// with errno when it cannot be linked in.
static bool link_temp(int fd, const std::string& dir, const std::string& base, std::string* temp)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    std::random_device seed;
    std::minstd_rand pick(seed());
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string name = dir + "/." + base + TEMP_MARK;
        for (int i = 0; i < TEMP_LETTERS; i++)
            name += letters[pick() % (sizeof letters - 1)];
        // Linking an open file by its descriptor needs privilege; through
        // /proc it needs none.
        if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
            ::linkat(AT_FDCWD, proc, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            *temp = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Where an unnamed file cannot be linked in (no /proc), its bytes go to a
// named temporary, which then takes its place in fd; false with errno.
static bool copy_to_named(int fd, const std::string& dir, const std::string& base,
                          std::string* temp)
{
    const int out = open_named(dir, base, temp);
    if (out < 0)
        return false;
    char buf[1 << 16];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                break;
            const int e = errno;
            ::unlink(temp->c_str());
            ::close(out);
            temp->clear();
            errno = e;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                const int e = w < 0 ? errno : EIO;
                ::unlink(temp->c_str());
                ::close(out);
                temp->clear();
                errno = e;
                return false;
            }
            done += w;
        }
        at += n;
    }
    ::close(fd);
    ::dup2(out, fd);
    ::close(out);
    return true;
}

// Removes the named temporaries that runs killed while writing this target
// left beside it: regular files of ours, named by our pattern, that no live
// run holds locked.
static void remove_stale(const std::string& dir, const std::string& base)
{
    const std::string prefix = "." + base + TEMP_MARK;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n.size() != prefix.size() + TEMP_LETTERS || n.compare(0, prefix.size(), prefix) != 0 ||
            !std::all_of(n.begin() + static_cast<long>(prefix.size()), n.end(),
                         [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)); }))
            continue;
        const std::string full = dir + "/" + n;
        const int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(full.c_str());
        ::close(fd);
    }
    ::closedir(d);
}
