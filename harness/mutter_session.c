/* Input and pixels for tests under a headless mutter, through mutter's own
 * remote desktop: one RemoteDesktop session on the session bus, with a
 * ScreenCast stream of the monitor, for as long as this program runs. Its
 * pointer, keyboard and touchscreen are the session's virtual devices, in
 * the monitor's logical pixels; its pixels are the stream's newest frame,
 * read from PipeWire without the pointer's image.
 *
 * Commands come one per line on stdin:
 *   move X Y          the pointer to (X, Y)
 *   press, release    the left button
 *   key KEYSYM        the key of that X keysym pressed and released
 *   down ID X Y       finger ID down at (X, Y)
 *   motion ID X Y     finger ID to (X, Y)
 *   up ID             finger ID lifted
 *   shot X Y W H      the rectangle of the newest frame, answered with a
 *                     line "W H" and W * H 0xRRGGBB pixels in 3 bytes each
 * Each is answered "ok" on stdout once mutter has taken it; the first "ok"
 * comes once the stream has delivered a frame. */
#include <gio/gio.h>
#include <linux/input-event-codes.h>
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <stdio.h>
#include <string.h>

#define BUS_TIMEOUT_MS 10000
#define START_SECONDS 30

static GDBusConnection *bus;
static const char *session_path; /* the remote desktop session */
static const char *stream_path;  /* the monitor's stream, which places input */

/* A method's answer, or the end of the program with mutter's error. */
static GVariant *call(const char *service, const char *path, const char *iface,
                      const char *method, GVariant *args) {
  GError *error = NULL;
  GVariant *answer = g_dbus_connection_call_sync(
      bus, service, path, iface, method, args, NULL, G_DBUS_CALL_FLAGS_NONE,
      BUS_TIMEOUT_MS, NULL, &error);
  if (!answer) {
    fprintf(stderr, "mutter_session: %s: %s\n", method, error->message);
    exit(1);
  }
  return answer;
}

/* mutter has taken its name on the bus. */
static int answers(const char *service) {
  gboolean owned = FALSE;
  GVariant *answer = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", service), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, BUS_TIMEOUT_MS, NULL, NULL);
  if (answer) g_variant_get(answer, "(b)", &owned), g_variant_unref(answer);
  return owned;
}

static void notify(const char *method, GVariant *args) {
  g_variant_unref(call("org.gnome.Mutter.RemoteDesktop", session_path,
                       "org.gnome.Mutter.RemoteDesktop.Session", method, args));
}

/* The newest frame, written by PipeWire's thread. */
static struct pw_thread_loop *loop;
static struct pw_stream *stream;
static struct spa_video_info_raw format;
static unsigned char *frame;
static int frame_w, frame_h, frames;

static void param_changed(void *data, uint32_t id, const struct spa_pod *param) {
  (void)data;
  if (!param || id != SPA_PARAM_Format) return;
  spa_format_video_raw_parse(param, &format);
  /* Buffers in memory this program can map, not on a GPU. */
  uint8_t bytes[256];
  struct spa_pod_builder b = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
  const struct spa_pod *params[] = {spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
      SPA_POD_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr)))};
  pw_stream_update_params(stream, params, 1);
}

static void process(void *data) {
  (void)data;
  struct pw_buffer *newest = NULL, *b;
  while ((b = pw_stream_dequeue_buffer(stream))) {
    if (newest) pw_stream_queue_buffer(stream, newest);
    newest = b;
  }
  if (!newest) return;
  struct spa_data *d = &newest->buffer->datas[0];
  int w = format.size.width, h = format.size.height, stride = d->chunk->stride;
  if (d->data && d->chunk->size > 0 && stride >= w * 4) {
    frame = realloc(frame, (size_t)w * h * 4);
    for (int y = 0; y < h; y++)
      memcpy(frame + (size_t)y * w * 4,
             (unsigned char *)d->data + d->chunk->offset + (size_t)y * stride, (size_t)w * 4);
    frame_w = w, frame_h = h, frames++;
  }
  pw_stream_queue_buffer(stream, newest);
  pw_thread_loop_signal(loop, false);
}

static const struct pw_stream_events STREAM_EVENTS = {
    PW_VERSION_STREAM_EVENTS, .param_changed = param_changed, .process = process};

/* The stream's frames, read in PipeWire's own thread; true once one came. */
static int read_stream(uint32_t node) {
  pw_init(NULL, NULL);
  loop = pw_thread_loop_new("frames", NULL);
  stream = pw_stream_new_simple(
      pw_thread_loop_get_loop(loop), "kelvaro tests",
      pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture", NULL),
      &STREAM_EVENTS, NULL);
  uint8_t bytes[1024];
  struct spa_pod_builder b = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
  struct spa_rectangle least = {1, 1}, most = {8192, 8192}, size = {1024, 768};
  struct spa_fraction rate = {0, 1}, fastest = {1000, 1};
  const struct spa_pod *params[] = {spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat,
      SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
      SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
      SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                             SPA_VIDEO_FORMAT_BGRA),
      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &least, &most),
      SPA_FORMAT_VIDEO_framerate,
      SPA_POD_CHOICE_RANGE_Fraction(&rate, &rate, &fastest))};
  pw_thread_loop_lock(loop);
  pw_thread_loop_start(loop);
  pw_stream_connect(stream, PW_DIRECTION_INPUT, node,
                    PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS, params, 1);
  int ok = 1;
  while (ok && frames == 0) ok = pw_thread_loop_timed_wait(loop, START_SECONDS) == 0;
  pw_thread_loop_unlock(loop);
  return ok;
}

