// itanarabe-picture-bench: what keeping pictures costs: the board saved and copied, the list of every tiling, the
// sheet.
//
//     itanarabe-picture-bench     (offscreen unless QT_QPA_PLATFORM says otherwise, from the folder
//                                  that holds ita_data2.txt)
//
// The board at the largest cell size at the first pattern: saved as PNG and as SVG and copied,
// each the median of 20. Every tiling of the complete search (the plain search's patterns told to
// a catalog): the list window's first show with all of them, its rows scrolled a page at a time
// (the longest paint), the memory the catalog and the list take, and the sheet of all of them
// written as PNG and as SVG, with the SVG's size.
#include "app/Form1Events.h"
#include "app/qt/BoardPicture.h"
#include "app/qt/Canvas.h"
#include "app/qt/Form1.h"
#include "app/qt/PictureFiles.h"
#include "app/qt/PictureMenu.h"
#include "app/qt/QtPlatform.h"
#include "app/qt/TilingList.h"
#include "app/qt/TilingPicture.h"
#include "core/Program.h"
#include "reference/PatternGrids.h"
#include "search/Tilings.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double medianMs(int times, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        const auto start = Clock::now();
        work();
        ms.push_back(msSince(start));
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void board(const QString& folder)
{
    Form1 form;
    QtPlatform platform(form);
    platform.setPaced(false);
    Program program(platform);
    form.attach(program);
    form.pictureMenu()->saver().setMessageShow(
        [](QWidget&, const QString&, const QString& text) { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); });
    // At the first pause: the board at 50, the largest.
    QTimer::singleShot(0, &form, [&] { form.Command1()->click(); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (!form.Frame1()->isVisible())
            return;
        poll.stop();
        const QString png = folder + QStringLiteral("/board.png");
        const QString svg = folder + QStringLiteral("/board.svg");
        QString reason;
        const double pngMs = medianMs(20, [&] {
            if (!writePicture(png, PictureType::Png, form.pictureMenu()->boardPicture(), reason))
                std::fprintf(stderr, "PNG: %s\n", reason.toUtf8().constData());
        });
        const double svgMs = medianMs(20, [&] {
            if (!writePicture(svg, PictureType::Svg, form.pictureMenu()->boardPicture(), reason))
                std::fprintf(stderr, "SVG: %s\n", reason.toUtf8().constData());
        });
        const double copyMs = medianMs(20, [&] { form.pictureMenu()->copyBoard(); });
        const QSize size = form.pictureMenu()->boardPicture().size;
        std::printf("board %dx%d pixels at the first pattern: save PNG %.1f ms (%lld bytes), save SVG %.1f ms "
                    "(%lld bytes), copy %.1f ms (medians of 20)\n",
                    size.width(), size.height(), pngMs, static_cast<long long>(QFileInfo(png).size()), svgMs,
                    static_cast<long long>(QFileInfo(svg).size()), copyMs);
        std::fflush(stdout);
        form.m2()->trigger();
    });
    poll.start(1);
    runForm(form, program);
}

std::vector<PieceGrid> everyPattern()
{
    Form1 form;
    QtPlatform platform(form);
    Program program(platform);
    form.attach(program);
    Form1Events::load(program);
    return referencePatternGrids(program.state, 0);
}

void tilings(const QString& folder)
{
    const std::vector<PieceGrid> patterns = everyPattern();
    const std::size_t heapBefore = heapInUse();
    auto catalog = std::make_unique<TilingCatalog>();
    for (std::size_t p = 0; p < patterns.size(); ++p)
        catalog->add(static_cast<int>(p) + 1, patterns[p]);
    const std::size_t heapCatalog = heapInUse();

    PictureSaver saver;
    auto window = std::make_unique<TilingListWindow>(*catalog, saver);
    const auto shown = Clock::now();
    window->show();
    // Laid out and painted: the first paint of the list's rows, done within this pass.
    QCoreApplication::processEvents();
    window->list()->viewport()->repaint();
    const double showMs = msSince(shown);
    const std::size_t heapList = heapInUse();

    // A page down at a time to the end: each paints the page of rows that comes into view.
    QScrollBar* bar = window->list()->verticalScrollBar();
    double longest = 0;
    int pages = 0;
    while (bar->value() < bar->maximum() && pages < 1000) {
        const auto start = Clock::now();
        bar->setValue(bar->value() + bar->pageStep());
        window->list()->viewport()->repaint();
        longest = std::max(longest, msSince(start));
        ++pages;
    }
    std::printf("list of %d tilings (%d patterns): shown in %.1f ms, %d pages scrolled, longest %.1f ms; heap: catalog "
                "%.2f MB, list window %.2f MB\n",
                catalog->distinctCount(), catalog->patternCount(), showMs, pages, longest,
                double(heapCatalog - heapBefore) / 1e6, double(heapList - heapCatalog) / 1e6);
    std::fflush(stdout);

    const Picture sheet = sheetPicture(*catalog);
    QString reason;
    for (const auto& [type, name] :
         {std::pair{PictureType::Png, "sheet.png"}, std::pair{PictureType::Svg, "sheet.svg"}}) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        const auto start = Clock::now();
        if (!writePicture(path, type, sheet, reason))
            std::fprintf(stderr, "%s: %s\n", name, reason.toUtf8().constData());
        std::printf("sheet of %d tilings, %dx%d pixels, as %s: %.0f ms, %.2f MB\n", catalog->distinctCount(),
                    sheet.size.width(), sheet.size.height(), type == PictureType::Png ? "PNG" : "SVG", msSince(start),
                    double(QFileInfo(path).size()) / 1e6);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fputs("itanarabe-picture-bench: no temporary folder\n", stderr);
        return 1;
    }
    board(folder.path());
    tilings(folder.path());
    return 0;
}
