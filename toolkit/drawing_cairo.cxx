// Drawing with FLTK 1.4 and 1.5, through Cairo, on X11 and Wayland; the
// window's own scale on Wayland comes from wayland_fractional_scale.cxx.
#include "drawing.h"
#include "toolkit_build.h"

#include <FL/Fl.H>
#include <FL/Fl_Graphics_Driver.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/Fl_Pixmap.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/platform.H>
#include <cairo-xlib.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#if KELVARO_TOOLKIT_WAYLAND
#include "wayland.h"

// The window being drawn is a Wayland one, drawn by the toolkit through
// this Cairo context into its buffer, an image surface in the window's
// pixel format (FLTK 1.4.3 to 1.5.0).
static bool on_wayland() { return fl_wl_display(); }
static cairo_t* frame_cairo() { return fl_wl_gc(); }
#else
// A toolkit built without Wayland draws on X11 only.
static bool on_wayland() { return false; }
static cairo_t* frame_cairo() { return nullptr; }
static float wayland_frame_scale(Fl_Window*) { return 1; }
static void present_frame(Fl_Window*) {}
#endif

// The toolkit's own scale, and on Wayland the window's.
float drawing_scale() {
  Fl_Window* window = Fl_Window::current();
  float output = on_wayland() && window ? wayland_frame_scale(window) : 1;
  return fl_graphics_driver->scale() * output;
}

bool set_screen_scale(float scale) {
  for (int n = 0; n < Fl::screen_count(); n++) Fl::screen_scale(n, scale);
  return true;
}

// Painted at the drawing's full resolution. On X11 into an image surface
// that the toolkit makes at its scale (high_res): an X pixmap, which the
// toolkit copies into each frame. On Wayland into an image of this
// program's own in the window's pixel format, at the window's scale, which
// may be fractional and which the toolkit knows nothing of: the toolkit
// draws into it as into one of its own image surfaces, and each frame
// copies it pixel for pixel, a plain copy of rows, into the frame's buffer
// through the toolkit's Cairo context. The toolkit's own copy draws at its
// whole buffer scale only, and on FLTK 1.4.3 it put an image one pixel right
// of and below its place; the program's copy is right on every toolkit, so
// it is the one used wherever the program draws the frame.
struct Offscreen_Buffer {
  int w, h;
  Fl_Image_Surface* surface;  // X11
  cairo_surface_t* pixels;    // Wayland
};

// The pixels a length of window units covers at a scale.
static int pixels(int units, float scale) { return (int)ceilf(units * scale - 0.01f); }

Offscreen_Buffer* create_buffer(int w, int h, void (*paint)(void*), void* data) {
  Offscreen_Buffer* buffer = new Offscreen_Buffer{w, h, nullptr, nullptr};
  if (!on_wayland()) {
    buffer->surface = new Fl_Image_Surface(w, h, 1);
    Fl_Surface_Device::push_current(buffer->surface);
    paint(data);
    Fl_Surface_Device::pop_current();
    return buffer;
  }
  float scale = drawing_scale();
  buffer->pixels = cairo_image_surface_create(
      cairo_image_surface_get_format(cairo_get_target(frame_cairo())), pixels(w, scale),
      pixels(h, scale));
  cairo_t* cairo = cairo_create(buffer->pixels);
  cairo_save(cairo);  // the state the toolkit's drawing starts each time from
  {
    Fl_Image_Surface surface(w, h, 0, (Fl_Offscreen)cairo);
    surface.driver()->scale(scale);
    Fl_Surface_Device::push_current(&surface);
    paint(data);
    Fl_Surface_Device::pop_current();
  }
  cairo_destroy(cairo);
  cairo_surface_flush(buffer->pixels);
  return buffer;
}

// On X11 the toolkit copies the backdrop, and then the finished frame, with
// its GC, which by default has the server answer every copy with an event
// saying that no part of it needs repainting: the copies come from pixmaps,
// which are never obscured, and nothing here copies from a window. Each
// answer woke the program once more in every frame, for nothing (FLTK 1.4
// then spent twice the CPU a frame, and its ticks came later); the GC is
// told not to ask for them.
static void quiet_copies() {
  static GC quiet = nullptr;
  if (!fl_gc || fl_gc == quiet) return;
  XSetGraphicsExposures(fl_display, fl_gc, False);
  quiet = fl_gc;
}

// A frame drawn while the compositor has not shown the last one yet (its
// frame callback pending) is committed when it has, and only if the
// toolkit's own drawing has marked it; the backdrop's copy and the
// picture's blocks, written past the toolkit, do not. A rectangle drawn
// through the toolkit, which the copy then covers, marks it. (FLTK 1.4.3
// and 1.4.4 marked it for an empty rectangle too; 1.4.5 draws nothing for
// one and leaves the frame unmarked, so that the last frame of a quick
// drag stayed unshown until the next.)
static void mark_frame() { fl_rectf(0, 0, 1, 1); }

