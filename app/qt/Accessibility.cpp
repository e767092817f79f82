// The window's accessible names, roles and the notification of each pattern's number, for screen readers.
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
    if (form != nullptr && widget->objectName() == QLatin1String("patternNews") &&
        widget->parentWidget() == form->Frame1())
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (form != nullptr && widget->objectName() == QLatin1String(Notice::kObjectName))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    return nullptr;
}

} // namespace

void installAccessibleRoles()
{
    QAccessible::installFactory(roleFactory); // Qt keeps a factory once, however often it is given
}

void describeForScreenReaders(Form1& form)
{
    installAccessibleRoles();
    form.Picture1()->setAccessibleName(QStringLiteral("盤面"));
    form.Frame1()->setAccessibleName(QStringLiteral("パターン"));
    // The heading names the box: its accessible name, and the box labelled by it.
    form.Label2()->setBuddy(form.Text1());
    // A screen reader reads out the control that takes the focus, and the focus goes to Next at
    // the start of every pause; the change of the number box's text, away from the focus, most of
    // them pass over. A pattern that comes at once after Next takes the focus from Next to the
    // canvas and back within a few milliseconds, which a screen reader handles after the fact as
    // no change of focus at all; and a changed name or description of the focused button is no
    // help either, Orca 43 fails on both as Qt 6.4 sends them. What every pause does reach it as a
    // change is a notification that shows: one without a face of its own, inside the panel, so
    // that it shows with the panel at every pause, named with the pattern's number.
    // Named before it joins the panel: the hidden panel is disabled, so joining it disables the
    // widget, and that change of state makes the accessible object Qt keeps, with the role the
    // factory gives by the name.
    auto* news = new QWidget;
    news->setObjectName(QStringLiteral("patternNews"));
    news->setParent(form.Frame1());
    news->setGeometry(0, 0, 0, 0);
    news->setFocusPolicy(Qt::NoFocus);
    QLabel* heading = form.Label2();
    QObject::connect(form.Text1(), &QLineEdit::textChanged, news, [heading, news](const QString& text) {
        news->setAccessibleName(heading->text() + QLatin1Char(' ') + text.trimmed());
    });
}

Notice::Notice(QWidget& parent)
{
    installAccessibleRoles();
    // Named before it has a parent, so that the accessible object Qt keeps for it, made with its
    // first change of state, has the role the factory gives by the name.
    auto* widget = new QWidget;
    widget->setObjectName(QLatin1String(kObjectName));
    widget->setParent(&parent);
    widget->setGeometry(0, 0, 0, 0);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden until the first news: it would show with the window otherwise.
    widget->hide();
    m_widget = widget;
}

void Notice::tell(const QString& news)
{
    QWidget* widget = m_widget.data();
    if (widget == nullptr)
        return;
    widget->setAccessibleName(news);
    // A notification is spoken as it shows: hidden first, the same news twice is told twice.
    widget->hide();
    widget->show();
}
