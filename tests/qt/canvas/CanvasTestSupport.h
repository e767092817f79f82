// Helpers of the canvas tests: a platform drawing on a real Canvas, pictures painted one by one, pixel checks.
#pragma once

#include "app/qt/Canvas.h"
#include "core/QuietPlatform.h"

#include <QImage>
#include <QRect>
#include <QRegion>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A logical coordinate space as setScale takes it.
struct Scale {
    float width = 640, height = 400, top = 0, left = 0;
};
inline constexpr Scale kProgramScale{640, 400, 0, 0};

// The widget size the main window gives the canvas, in pixels.
inline constexpr QSize kProgramCanvasSize{600, 369};

CanvasMapping mappingFor(QSize pixels, Scale scale = kProgramScale);
QImage whiteImage(QSize size);

// Every rectangle painted on its own, in order, onto a fresh white image: the picture the canvas
// must end up with, whatever drawings it leaves out or puts off.
QImage paintOneByOne(QSize size, Scale scale, const std::vector<CanvasRect>& rects);

// Empty when both images have the same size and pixels; otherwise how many pixels differ and where
// the first one is, for the failure message.
std::string pictureDifference(const QImage& actual, const QImage& expected);

// Empty when every pixel of image is color inside region and white outside it.
std::string regionDifference(const QImage& image, const QRegion& region, QRgb color);

// A canvas at the program's widget size with the program's scale, shown on the offscreen screen.
std::unique_ptr<Canvas> makeProgramCanvas();

// A platform whose canvas is a real Canvas, second corners made absolute on the way, that keeps
// every rectangle it draws; the pumps and the wait call the hooks, so a test can act from inside
// the running search.
class CanvasPlatform final : public QuietPlatform {
public:
    explicit CanvasPlatform(Canvas& canvas) : m_canvas(canvas) {}

    std::function<void()> onPump;
    std::function<void()> onWait;
    std::vector<CanvasRect> drawn;
    int endStatus = -1;
    std::string failure;

    void setCanvasScale(float width, float height, float top, float left) override
    {
        m_canvas.setScale(width, height, top, left);
    }
    void drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind,
                  SecondCorner corner) override
    {
        if (corner == SecondCorner::Relative) {
            x2 += x1;
            y2 += y1;
        }
        drawn.push_back(CanvasRect{x1, y1, x2, y2, color, kind});
        m_canvas.drawRect(drawn.back());
    }
    void pumpEvents() override
    {
        if (onPump)
            onPump();
    }
    void waitForEvents() override
    {
        if (onWait)
            onWait();
    }
    OpenedInput openInput(const std::string& name) override;
    void endProgram(int status) override { endStatus = status; }
    void reportFailure(const std::string& message) override { failure = message; }

private:
    Canvas& m_canvas;
};