void copy_buffer(Offscreen_Buffer* buffer) {
  if (buffer->surface) {
    quiet_copies();
    fl_copy_offscreen(0, 0, buffer->w, buffer->h, buffer->surface->offscreen(), 0, 0);
    return;
  }
  present_frame(Fl_Window::current());
  mark_frame();
  cairo_t* window = frame_cairo();
  cairo_save(window);
  cairo_identity_matrix(window);
  cairo_set_operator(window, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(window, buffer->pixels, 0, 0);
  // Only the image's own rectangle: painting the whole buffer would, with
  // this operator, also clear what lies beyond the image (the rest of the
  // toolkit's buffer at a fractional scale), which takes pixman's general
  // compositing path at several times the cost of the plain copy.
  cairo_rectangle(window, 0, 0, cairo_image_surface_get_width(buffer->pixels),
                  cairo_image_surface_get_height(buffer->pixels));
  cairo_fill(window);
  cairo_restore(window);
}

void delete_buffer(Offscreen_Buffer* buffer) {
  if (buffer->pixels) cairo_surface_destroy(buffer->pixels);
  delete buffer->surface;
  delete buffer;
}

// The toolkit draws a picture through Cairo, which uploads it to the X
// server at every frame (its pixels and its mask: 13 KiB for the 40x40
// machine) and runs much of Cairo's code to do so. On X11 at a whole scale
// the picture is instead kept in the server, once per scale, as FLTK 1.3
// keeps it: its pixels enlarged to the scale (each pixel a square block, as
// the toolkit scales pictures) and a one-bit mask of its opaque pixels.
// A frame then copies it through the mask into the surface being drawn, one
// request with no Cairo in the way. An XPM picture's pixels are opaque or
// "None", which the mask carries exactly. At a fractional scale, and on
// Wayland, where the client draws every pixel itself, it is drawn in blocks
// (see for_each_block).
struct Kept_Picture {
  explicit Kept_Picture(const char* const* xpm) : picture(xpm) {}
  Fl_Pixmap picture;
  int scale = 0;                       // the scale it is kept at, 0 if none
  Pixmap pixmap = 0;                   // its pixels
  Pixmap mask = 0;
  GC gc = nullptr;                     // clips to the mask
  std::vector<uint32_t> argb;          // its pixels, 0 where "None", for blocks
};

Kept_Picture* keep_picture(const char* const* xpm) { return new Kept_Picture(xpm); }

static void forget_server_copy(Kept_Picture* kept) {
  if (kept->gc) XFreeGC(fl_display, kept->gc);
  if (kept->mask) XFreePixmap(fl_display, kept->mask);
  if (kept->pixmap) XFreePixmap(fl_display, kept->pixmap);
  kept->scale = 0;
  kept->pixmap = 0;
  kept->mask = 0;
  kept->gc = nullptr;
}

// Makes the server's copy at a whole scale.
static void keep_in_server(Kept_Picture* kept, int scale) {
  Fl_RGB_Image rgba(&kept->picture);
  int w = rgba.w(), h = rgba.h(), d = rgba.d();
  int sw = w * scale, sh = h * scale;
  const unsigned char* in = (const unsigned char*)rgba.data()[0];
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sw, sh);
  unsigned char* out = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  int mask_stride = (sw + 7) / 8;  // bitmap rows, least significant bit first
  char* bits = new char[mask_stride * sh]();
  for (int j = 0; j < sh; j++)
    for (int i = 0; i < sw; i++) {
      const unsigned char* p = in + ((j / scale) * w + i / scale) * d;
      if (d != 4 || p[3]) bits[j * mask_stride + i / 8] |= 1 << (i % 8);
      *(uint32_t*)(out + j * stride + i * 4) = p[0] << 16 | p[1] << 8 | p[2];
    }
  cairo_surface_mark_dirty(image);
  forget_server_copy(kept);
  Pixmap pixmap = XCreatePixmap(fl_display, fl_window, sw, sh, fl_visual->depth);
  cairo_surface_t* pixels =
      cairo_xlib_surface_create(fl_display, pixmap, fl_visual->visual, sw, sh);
  cairo_t* copy = cairo_create(pixels);
  cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(copy, image, 0, 0);
  cairo_paint(copy);
  cairo_destroy(copy);
  cairo_surface_destroy(pixels);  // sends what it holds; the pixmap stays
  cairo_surface_destroy(image);
  kept->pixmap = pixmap;
  kept->mask = XCreateBitmapFromData(fl_display, pixmap, bits, sw, sh);
  delete[] bits;
  XGCValues values;
  values.graphics_exposures = False;  // the source is a pixmap: nothing to expose
  values.clip_mask = kept->mask;
  kept->gc = XCreateGC(fl_display, pixmap, GCGraphicsExposures | GCClipMask, &values);
  kept->scale = scale;
}

// Elsewhere each pixel of the picture is a block of the frame's pixels, at
// the window's scale, fractional ones too: the pixels whose centres it
// covers, from block_edge(v) to block_edge(v + 1) for window unit v. Its
// edges then lie within half a pixel of their coordinates times the scale,
// as every shape's do, and the frame has the picture's own colours only
// (the toolkit's own scaling places the picture up to two pixels off at
// 1.75). On Wayland the blocks are written straight into the window's
// buffer, where the frame is drawn; on X11 they are filled by the server,
// one request for each colour.
static int block_edge(int v, float scale) { return (int)ceilf(v * scale - 0.5f); }

