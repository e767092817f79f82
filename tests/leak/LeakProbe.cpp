// A Qt program for the sanitizer build that shows a window, loses an object of its own if asked, and quits.
#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstring>

namespace {

// Runs from Qt's event loop, so Qt's frames lie beneath the program's in the allocation's stack:
// a suppression that matched any frame of Qt's would hide this leak as well.
[[gnu::noinline]] void loseAnObjectOfTheProgram()
{
    auto* lost = new QObject;
    lost->setObjectName(QStringLiteral("lost on purpose"));
}

} // namespace

int main(int argc, char** argv)
{
    const bool leak = argc > 1 && std::strcmp(argv[1], "--leak") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("leak probe"));
    window.resize(200, 100);
    window.show();
    QTimer::singleShot(0, &window, [&app, leak] {
        if (leak)
            loseAnObjectOfTheProgram();
        app.quit();
    });
    return app.exec();
}
