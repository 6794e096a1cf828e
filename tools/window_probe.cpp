// The X client of tools/measure_window.sh. It starts a program and times, from the moment before
// fork, the map of its toplevel window and its first picture; it looks at the window only when the
// X server reports damage to it, so the program is not slowed by polling.
//
//   window_probe start [options] -- PROGRAM ARGS...
//     --log FILE          the program's standard output and error (default /dev/null)
//     --reference FILE    raw RGB (8 bits each) of the finished first picture, with --size WxH
//     --mask X0,Y0,X1,Y1  a rectangle (inclusive) left out of every comparison, e.g. an animation
//     --quiet S           the picture counts as finished once unchanged for S seconds (default 2)
//     --hold S            reads the program's memory S seconds after its first picture (default 5)
//     --timeout S         gives up on a first picture after S seconds (default 30)
//   Prints key=value lines: pid, window, map_ms (the map of the window that shows the picture),
//   first_map_ms and maps (a program may map a window and replace it), first_ms (the first picture
//   that then stayed unchanged for --quiet; absent if none), reference_ms (the first picture equal
//   to the reference), changes, grabs, probe_cpu_ms (this process's own, up to then), rss_kb,
//   pss_kb. The program keeps running.
//
//   window_probe check WINDOW --reference FILE --size WxH [--mask ...]
//     The window's position and size on the root window, and the share of the reference's pixels
//     found where the window shows the reference scaled to fit (aspect kept, centred).
//
//   window_probe keys WINDOW [--count N]
//     Presses Left and Right by turns (XTest), N times (default 31), a quarter of a second apart,
//     and times each press to the first damage of the window after it: key_ms (the median),
//     key_max_ms, key_all_ms. Every damage before a press is taken first; a gravity step may rarely
//     fall into the few milliseconds after one, which the median leaves aside.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#ifdef WINDOW_PROBE_XTEST
#include <X11/extensions/XTest.h>
#endif
#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command_line.h"

namespace {

[[noreturn]] void die(const char* message, const char* detail = "") {
    std::fprintf(stderr, "window_probe: %s%s\n", message, detail);
    std::exit(2);
}

constexpr char USAGE[] = R"(usage: window_probe start [options] -- PROGRAM ARGS...
       window_probe check WINDOW --reference FILE --size WxH [--mask X0,Y0,X1,Y1]
       window_probe keys WINDOW [--count N]
       window_probe tick
options: --log FILE, --reference FILE, --size WxH, --mask X0,Y0,X1,Y1, --quiet S, --hold S,
         --timeout S (see the head of tools/window_probe.cpp)
)";

// A command line it cannot take: what was wrong, then the usage.
[[noreturn]] void refuse(const char* message, const char* detail = "") {
    std::fprintf(stderr, "window_probe: %s%s\n", message, detail);
    endWithUsage(USAGE, false);
}

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Rect {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // empty
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

struct Options {
    std::string log = "/dev/null";
    std::string referencePath;
    int refWidth = 0, refHeight = 0;
    Rect mask;
    double quietS = 2, holdS = 5, timeoutS = 30;
    std::vector<char*> command;
};

// Errors from windows that vanish or change size while we look at them are expected.
int lastXError = 0;
int onXError(Display*, XErrorEvent* event) {
    lastXError = event->error_code;
    return 0;
}

std::vector<uint8_t> readReference(const Options& options) {
    std::ifstream in(options.referencePath, std::ios::binary);
    std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (rgb.size() != static_cast<size_t>(options.refWidth) * options.refHeight * 3)
        die("reference has not the size given: ", options.referencePath.c_str());
    return rgb;
}

int shiftOf(unsigned long mask) { return mask ? __builtin_ctzl(mask) : 0; }

// A window's pixels, taken through shared memory when the server offers it.
class Grabber {
public:
    Grabber(Display* display, Window window) : display_(display), window_(window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        visual_ = attributes.visual;
        depth_ = attributes.depth;
        useShm_ = XShmQueryExtension(display);
    }
    ~Grabber() { release(); }

    // Takes the window's current contents; false if it cannot be read now.
    bool grab() {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display_, window_, &attributes) || attributes.map_state != IsViewable) return false;
        if (!useShm_) {
            if (plain_) XDestroyImage(plain_);
            lastXError = 0;
            plain_ = XGetImage(display_, window_, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
            image_ = plain_;
            return plain_ != nullptr;
        }
        if (!image_ || image_->width != attributes.width || image_->height != attributes.height) {
            release();
            image_ = XShmCreateImage(display_, visual_, depth_, ZPixmap, nullptr, &shm_, attributes.width,
                                     attributes.height);
            shm_.shmid = shmget(IPC_PRIVATE, image_->bytes_per_line * image_->height, IPC_CREAT | 0600);
            shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
            shm_.readOnly = False;
            XShmAttach(display_, &shm_);
            XSync(display_, False);
            shmctl(shm_.shmid, IPC_RMID, nullptr);  // freed once both sides detach
        }
        lastXError = 0;
        XShmGetImage(display_, window_, image_, 0, 0, AllPlanes);
        XSync(display_, False);
        return lastXError == 0;
    }

    int width() const { return image_->width; }
    int height() const { return image_->height; }
    // The pixel as 0xRRGGBB.
    uint32_t rgb(int x, int y) const {
        const unsigned long p = XGetPixel(image_, x, y);
        const unsigned long r = (p & image_->red_mask) >> shiftOf(image_->red_mask);
        const unsigned long g = (p & image_->green_mask) >> shiftOf(image_->green_mask);
        const unsigned long b = (p & image_->blue_mask) >> shiftOf(image_->blue_mask);
        return static_cast<uint32_t>(r << 16 | g << 8 | b);
    }
    // Faster than XGetPixel for the usual 32-bit TrueColor image.
    uint32_t rgbFast(int x, int y) const {
        if (image_->bits_per_pixel == 32 && image_->red_mask == 0xFF0000 && image_->blue_mask == 0xFF &&
            image_->byte_order == LSBFirst)
            return reinterpret_cast<const uint32_t*>(image_->data + y * image_->bytes_per_line)[x] & 0xFFFFFF;
        return rgb(x, y);
    }

private:
    void release() {
        if (useShm_ && image_) {
            XShmDetach(display_, &shm_);
            XSync(display_, False);
            shmdt(shm_.shmaddr);
            image_->data = nullptr;
            XDestroyImage(image_);
        }
        if (plain_) XDestroyImage(plain_);
        image_ = plain_ = nullptr;
    }

    Display* display_;
    Window window_;
    Visual* visual_ = nullptr;
    int depth_ = 24;
    bool useShm_ = false;
    XShmSegmentInfo shm_{};
    XImage* image_ = nullptr;
    XImage* plain_ = nullptr;
};

