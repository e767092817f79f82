// The window's accessible names, roles and the pattern's number on Next, for screen readers.
#include "app/qt/Accessibility.h"

#include "app/qt/Canvas.h"
#include "app/qt/Form1.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Qt gives a widget of a kind it does not know the role of a plain client area, which screen
// readers pass over as a filler, and a framed panel the role of a window's frame. The canvas
// shows a picture of the board; the pattern panel groups the number with Next and Abort.
QAccessibleInterface* roleFactory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr)
        return nullptr;
    if (className == QLatin1String(Canvas::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    auto* form = qobject_cast<Form1*>(widget->window());
    if (form != nullptr && widget == form->Frame1())
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    return nullptr;
}

} // namespace

void describeForScreenReaders(Form1& form)
{
    QAccessible::installFactory(roleFactory); // Qt keeps a factory once, however often it is given
    form.Picture1()->setAccessibleName(QStringLiteral("盤面"));
    form.Frame1()->setAccessibleName(QStringLiteral("パターン"));
    // The heading names the box: its accessible name, and the box labelled by it.
    form.Label2()->setBuddy(form.Text1());
    // A screen reader reads out the control that takes the focus, with its name, role and
    // description, and the focus goes to Next at every pause; the change of the number box's text,
    // away from the focus, most of them pass over.
    QLabel* heading = form.Label2();
    QPushButton* next = form.Command2();
    QObject::connect(form.Text1(), &QLineEdit::textChanged, next, [heading, next](const QString& text) {
        next->setAccessibleDescription(heading->text() + QLatin1Char(' ') + text.trimmed());
    });
}
