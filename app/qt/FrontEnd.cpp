// The Qt front end: the application, the window, the platform the logic runs on, and the program.
#include "app/FrontEnd.h"

#include "app/qt/Form1.h"
#include "app/qt/QtPlatform.h"
#include "core/Program.h"

#include <QApplication>

int runFrontEnd(int argc, char** argv)
{
    QApplication app(argc, argv);
    Form1 form;
    QtPlatform platform(form);
    Program program(platform);
    return runForm(form, program);
}