// What one look at the window found: a hash of the content outside the mask, whether it is all one
// colour, and whether it equals the reference.
struct Look {
    uint64_t hash = 0;
    bool blank = true;
    bool reference = false;
};

Look look(const Grabber& grabber, const Options& options, const std::vector<uint8_t>& reference) {
    Look result;
    uint64_t hash = 1469598103934665603ull;
    const uint32_t first = grabber.rgbFast(0, 0);
    bool equal = !reference.empty() && grabber.width() == options.refWidth && grabber.height() == options.refHeight;
    for (int y = 0; y < grabber.height(); ++y)
        for (int x = 0; x < grabber.width(); ++x) {
            if (options.mask.contains(x, y)) continue;
            const uint32_t pixel = grabber.rgbFast(x, y);
            hash = (hash ^ pixel) * 1099511628211ull;
            if (pixel != first) result.blank = false;
            if (equal) {
                const uint8_t* r = &reference[(static_cast<size_t>(y) * options.refWidth + x) * 3];
                equal = pixel == (static_cast<uint32_t>(r[0]) << 16 | r[1] << 8 | r[2]);
            }
        }
    hash ^= static_cast<uint64_t>(grabber.width()) << 32 | grabber.height();
    result.hash = hash;
    result.reference = equal;
    return result;
}

long statusField(pid_t pid, const char* file, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    return -1;
}

bool belongsTo(Display* display, Window window, pid_t pid) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool result = true;  // a window without the property is taken: the server runs nothing else
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count == 1)
        result = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    if (data) XFree(data);
    return result;
}

bool isCandidate(Display* display, Window window, pid_t pid) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    return !attributes.override_redirect && attributes.c_class == InputOutput && attributes.width > 1 &&
           attributes.height > 1 && belongsTo(display, window, pid);
}

