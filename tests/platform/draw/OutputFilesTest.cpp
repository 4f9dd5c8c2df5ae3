// Pages written as PostScript, EPS, PDF, PNG and CGM, and drawn into a window image: the
// files are complete and Ghostscript renders the marks where they were drawn.
#include "platform/draw/Agx.h"
#include "platform/draw/WindowImage.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace plat::agx::testing {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program with an argument vector (no shell) and returns its exit status.
int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Png {
public:
    explicit Png(const fs::path& p) : surface_(cairo_image_surface_create_from_png(p.c_str())) {}
    ~Png() { cairo_surface_destroy(surface_); }
    bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }
    std::uint32_t pixel(int x, int y) const {
        cairo_surface_flush(surface_);
        const unsigned char* d = cairo_image_surface_get_data(surface_);
        std::uint32_t v;
        std::memcpy(&v, d + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface_) + 4 * static_cast<size_t>(x), 4);
        return v & 0xFFFFFF;
    }
    // Pixels darker than mid grey in a rectangle.
    int dark(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                std::uint32_t p = pixel(x, y);
                if (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) < 3 * 128) ++n;
            }
        return n;
    }

private:
    cairo_surface_t* surface_;
};

bool isRed(std::uint32_t p) { return ((p >> 16) & 255) > 180 && ((p >> 8) & 255) < 60 && (p & 255) < 60; }
bool isWhite(std::uint32_t p) { return p == 0xFFFFFF; }
bool isBlack(std::uint32_t p) { return ((p >> 16) & 255) < 60 && ((p >> 8) & 255) < 60 && (p & 255) < 60; }

class OutputFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        XuClose();
        std::string templ = (fs::temp_directory_path() / "agx-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override {
        XuClose();
        fs::remove_all(dir_);
    }

    // One page of 100 x 80 mm: a red rectangle (10..40, 10..30), a black line 2 mm wide at
    // y = 60 from x = 50 to 90, and a large "X" centred on (70, 20).
    void drawPage(const std::string& driver, const fs::path& file, const char* area = ";area 100 , 80") {
        ASSERT_EQ(XuOpen(nullptr), kAgxOk);
        int handle;
        ASSERT_EQ(XuContextDeviceCreate(&handle), kAgxOk);
        std::string command = "device " + driver + ";file " + file.string() + area + ";exit";
        ASSERT_EQ(XuDeviceSelect(command.c_str()), kAgxOk);
        char name[52];
        ASSERT_EQ(XuDeviceQuery(name, sizeof name), kAgxOk);
        EXPECT_GE(std::string(name).size(), 2u);
        XuViewMM();
        EXPECT_EQ(XuRectangleDraw(10, 10, 40, 30, 3, 0, 0), kAgxOk);
        XuWidthColor(2.0, 32);
        const float x[2] = {50, 90}, y[2] = {60, 60};
        EXPECT_EQ(XuLineDraw(x, y, 2), kAgxOk);
        XuTextHeight(10);
        XuTextJustification(1, 5);
        XuTextColor(32, 32);
        EXPECT_EQ(XuTextDraw("X", 70, 20), kAgxOk);
        EXPECT_FALSE(fs::exists(file));   // nothing is written before the device is done
        ASSERT_EQ(XuContextDeviceDelete(handle), kAgxOk);
        ASSERT_TRUE(fs::exists(file));
    }

    // Renders with Ghostscript at 2 pixels per millimetre.
    fs::path render(const fs::path& file, bool fixedPage) {
        fs::path out = dir_ / (file.filename().string() + ".png");
        std::vector<std::string> args{"gs", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-q", "-sDEVICE=png16m", "-r50.8",
                                      "-sOutputFile=" + out.string()};
        if (fixedPage) {
            args.push_back("-dDEVICEWIDTHPOINTS=283.46");
            args.push_back("-dDEVICEHEIGHTPOINTS=226.77");
            args.push_back("-dFIXEDMEDIA");
        }
        args.push_back(file.string());
        EXPECT_EQ(run(args), 0);
        return out;
    }

    // The marks of drawPage at 2 pixels per mm on a page 80 mm high.
    static void expectMarks(const Png& png) {
        ASSERT_TRUE(png.ok());
        EXPECT_TRUE(isRed(png.pixel(50, 120))) << std::hex << png.pixel(50, 120);   // (25, 20) mm
        EXPECT_TRUE(isWhite(png.pixel(10, 150)));                                   // (5, 5) mm
        EXPECT_TRUE(isBlack(png.pixel(140, 40))) << std::hex << png.pixel(140, 40); // (70, 60) mm
        EXPECT_TRUE(isWhite(png.pixel(140, 50)));                                   // 5 mm below it
        EXPECT_GT(png.dark(130, 110, 150, 130), 20);                                // the "X"
        EXPECT_EQ(png.dark(160, 110, 180, 130), 0);
    }

    fs::path dir_;
};

TEST_F(OutputFilesTest, EpsPageRendersInGhostscriptWithItsMarks) {
    fs::path eps = dir_ / "page.eps";
    drawPage("hpost2eps", eps);
    std::string text = readFile(eps);
    EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
    EXPECT_NE(text.find("%%BoundingBox:"), std::string::npos);
    EXPECT_NE(text.find("%%EOF"), std::string::npos);
    Png png(render(eps, true));
    ASSERT_EQ(png.width(), 200);
    expectMarks(png);
}

