// What the window tells a screen reader beyond the texts its controls show.
#pragma once

#include <QPointer>
#include <QString>

class Form1;
class QWidget;

// Gives the canvas and the pattern panel their roles. Qt keeps the first accessible object it makes
// for a widget, and the panel's first change of state (its hiding) makes one: so this comes before
// the window's controls are built.
void installAccessibleRoles();

// The canvas, the pattern panel and the number box are named in the window's own language and
// given the roles of what they are; a notification in the panel, with no face of its own, shows
// with it at every pause named with the pattern's number and which tiling it is ("パターン番号 2、
// 新しい敷き詰め (2 番目)"). Called once the controls and the status bar exist, before the window
// first shows.
void describeForScreenReaders(Form1& form);

// A notification with no face of its own, for what a key changes away from the focus: each tell
// shows it anew named with the news, and a screen reader speaks a notification as it shows. A
// changed name or description of the focused control would reach Orca 43 from Qt 6.4 as an
// object it cannot speak. Made in a window of the kind Form1 before the window first shows.
class Notice {
public:
    explicit Notice(QWidget& parent);
    void tell(const QString& news);
    QWidget* widget() const { return m_widget.data(); }

    // The name by which the window's roles know it.
    static constexpr const char* kObjectName = "notice";

private:
    QPointer<QWidget> m_widget;
};