int start(const Options& options) {
    const std::vector<uint8_t> reference =
        options.referencePath.empty() ? std::vector<uint8_t>{} : readReference(options);
    Display* display = XOpenDisplay(nullptr);
    if (!display) die("cannot open the display");
    XSetErrorHandler(onXError);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) die("the X server has no DAMAGE extension");
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double t0 = nowMs();
    const pid_t pid = fork();
    if (pid < 0) die("fork failed");
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(options.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in >= 0) dup2(in, 0);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execvp(options.command[0], options.command.data());
        std::fprintf(stderr, "window_probe: cannot start %s: %s\n", options.command[0], std::strerror(errno));
        _exit(127);
    }
    std::printf("pid=%d\n", pid);
    std::fflush(stdout);

    Window window = None;
    double firstMapMs = -1, mapMs = -1, firstMs = -1, referenceMs = -1, lastChangeMs = -1;
    Look last;
    bool seenAny = false, damaged = false;
    int maps = 0, changes = 0, grabs = 0;
    Damage damage = None;
    Grabber* grabber = nullptr;
    const int fd = ConnectionNumber(display);

    for (;;) {
        const double now = nowMs() - t0;
        if (now > options.timeoutS * 1e3) break;
        // Finished: the last change has stood for the quiet time (and the reference was seen).
        if (seenAny && !last.blank && now - lastChangeMs >= options.quietS * 1e3 &&
            (reference.empty() || referenceMs >= 0)) {
            firstMs = lastChangeMs;
            break;
        }
        if (!XPending(display)) {
            double wait = options.timeoutS * 1e3 - now;
            if (seenAny) wait = std::min(wait, lastChangeMs + options.quietS * 1e3 - now);
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, std::max(1, static_cast<int>(wait) + 1));
            if (!XPending(display)) continue;
        }
        // Every queued event first, then one look: damage reported meanwhile is covered by it.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && window == None && event.xmap.event == root &&
                isCandidate(display, event.xmap.window, pid)) {
                mapMs = nowMs() - t0;
                if (firstMapMs < 0) firstMapMs = mapMs;
                ++maps;
                window = event.xmap.window;
                damage = XDamageCreate(display, window, XDamageReportNonEmpty);
                grabber = new Grabber(display, window);
                damaged = true;  // whatever it shows at its map
            } else if (event.type == damageEvent + XDamageNotify) {
                damaged = true;
            } else if ((event.type == DestroyNotify && event.xdestroywindow.window == window) ||
                       (event.type == UnmapNotify && event.xunmap.window == window)) {
                // SDL's GL renderer replaces the window it was given: watch the next one.
                if (event.type == UnmapNotify) XDamageDestroy(display, damage);
                delete grabber;
                grabber = nullptr;
                damage = None;
                window = None;
            }
        }
        if (window == None || !damaged) continue;
        damaged = false;
        XDamageSubtract(display, damage, None, None);
        if (!grabber->grab()) continue;
        const double at = nowMs() - t0;
        ++grabs;
        const Look seen = look(*grabber, options, reference);
        if (seen.reference && referenceMs < 0) referenceMs = at;
        if (!seenAny || seen.hash != last.hash) {
            ++changes;
            lastChangeMs = at;
            last = seen;
            seenAny = true;
        }
    }
    if (damage != None) XDamageDestroy(display, damage);
    delete grabber;
    XSelectInput(display, root, NoEventMask);
    XSync(display, False);

    if (window != None) std::printf("window=0x%lx\n", window);
    if (mapMs >= 0) std::printf("map_ms=%.1f\nfirst_map_ms=%.1f\nmaps=%d\n", mapMs, firstMapMs, maps);
    if (firstMs >= 0) std::printf("first_ms=%.1f\n", firstMs);
    if (referenceMs >= 0) std::printf("reference_ms=%.1f\n", referenceMs);
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const double cpuMs =
        (self.ru_utime.tv_sec + self.ru_stime.tv_sec) * 1e3 + (self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e3;
    std::printf("changes=%d\ngrabs=%d\nprobe_cpu_ms=%.0f\n", changes, grabs, cpuMs);
    std::fflush(stdout);

    // Memory after the hold time on the first screen, with this process asleep meanwhile.
    const double pictureMs = reference.empty() ? firstMs : referenceMs;
    if (pictureMs >= 0) {
        const double wakeMs = pictureMs + options.holdS * 1e3 - (nowMs() - t0);
        if (wakeMs > 0) usleep(static_cast<useconds_t>(wakeMs * 1e3));
        std::printf("rss_kb=%ld\n", statusField(pid, "status", "VmRSS:"));
        const long pss = statusField(pid, "smaps_rollup", "Pss:");
        if (pss >= 0) std::printf("pss_kb=%ld\n", pss);
    }
    XCloseDisplay(display);
    return pictureMs >= 0 ? 0 : 1;
}

int check(const Options& options, Window window) {
    const std::vector<uint8_t> reference = readReference(options);
    Display* display = XOpenDisplay(nullptr);
    if (!display) die("cannot open the display");
    XSetErrorHandler(onXError);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) die("no such window");
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    std::printf("x=%d\ny=%d\nwidth=%d\nheight=%d\n", x, y, attributes.width, attributes.height);
    std::fflush(stdout);
    auto* grabber = new Grabber(display, window);
    if (!grabber->grab()) die("cannot read the window");
    // Sample the middle of each scaled reference pixel.
    const double scale = std::min(static_cast<double>(grabber->width()) / options.refWidth,
                                  static_cast<double>(grabber->height()) / options.refHeight);
    const double left = (grabber->width() - options.refWidth * scale) / 2;
    const double top = (grabber->height() - options.refHeight * scale) / 2;
    long matched = 0, total = 0;
    for (int ry = 0; ry < options.refHeight; ++ry)
        for (int rx = 0; rx < options.refWidth; ++rx) {
            if (options.mask.contains(rx, ry)) continue;
            const uint8_t* r = &reference[(static_cast<size_t>(ry) * options.refWidth + rx) * 3];
            const int wx = static_cast<int>(left + (rx + 0.5) * scale);
            const int wy = static_cast<int>(top + (ry + 0.5) * scale);
            ++total;
            matched += grabber->rgbFast(wx, wy) == (static_cast<uint32_t>(r[0]) << 16 | r[1] << 8 | r[2]);
        }
    delete grabber;  // before the display closes
    std::printf("match=%.4f\n", static_cast<double>(matched) / total);
    XCloseDisplay(display);
    return 0;
}