/* Writes a rectangle of the newest frame; outside it, black. */
static void shot(int x, int y, int w, int h) {
  printf("%d %d\n", w, h);
  pw_thread_loop_lock(loop);
  int red = format.format == SPA_VIDEO_FORMAT_BGRx || format.format == SPA_VIDEO_FORMAT_BGRA ? 2 : 0;
  for (int j = y; j < y + h; j++)
    for (int i = x; i < x + w; i++) {
      unsigned char black[4] = {0}, *p = i >= 0 && j >= 0 && i < frame_w && j < frame_h
                                             ? frame + ((size_t)j * frame_w + i) * 4 : black;
      putchar(p[red]), putchar(p[1]), putchar(p[2 - red]);
    }
  pw_thread_loop_unlock(loop);
}

static uint32_t node = SPA_ID_INVALID;

static void stream_added(GDBusConnection *c, const char *sender, const char *path,
                         const char *iface, const char *signal, GVariant *args, void *data) {
  (void)c, (void)sender, (void)path, (void)iface, (void)signal, (void)data;
  g_variant_get(args, "(u)", &node);
}

/* One command; false if unknown. */
static int command(const char *line) {
  int x, y, w, h;
  unsigned id, keysym;
  if (sscanf(line, "move %d %d", &x, &y) == 2)
    notify("NotifyPointerMotionAbsolute", g_variant_new("(sdd)", stream_path, (double)x, (double)y));
  else if (strcmp(line, "press\n") == 0 || strcmp(line, "release\n") == 0)
    notify("NotifyPointerButton", g_variant_new("(ib)", BTN_LEFT, line[0] == 'p'));
  else if (sscanf(line, "key %u", &keysym) == 1) {
    notify("NotifyKeyboardKeysym", g_variant_new("(ub)", keysym, TRUE));
    notify("NotifyKeyboardKeysym", g_variant_new("(ub)", keysym, FALSE));
  } else if (sscanf(line, "down %u %d %d", &id, &x, &y) == 3)
    notify("NotifyTouchDown", g_variant_new("(sudd)", stream_path, id, (double)x, (double)y));
  else if (sscanf(line, "motion %u %d %d", &id, &x, &y) == 3)
    notify("NotifyTouchMotion", g_variant_new("(sudd)", stream_path, id, (double)x, (double)y));
  else if (sscanf(line, "up %u", &id) == 1)
    notify("NotifyTouchUp", g_variant_new("(u)", id));
  else if (sscanf(line, "shot %d %d %d %d", &x, &y, &w, &h) == 4)
    shot(x, y, w, h);
  else
    return 0;
  return 1;
}

int main(void) {
  GError *error = NULL;
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
  if (!bus) {
    fprintf(stderr, "mutter_session: no session bus: %s\n", error->message);
    return 1;
  }
  gint64 deadline = g_get_monotonic_time() + START_SECONDS * G_USEC_PER_SEC;
  while (!(answers("org.gnome.Mutter.RemoteDesktop") && answers("org.gnome.Mutter.ScreenCast")) &&
         g_get_monotonic_time() < deadline)
    g_usleep(G_USEC_PER_SEC / 100);
  g_variant_get(call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                     "org.gnome.Mutter.RemoteDesktop", "CreateSession", NULL),
                "(o)", &session_path);
  GVariant *id = call("org.gnome.Mutter.RemoteDesktop", session_path,
                      "org.freedesktop.DBus.Properties", "Get",
                      g_variant_new("(ss)", "org.gnome.Mutter.RemoteDesktop.Session", "SessionId"));
  GVariant *id_value;
  g_variant_get(id, "(v)", &id_value);
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&props, "{sv}", "remote-desktop-session-id", id_value);
  const char *cast_path;
  g_variant_get(call("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast",
                     "org.gnome.Mutter.ScreenCast", "CreateSession",
                     g_variant_new("(a{sv})", &props)),
                "(o)", &cast_path);
  /* The monitor ("" is the primary one), without the pointer's image. */
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&props, "{sv}", "cursor-mode", g_variant_new_uint32(0));
  g_variant_get(call("org.gnome.Mutter.ScreenCast", cast_path,
                     "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
                     g_variant_new("(sa{sv})", "", &props)),
                "(o)", &stream_path);
  g_dbus_connection_signal_subscribe(bus, NULL, "org.gnome.Mutter.ScreenCast.Stream",
                                     "PipeWireStreamAdded", stream_path, NULL,
                                     G_DBUS_SIGNAL_FLAGS_NONE, stream_added, NULL, NULL);
  notify("Start", NULL);
  while (node == SPA_ID_INVALID && g_get_monotonic_time() < deadline)
    g_main_context_iteration(NULL, TRUE);
  if (node == SPA_ID_INVALID || !read_stream(node)) {
    fprintf(stderr, "mutter_session: the monitor's stream brought no frame\n");
    return 1;
  }
  printf("ok\n");
  fflush(stdout);

  char line[128];
  while (fgets(line, sizeof line, stdin)) {
    if (!command(line)) {
      fprintf(stderr, "mutter_session: unknown command: %s", line);
      return 2;
    }
    printf("ok\n");
    fflush(stdout);
  }
  return 0;
}
