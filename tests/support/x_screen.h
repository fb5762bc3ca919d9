#pragma once
// The X screen read back as a picture, and a picture written as PNG. Include after the game's
// headers: X's own headers define names such as Screen and None.
#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

namespace deadlanes::testing {

// The X screen as RGB bytes, rows from the top, through libX11 loaded at run time (the test
// binary needs no X at link time).
class XScreen {
  public:
    explicit XScreen(const std::string& display) {
        lib_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib_) return;
        open_ = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib_, "XOpenDisplay"));
        close_ = reinterpret_cast<int (*)(Display*)>(dlsym(lib_, "XCloseDisplay"));
        root_ = reinterpret_cast<Window (*)(Display*)>(dlsym(lib_, "XDefaultRootWindow"));
        get_ = reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned,
                                            unsigned long, int)>(dlsym(lib_, "XGetImage"));
        if (open_ && close_ && root_ && get_) dpy_ = open_(display.c_str());
    }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;
    // Before the server goes: Xlib ends the process when its server vanishes under it.
    ~XScreen() {
        if (dpy_) close_(dpy_);
        if (lib_) dlclose(lib_);
    }
    bool ok() const { return dpy_ != nullptr; }

    std::vector<uint8_t> Grab(int w, int h) {
        std::vector<uint8_t> rgb;
        if (!dpy_) return rgb;
        XImage* img = get_(dpy_, root_(dpy_), 0, 0, w, h, AllPlanes, ZPixmap);
        if (!img) return rgb;
        rgb.resize(static_cast<size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned long p = img->f.get_pixel(img, x, y);
                uint8_t* o = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                o[0] = (p >> 16) & 255;
                o[1] = (p >> 8) & 255;
                o[2] = p & 255;
            }
        img->f.destroy_image(img);
        return rgb;
    }

  private:
    void* lib_ = nullptr;
    Display* dpy_ = nullptr;
    Display* (*open_)(const char*) = nullptr;
    int (*close_)(Display*) = nullptr;
    Window (*root_)(Display*) = nullptr;
    XImage* (*get_)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
};

inline bool SavePng(std::vector<uint8_t>& rgb, int w, int h, const std::string& file) {
    if (rgb.size() != static_cast<size_t>(w) * h * 3) return false;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), w, h, 24, w * 3, SDL_PIXELFORMAT_RGB24);
    if (!surface) return false;
    bool ok = IMG_SavePNG(surface, file.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace deadlanes::testing
