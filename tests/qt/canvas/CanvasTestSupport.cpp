// Helpers of the canvas tests: reference pictures, pixel comparisons and the canvas-backed platform.
#include "CanvasTestSupport.h"

#include "platform/DiskInput.h"

#include <sstream>

// The extents go in before the offsets, and top before left, as Canvas::setScale takes them. All
// four are floats, so a swapped pair would compile and move the picture silently.
CanvasMapping mappingFor(QSize pixels, Scale scale)
{
    return CanvasMapping(pixels, scale.width, scale.height, scale.top, scale.left);
}

QImage whiteImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds uninitialized pixels, so without this fill the untouched part of a
    // reference would vary from run to run.
    image.fill(Qt::white);
    return image;
}

QImage paintOneByOne(QSize size, Scale scale, const std::vector<CanvasRect>& rects)
{
    QImage image = whiteImage(size);
    // One mapping serves the whole list, so rectangles drawn under different scales need separate
    // references.
    const CanvasMapping mapping = mappingFor(size, scale);
    for (const CanvasRect& rect : rects)
        mapping.paint(image, rect);
    return image;
}

namespace {
std::string describePixel(int x, int y, QRgb actual, QRgb expected)
{
    // The hex flag stays set on the stream, so the coordinates go in before it to remain decimal:
    // "at (3, 4) 0xff0000 instead of 0xffffff".
    std::ostringstream text;
    text << "at (" << x << ", " << y << ") 0x" << std::hex << (actual & 0xffffffu) << " instead of 0x"
         << (expected & 0xffffffu);
    return text.str();
}
} // namespace

std::string pictureDifference(const QImage& actual, const QImage& expected)
{
    // This must come first: the loops below take their bounds from one image and index both.
    if (actual.size() != expected.size()) {
        std::ostringstream text;
        text << "size " << actual.width() << "x" << actual.height() << " instead of " << expected.width() << "x"
             << expected.height();
        return text.str();
    }
    // In this format a scan line can be read as QRgb values. Its top byte carries no color, so the
    // comparison masks it off.
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    long long count = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* rowE = reinterpret_cast<const QRgb*>(e.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if ((rowA[x] & 0xffffffu) == (rowE[x] & 0xffffffu))
                continue;
            if (count++ == 0)
                first = describePixel(x, y, rowA[x], rowE[x]);
        }
    }
    if (count == 0)
        return {};
    return std::to_string(count) + " pixels differ, the first " + first;
}

std::string regionDifference(const QImage& image, const QRegion& region, QRgb color)
{
    QImage expected = whiteImage(image.size());
    for (const QRect& rect : region) {
        // QRect's bottom and right are the last pixels inside it, hence the inclusive bounds.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                expected.setPixel(x, y, color);
    }
    return pictureDifference(image, expected);
}

std::unique_ptr<Canvas> makeProgramCanvas()
{
    auto canvas = std::make_unique<Canvas>();
    canvas->setFixedSize(kProgramCanvasSize);
    canvas->show();
    canvas->setScale(kProgramScale.width, kProgramScale.height, kProgramScale.top, kProgramScale.left);
    return canvas;
}

OpenedInput CanvasPlatform::openInput(const std::string& name)
{
    // The name is only checked; the path opened is ITANARABE_DATA_FILE whatever the caller passes.
    if (name != "ita_data2.txt")
        return {nullptr, "unexpected file name " + name};
    return openFromDisk(ITANARABE_DATA_FILE);
}
