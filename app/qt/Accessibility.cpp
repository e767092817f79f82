// The window's accessible names, roles and the notification of each pattern's number, for screen readers.
#include "app/qt/Accessibility.h"

#include "app/qt/Canvas.h"
#include "app/qt/Form1.h"
#include "app/qt/MenuAccessible.h"
#include "app/qt/SearchStatus.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// The number box as a screen reader reads it: its text, caret and selection, and no way to change
// the text. Qt's own interface for a line edit writes a read-only one for any client that asks
// over AT-SPI (set, insert, delete), hidden or not; and where an interface offers no editing,
// Qt's AT-SPI bridge sets the text as the box's value instead, which this one refuses too.
class NumberBoxAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit NumberBoxAccessible(QLineEdit* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return box()->text();
        return QAccessibleWidget::text(type);
    }

    void setText(QAccessible::Text, const QString&) override {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        return state;
    }

    // The text.
    int characterCount() const override { return static_cast<int>(box()->text().size()); }

    QString text(int startOffset, int endOffset) const override
    {
        const QString all = box()->text();
        const int count = static_cast<int>(all.size());
        const int start = std::clamp(startOffset, 0, count);
        const int end = std::clamp(endOffset < 0 ? count : endOffset, start, count);
        return all.mid(start, end - start);
    }

    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = std::max(characterCount(), offset);
        return QString();
    }

    // The caret and the selection, which change nothing of the text.
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override
    {
        box()->setCursorPosition(std::clamp(position, 0, characterCount()));
    }

    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = 0;
        if (selectionIndex == 0 && box()->hasSelectedText()) {
            *startOffset = box()->selectionStart();
            *endOffset = box()->selectionEnd();
        }
    }

    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            box()->deselect();
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        const int count = characterCount();
        const int start = std::clamp(startOffset, 0, count);
        const int end = std::clamp(endOffset, 0, count);
        box()->setSelection(std::min(start, end), std::abs(end - start));
    }

    // Where the characters are, on the screen.
    QRect characterRect(int offset) const override
    {
        const QString all = box()->text();
        if (offset < 0 || offset >= all.size())
            return QRect();
        const QFontMetrics metrics(box()->font());
        const QRect area = box()->contentsRect().marginsRemoved(box()->textMargins());
        const int width = metrics.horizontalAdvance(all);
        int left = area.left();
        if (box()->alignment() & Qt::AlignRight)
            left = area.right() + 1 - width;
        else if (box()->alignment() & Qt::AlignHCenter)
            left = area.left() + (area.width() - width) / 2;
        left += metrics.horizontalAdvance(all.left(offset));
        const QRect local(left, area.top() + (area.height() - metrics.height()) / 2,
                          metrics.horizontalAdvance(all.at(offset)), metrics.height());
        return QRect(box()->mapToGlobal(local.topLeft()), local.size());
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = box()->mapFromGlobal(point);
        if (!box()->rect().contains(local))
            return -1;
        return box()->cursorPositionAt(local);
    }

    void scrollToSubstring(int, int) override {}
};

// Qt gives a widget of a kind it does not know the role of a plain client area, which screen
// readers pass over as a filler, and a framed panel the role of a window's frame. The canvas
// shows a picture of the board; the pattern panel groups the number with Next and Abort.
QAccessibleInterface* roleFactory(const QString& className, QObject* object)
{
    if (QAccessibleInterface* menus = menuAccessible(object))
        return menus;
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr)
        return nullptr;
    if (className == QLatin1String(Canvas::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    auto* form = qobject_cast<Form1*>(widget->window());
    if (form != nullptr && widget == form->Frame1())
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    // The panel's one line edit, asked for as it joins the panel (before the window knows it).
    auto* box = qobject_cast<QLineEdit*>(widget);
    if (form != nullptr && box != nullptr && form->Frame1() != nullptr && widget->parentWidget() == form->Frame1())
        return new NumberBoxAccessible(box);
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
    // After the number, which tiling the pattern is: 「パターン番号 317、パターン 149 の上下反転」.
    // The status bar has the verdict before the number is set.
    QLabel* heading = form.Label2();
    const SearchStatus* status = form.searchStatus();
    QObject::connect(form.Text1(), &QLineEdit::textChanged, news, [heading, news, status](const QString& text) {
        QString name = heading->text() + QLatin1Char(' ') + text.trimmed();
        if (status != nullptr && !status->verdict().isEmpty())
            name += QStringLiteral("、") + status->verdict();
        news->setAccessibleName(name);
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
