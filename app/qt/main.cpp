// itanarabe: the window, the platform the logic runs on, and the program between them.
#include "Form1.h"
#include "Program.h"
#include "QtPlatform.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Form1 form;
    QtPlatform platform(form);
    Program program(platform);
    return runForm(form, program);
}
