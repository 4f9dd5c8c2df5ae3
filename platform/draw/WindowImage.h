// The off-screen image a window shows: what the window device draws into and what a page
// copies to the screen.
#pragma once

#include <cstdint>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace plat::agx {

class WindowImage {
public:
    // Sides are clamped to 1..16384 pixels.
    WindowImage(int width, int height);
    ~WindowImage();
    WindowImage(const WindowImage&) = delete;
    WindowImage& operator=(const WindowImage&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    void resize(int width, int height);   // contents become white
    void fill(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // Copies the width x height pixels at the source's (0, 0) to (x, y) of this image.
    void blit(const WindowImage& source, int x, int y, int width, int height);
    // 0xRRGGBB of one pixel; 0 outside the image.
    std::uint32_t pixel(int x, int y) const;
    bool writePng(const std::string& path, std::string* error = nullptr) const;
    cairo_surface_t* surface() const { return surface_; }
    // Device pixels per screen pixel: a scaled screen draws the same millimetres with more
    // pixels.
    void setDevicePixelRatio(double ratio) { ratio_ = ratio > 0 ? ratio : 1.0; }
    double devicePixelRatio() const { return ratio_; }

private:
    int width_ = 0;
    int height_ = 0;
    double ratio_ = 1.0;
    cairo_surface_t* surface_ = nullptr;
};

}  // namespace plat::agx