TEST_F(OutputFilesTest, PdfPageRendersInGhostscriptWithItsMarks) {
    fs::path pdf = dir_ / "page.pdf";
    drawPage("pdf", pdf);
    EXPECT_EQ(readFile(pdf).rfind("%PDF-", 0), 0u);
    Png png(render(pdf, false));
    ASSERT_EQ(png.width(), 200);
    ASSERT_EQ(png.height(), 160);
    expectMarks(png);
}

// Hard copy is a whole PostScript document (header, one page, trailer, end of file) that
// Ghostscript renders by itself: no lines that a printer stream would have to add.
TEST_F(OutputFilesTest, PostScriptHardCopyIsACompleteDocument) {
    fs::path ps = dir_ / "POST";
    drawPage("hposta", ps, "");
    std::string text = readFile(ps);
    EXPECT_EQ(text.rfind("%!PS-Adobe-3.0", 0), 0u);
    EXPECT_NE(text.find("%%Pages: 1"), std::string::npos);
    EXPECT_NE(text.find("showpage"), std::string::npos);
    EXPECT_NE(text.find("%%Trailer"), std::string::npos);
    EXPECT_NE(text.find("%%EOF"), text.npos);
    EXPECT_EQ(text.find("%%EOF"), text.size() - 6);
    Png png(render(ps, false));
    ASSERT_TRUE(png.ok());
    // Letter portrait: 279.4 mm high, so (25, 20) mm is pixel (50, 519).
    EXPECT_TRUE(isRed(png.pixel(50, 519)));
}

TEST_F(OutputFilesTest, PngExportAndCgmMetafile) {
    fs::path file = dir_ / "page.png";
    drawPage("png", file);
    Png png(file);
    ASSERT_TRUE(png.ok());
    ASSERT_EQ(png.width(), 400);   // 4 pixels per mm
    EXPECT_TRUE(isRed(png.pixel(100, 240)));

    fs::path cgm = dir_ / "tal.plot";
    ASSERT_EQ(XuOpen(nullptr), kAgxOk);
    int metafile;
    ASSERT_EQ(XuCGMGenMetafileCreate(&metafile, 3, cgm.c_str(), cgm.c_str()), kAgxOk);
    ASSERT_EQ(XuCGMGenPictureOpen(metafile, "Hardcopy"), kAgxOk);
    XuViewMM();
    const float x[2] = {10, 20}, y[2] = {10, 10};
    XuLineDraw(x, y, 2);
    XuCGMGenPictureClose(metafile);
    ASSERT_EQ(XuCGMGenMetafileClose(metafile), kAgxOk);
    std::string bytes = readFile(cgm);
    ASSERT_GE(bytes.size(), 8u);
    // BEGIN METAFILE (class 0, id 1) first, END PICTURE and END METAFILE last.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]) & 0xE0, 0x20);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x00\xA0\x00\x40", 4));
    // One POLYLINE of two points: header 0x4028 (class 4, id 1, 8 bytes), then 100 100 200 100.
    EXPECT_NE(bytes.find(std::string("\x40\x28\x00\x64\x00\x64\x00\xC8\x00\x64", 10)), std::string::npos);
}

TEST_F(OutputFilesTest, WindowDeviceDrawsIntoTheSelectedImage) {
    WindowImage image(200, 100);
    ASSERT_EQ(XuDeviceSelect("sel lwin;exit"), kAgxOk);
    ASSERT_EQ(XuOpen(&image), kAgxOk);
    ASSERT_EQ(XuWindowSize(200, 100), kAgxOk);
    ASSERT_EQ(XuWindowSelect(&image), kAgxOk);
    double w, h;
    XuDrawingAreaQuery(&w, &h);
    EXPECT_NEAR(w, 200 * 25.4 / 96, 1e-9);
    XuViewMM();
    XuRectangleDraw(0, 0, 10, 10, 3, 0, 0);   // 37.8 pixels square at the bottom left
    EXPECT_TRUE(isRed(image.pixel(10, 90)));
    EXPECT_TRUE(isWhite(image.pixel(10, 50)));
    EXPECT_TRUE(isWhite(image.pixel(100, 90)));
    // A pixel converts to millimetres with y upwards from the bottom.
    double x, y;
    XuViewPixelToWorld(96, 100, &x, &y);
    EXPECT_NEAR(x, 25.4, 1e-9);
    EXPECT_NEAR(y, 0.0, 1e-9);
    EXPECT_TRUE(image.writePng((dir_ / "window.png").string()));
}

TEST_F(OutputFilesTest, UnknownDriverAndBadCommandAreRefusedAndQueryGivesNoName) {
    ASSERT_EQ(XuOpen(nullptr), kAgxOk);
    int handle;
    XuContextDeviceCreate(&handle);
    EXPECT_EQ(XuDeviceSelect("device nosuch;exit"), kAgxNoSuchDevice);
    EXPECT_EQ(XuDeviceSelect("device pdf;area -3 , 4;exit"), kAgxBadArgument);
    char name[52] = "xx";
    XuDeviceQuery(name, sizeof name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(XuContextDeviceSelect(9999), kAgxNoSuchDevice);
}

}  // namespace
}  // namespace plat::agx::testing