// Calls fill(colour, x0, y0, x1, y1) for each opaque pixel's block.
template <typename Fill>
static void for_each_block(Kept_Picture* kept, int x, int y, float scale, Fill fill) {
  int w = kept->picture.w(), h = kept->picture.h();
  if (kept->argb.empty()) {
    Fl_RGB_Image rgba(&kept->picture);
    const unsigned char* in = (const unsigned char*)rgba.data()[0];
    for (const unsigned char* p = in; p < in + w * h * rgba.d(); p += rgba.d())
      kept->argb.push_back(rgba.d() != 4 || p[3] ? 0xffu << 24 | p[0] << 16 | p[1] << 8 | p[2] : 0);
  }
  for (int r = 0; r < h; r++)
    for (int c = 0; c < w; c++)
      if (uint32_t colour = kept->argb[r * w + c])
        fill(colour, block_edge(x + c, scale), block_edge(y + r, scale),
             block_edge(x + c + 1, scale), block_edge(y + r + 1, scale));
}

static void draw_in_buffer(Kept_Picture* kept, int x, int y) {
  cairo_surface_t* frame = cairo_get_target(frame_cairo());
  cairo_surface_flush(frame);
  unsigned char* data = cairo_image_surface_get_data(frame);
  int stride = cairo_image_surface_get_stride(frame);
  int fw = cairo_image_surface_get_width(frame), fh = cairo_image_surface_get_height(frame);
  for_each_block(kept, x, y, drawing_scale(), [&](uint32_t colour, int x0, int y0, int x1, int y1) {
    for (int j = std::max(0, y0); j < std::min(fh, y1); j++)
      for (int i = std::max(0, x0); i < std::min(fw, x1); i++)
        *(uint32_t*)(data + (size_t)j * stride + i * 4) = colour;
  });
  cairo_surface_mark_dirty(frame);
}

// The pixel value of a colour in the window's visual, a true-colour one.
static unsigned long visual_pixel(uint32_t colour) {
  const Visual* v = fl_visual->visual;
  unsigned long pixel = 0;
  int shift = 16;
  for (unsigned long mask : {v->red_mask, v->green_mask, v->blue_mask}) {
    int low = 0, bits = 0;
    while (mask && !(mask >> low & 1)) low++;
    while (mask >> (low + bits) & 1) bits++;
    pixel |= (unsigned long)((colour >> shift & 0xff) >> (8 - std::min(bits, 8))) << low;
    shift -= 8;
  }
  return pixel;
}

static void fill_in_server(Kept_Picture* kept, int x, int y, float scale) {
  static GC gc = nullptr;
  if (!gc) {
    XGCValues values;
    values.graphics_exposures = False;  // nothing copied: nothing to expose
    gc = XCreateGC(fl_display, fl_window, GCGraphicsExposures, &values);
  }
  std::vector<std::pair<uint32_t, std::vector<XRectangle>>> colours;
  for_each_block(kept, x, y, scale, [&](uint32_t colour, int x0, int y0, int x1, int y1) {
    auto same = [&](const std::pair<uint32_t, std::vector<XRectangle>>& c) {
      return c.first == colour;
    };
    auto c = std::find_if(colours.begin(), colours.end(), same);
    if (c == colours.end()) c = colours.insert(colours.end(), {colour, {}});
    if (x1 > x0 && y1 > y0 && x0 >= SHRT_MIN && y0 >= SHRT_MIN && x1 <= SHRT_MAX && y1 <= SHRT_MAX)
      c->second.push_back({(short)x0, (short)y0, (unsigned short)(x1 - x0),
                           (unsigned short)(y1 - y0)});
  });
  for (auto& c : colours) {
    XSetForeground(fl_display, gc, visual_pixel(c.first));
    XFillRectangles(fl_display, fl_window, gc, c.second.data(), (int)c.second.size());
  }
}

// The toolkit draws a double-buffered window's frame into its back buffer,
// an X pixmap that fl_window names while the frame is drawn.
void draw_picture(Kept_Picture* kept, int x, int y) {
  float scale = fl_graphics_driver->scale();
  if (on_wayland()) {
    draw_in_buffer(kept, x, y);
    return;
  }
  if (scale != (int)scale) {
    fill_in_server(kept, x, y, scale);
    return;
  }
  if (kept->scale != (int)scale) keep_in_server(kept, (int)scale);
  int s = kept->scale, w = kept->picture.w() * s, h = kept->picture.h() * s;
  XSetClipOrigin(fl_display, kept->gc, x * s, y * s);
  XCopyArea(fl_display, kept->pixmap, fl_window, kept->gc, 0, 0, w, h, x * s, y * s);
}

void delete_picture(Kept_Picture* kept) {
  forget_server_copy(kept);
  delete kept;
}