#ifdef WINDOW_PROBE_XTEST
int keys(Window window, int count) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) die("cannot open the display");
    XSetErrorHandler(onXError);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) die("the X server has no DAMAGE extension");
    int xtestEvent = 0, xtestError = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &xtestEvent, &xtestError, &major, &minor)) die("the X server has no XTEST");
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    const KeyCode left = XKeysymToKeycode(display, XStringToKeysym("Left"));
    const KeyCode right = XKeysymToKeycode(display, XStringToKeysym("Right"));
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    // Waits up to `ms` for a damage of the window; true if one came.
    auto damaged = [&](double ms) {
        const double end = nowMs() + ms;
        for (;;) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == damageEvent + XDamageNotify) {
                    XDamageSubtract(display, damage, None, None);
                    return true;
                }
            }
            const double left = end - nowMs();
            if (left <= 0) return false;
            poll(&p, 1, std::max(1, static_cast<int>(left)));
        }
    };
    XSync(display, False);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        while (damaged(0)) {}
        const KeyCode key = i % 2 ? right : left;
        const double t0 = nowMs();
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XFlush(display);
        if (damaged(500)) times.push_back(nowMs() - t0);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XFlush(display);
        usleep(250000);
    }
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    if (times.empty()) return 1;
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("key_ms=%.2f\nkey_max_ms=%.2f\nkey_all_ms=", sorted[sorted.size() / 2], sorted.back());
    for (const double t : times) std::printf("%.2f ", t);
    std::printf("\n");
    return 0;
}
#endif

double number(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end) die("not a number: ", text);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) endWithUsage(USAGE, false);
    const std::string mode = argv[1];
    if (isHelpOption(mode)) endWithUsage(USAGE, true);
    // The floor of a loop of 1 ms passes: nothing but the pauses, to measure beside the game.
    if (mode == "tick")
        for (const timespec millisecond{0, 1000000};;) nanosleep(&millisecond, nullptr);
    Options options;
    Window window = None;
    int i = 2;
    if (mode == "keys") {
        if (argc < 3) refuse("keys needs a window");
        const int count = argc >= 5 && std::string(argv[3]) == "--count" ? static_cast<int>(number(argv[4])) : 31;
#ifdef WINDOW_PROBE_XTEST
        return keys(std::strtoul(argv[2], nullptr, 0), count);
#else
        (void)count;
        die("built without XTest (libxtst-dev)");
#endif
    }
    if (mode == "check") {
        if (argc < 3) refuse("check needs a window");
        window = std::strtoul(argv[2], nullptr, 0);
        i = 3;
    } else if (mode != "start") {
        refuse("unknown mode: ", argv[1]);
    }
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (isHelpOption(arg)) endWithUsage(USAGE, true);
        if (arg == "--") {
            options.command.assign(argv + i + 1, argv + argc);
            break;
        }
        if (i + 1 >= argc) refuse("missing value after ", argv[i]);
        const char* value = argv[++i];
        if (arg == "--log")
            options.log = value;
        else if (arg == "--reference")
            options.referencePath = value;
        else if (arg == "--size") {
            if (std::sscanf(value, "%dx%d", &options.refWidth, &options.refHeight) != 2) refuse("bad size: ", value);
        } else if (arg == "--mask") {
            Rect& m = options.mask;
            if (std::sscanf(value, "%d,%d,%d,%d", &m.x0, &m.y0, &m.x1, &m.y1) != 4) refuse("bad rectangle: ", value);
        } else if (arg == "--quiet")
            options.quietS = number(value);
        else if (arg == "--hold")
            options.holdS = number(value);
        else if (arg == "--timeout")
            options.timeoutS = number(value);
        else
            refuse("unknown option: ", argv[i - 1]);
    }
    if (mode == "check") {
        if (options.referencePath.empty()) refuse("check needs --reference and --size");
        return check(options, window);
    }
    if (options.command.empty()) refuse("no program to start");
    options.command.push_back(nullptr);
    return start(options);
}
