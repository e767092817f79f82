// Form1: its controls laid out in pixels, its menus, and the wiring of its events.
#include "app/qt/Form1.h"

#include "app/DisplaySettings.h"
#include "app/Form1Events.h"
#include "app/StartUp.h"
#include "app/qt/Accessibility.h"
#include "app/qt/Canvas.h"
#include "app/qt/LaunchActivation.h"
#include "app/qt/MenuKeys.h"
#include "app/qt/PictureMenu.h"
#include "app/qt/SearchStatus.h"
#include "app/qt/SpeedMenu.h"
#include "app/qt/WindowPlace.h"
#include "core/Program.h"
#include "search/Tilings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyleOption>
#include <QStylePainter>

#include "itanarabe.xpm"

namespace {

void setColor(QWidget* widget, QPalette::ColorRole role, QColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// The window's one face for menus, labels, buttons and the number box: a Japanese Gothic UI face,
// so that kana, digits and Latin letters come from one font. The faces a Japanese Windows has come
// first, then those a Linux desktop has; fonts-ipafont-gothic gives IPAPGothic.
QFont uiFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS UI Gothic"), QStringLiteral("Yu Gothic UI"), QStringLiteral("Meiryo UI"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic"), QStringLiteral("TakaoPGothic"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic")});
    font.setPointSize(kTextPoints);
    return font;
}

// Enter, Return and keypad Enter press the focused button as Space does: down when the key goes
// down, one click when it comes up, nothing for the key's auto-repeat. Qt itself lets Enter press
// only the default button of a dialog, and at once on the press. Qt also paints a button at once
// when Space takes it down and again before its click; here it is painted with everything else
// when the event loop next paints, so a press and release that come together, as when Next ends
// a pause, paint nothing before the panel goes.
class PushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!isPressKey(*event)) {
            QPushButton::keyPressEvent(event);
            return;
        }
        if (!event->isAutoRepeat()) {
            setDown(true);
            emit pressed();
        }
        event->accept();
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (!isPressKey(*event)) {
            QPushButton::keyReleaseEvent(event);
            return;
        }
        // One click, as Qt's own release of Space gives, but without the paint of the button that
        // Qt makes before it signals the click.
        if (!event->isAutoRepeat() && isDown()) {
            setDown(false);
            emit released();
            emit clicked(isChecked());
        }
        event->accept();
    }

private:
    static bool isPressKey(const QKeyEvent& event)
    {
        switch (event.key()) {
        case Qt::Key_Space:
        case Qt::Key_Select:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        default:
            return false;
        }
    }
};

// Run: a plainly red face with black text, inside the style's own edge and with the style's own
// focus frame. Styles shade a button's face with a gradient of its color, which turns red into
// pink, so Run is painted in the parts Qt documents for a push button (bevel, label, focus frame)
// with its face filled between the bevel and the label. A style that marks the focus on the bevel
// as well (Fusion) shows it there too.
class RunButton final : public PushButton {
public:
    using PushButton::PushButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        painter.drawControl(QStyle::CE_PushButtonBevel, option);
        QStyleOptionButton label = option;
        label.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        const QColor face = palette().color(QPalette::Button);
        painter.fillRect(label.rect, isDown() ? face.darker(110) : face);
        painter.drawControl(QStyle::CE_PushButtonLabel, label);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
};

// The ink of an 18-point Gothic line sits high in a line taller than the heading's label, so the
// label centres the ink rather than the line.
void centreInkVertically(QLabel* label)
{
    const QFontMetricsF metrics(label->font());
    const QRectF ink = metrics.tightBoundingRect(label->text());
    const qreal height = label->height();
    const qreal inkTop = (height - metrics.height()) / 2 + metrics.ascent() + ink.top();
    const int shift = qRound((height - ink.height()) / 2 - inkTop);
    label->setContentsMargins(0, shift, 0, -shift);
}

// The canvas is a stop in the tab order but draws no focus of its own: its picture shows only
// what was drawn. A widget repaints itself whole when the focus comes or goes, and the focus
// leaves the canvas for Next and comes back at every pattern, so those events end here.
class NoFocusRepaint final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        return event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut;
    }
};

// The pattern panel. While the focus is inside it, Tab and Shift+Tab go round its own controls
// (Next, Abort, the number box) and do not leave it: at a pause the search waits for Next or
// Abort alone, and a focus that left the panel would only be given back to Next.
//
// A hidden widget is out of reach of the mouse and the keyboard, but not of
// QAbstractButton::click() or of an assistive tool, which presses a button by its accessible
// action whether it shows or not: a Next pressed before its pause would end that pause at once.
// So the panel is usable only while it shows, its buttons disabled with it while hidden.
class PatternPanel final : public QFrame {
public:
    using QFrame::QFrame;

    void setVisible(bool visible) override
    {
        // Enabled before it shows and disabled once it is hidden, so that it never shows disabled
        // and hiding moves the focus out of it as for any hidden widget.
        if (visible)
            setEnabled(true);
        QFrame::setVisible(visible);
        if (!visible)
            setEnabled(false);
    }

protected:
    bool focusNextPrevChild(bool next) override
    {
        // Qt also asks this of a panel that is hiding with the focus inside: the focus must then
        // go on out of it, as usual.
        QWidget* focus = window()->focusWidget();
        if (!isVisible() || focus == nullptr || !isAncestorOf(focus))
            return QFrame::focusNextPrevChild(next);
        for (QWidget* w = next ? focus->nextInFocusChain() : focus->previousInFocusChain(); w != focus;
             w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
            if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
                w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        return QFrame::focusNextPrevChild(next);
    }
};

} // namespace

Form1::Form1(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(QIcon(QPixmap(itanarabe_xpm)));
    installAccessibleRoles();
    buildControls();
    buildMenus();
    connectEvents();
    buildStatusBar();
    describeForScreenReaders(*this);
    new MenuKeys(*this);

    // The size is that of the client area below the menu bar and above the status bar, so every
    // control fits at its place. The window is exactly as large as its layout asks, everything in
    // it included, and neither larger nor smaller: its controls have fixed places and the canvas
    // maps its space to whole pixels, so more room would only be empty. Told so (its least and
    // its most size alike), a tiling desktop floats it whole rather than cutting it to a tile.
    // The size is set before the window exists on the screen and the layout sets none of its
    // own later: a platform that cannot enforce limits (offscreen) warns only when they change
    // on a window it shows. Asked for explicitly: left to itself, Qt would open it no wider than
    // two thirds of a small screen, cutting off the Run button.
    centralWidget()->setFixedSize(kClientWidth, kClientHeight);
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    setFixedSize(sizeHint());
    move(133, 127);
}

Form1::~Form1() = default;

void Form1::attach(Program& program)
{
    m_program = &program;
    m_pictureMenu->setCellSize([&program] { return program.state.CellSize; });
    program.watcher = m_tilingRecord.get();
    m_status->attach(program);
}

const TilingCatalog& Form1::tilings() const
{
    return m_tilingRecord->catalog();
}

// Below the client area: the window grows by the bar's height and nothing above it moves.
void Form1::buildStatusBar()
{
    m_tilingRecord = std::make_unique<TilingRecord>();
    m_status = new SearchStatus(*this, *m_speedMenu, *m_tilingRecord);
    m_tilingRecord->setNext(m_status);
    // The search's last moves may wait for the next frame, which does not come: the board as the
    // search left it goes to the screen now.
    connect(m_status, &SearchStatus::runFinished, this, [this] {
        if (m_Picture1->hasPending())
            m_Picture1->flush();
    });
    // The list of tilings shows the run's catalog, told of each run and pattern after it.
    m_pictureMenu->setTilings(m_tilingRecord->catalog());
    connect(m_status, &SearchStatus::runStarted, m_pictureMenu, &PictureMenu::tilingsReset);
    connect(m_status, &SearchStatus::patternCatalogued, m_pictureMenu, &PictureMenu::tilingsChanged);
}

bool Form1::focusLeft(const QWidget& area) const
{
    // An inactive window's focus is where the keyboard will be when the window is active again:
    // the user's, not left. KWin takes the keyboard from the window for a few milliseconds as a
    // menu closes, and the bar must find it where it was when the keyboard comes back.
    if (!isActiveWindow() || MenuKeys::haveKeyboard(*this))
        return false;
    const QWidget* focus = focusWidget();
    return focus == nullptr || (focus != &area && !area.isAncestorOf(focus));
}

void Form1::buildControls()
{
    // Places and sizes are in pixels, in the parent's client area: the window's client area, or
    // the pattern panel for what it holds.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    // Every control but the heading shows its text in the one UI face, set on the window so that
    // the menu bar and every control inherit it; the menu's drop-down is a window of its own.
    setFont(uiFont());

    // The form's own text color. No control shows text in it; the ones that inherit it get
    // their own colors back below so that they stay readable.
    setColor(this, QPalette::WindowText, QColor(255, 255, 255));

    m_Label1 = new QLabel(QStringLiteral("板　並　べ"), client);
    m_Label1->setObjectName(QStringLiteral("Label1"));
    m_Label1->setGeometry(16, 0, 185, 25);
    m_Label1->setAlignment(Qt::AlignCenter);
    m_Label1->setAutoFillBackground(true);
    setColor(m_Label1, QPalette::Window, QColor(255, 255, 128));
    setColor(m_Label1, QPalette::WindowText, QColor(255, 0, 0));
    QFont heading;
    // The Gothic face a Japanese Windows has first; the others are those a Linux desktop has, so
    // the heading renders in one face whichever of them is installed.
    heading.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
                         QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL Gothic"),
                         QStringLiteral("TakaoGothic")});
    heading.setPointSize(18);
    heading.setBold(true);
    m_Label1->setFont(heading);
    centreInkVertically(m_Label1);

    // The rest in their tab order; Qt chains the focus in the order widgets are made, and the
    // chain is set below as well. Labels and the panel take no focus, so Tab goes from the canvas
    // to Run, then to Next, Abort and the number box while they show, and round those three.
    m_Picture1 = new Canvas(client);
    m_Picture1->setObjectName(QStringLiteral("Picture1"));
    m_Picture1->setGeometry(24, 48, 600, 369);
    m_Picture1->setFocusPolicy(Qt::TabFocus);
    m_Picture1->installEventFilter(new NoFocusRepaint(m_Picture1));

    // Reached by Tab, not by a click: clicking Run starts the search and leaves the focus where
    // it was, so Run looks the same while the search runs as before and at every pause.
    m_Command1 = new RunButton(QStringLiteral("実行"), client);
    m_Command1->setObjectName(QStringLiteral("Command1"));
    m_Command1->setGeometry(568, 8, 73, 25);
    m_Command1->setFocusPolicy(Qt::TabFocus);
    setColor(m_Command1, QPalette::Button, QColor(255, 0, 0));
    setColor(m_Command1, QPalette::ButtonText, QColor(0, 0, 0));

    m_Frame1 = new PatternPanel(client);
    m_Frame1->setObjectName(QStringLiteral("Frame1"));
    m_Frame1->setGeometry(232, 0, 313, 41);
    m_Frame1->setFrameShape(QFrame::Box);
    m_Frame1->setAutoFillBackground(true);
    setColor(m_Frame1, QPalette::Window, QColor(255, 192, 128));
    setColor(m_Frame1, QPalette::WindowText, QColor(0, 0, 0));
    m_Frame1->hide();

    m_Command2 = new PushButton(QStringLiteral("次へ"), m_Frame1);
    m_Command2->setObjectName(QStringLiteral("Command2"));
    m_Command2->setGeometry(200, 8, 41, 25);

    m_Command3 = new PushButton(QStringLiteral("中止"), m_Frame1);
    m_Command3->setObjectName(QStringLiteral("Command3"));
    m_Command3->setGeometry(264, 8, 41, 25);

    m_Text1 = new QLineEdit(m_Frame1);
    m_Text1->setObjectName(QStringLiteral("Text1"));
    m_Text1->setGeometry(96, 16, 65, 18);
    m_Text1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_Text1->setReadOnly(true); // only the pause writes the number
    setColor(m_Text1, QPalette::Base, QColor(192, 255, 192));
    setColor(m_Text1, QPalette::Text, QColor(255, 0, 0));

    // No background of its own: the panel's color shows through.
    m_Label2 = new QLabel(QStringLiteral("パターン番号"), m_Frame1);
    m_Label2->setObjectName(QStringLiteral("Label2"));
    m_Label2->setGeometry(8, 16, 73, 17);
    m_Label2->setAlignment(Qt::AlignCenter);

    QWidget* const tabOrder[] = {m_Label1, m_Picture1, m_Command1, m_Frame1, m_Command2, m_Command3, m_Text1, m_Label2};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // Where the order puts the focus when the window opens: the canvas, the first stop.
    m_Picture1->setFocus(Qt::OtherFocusReason);
}

void Form1::buildMenus()
{
    QMenuBar* bar = menuBar();
    // The bar keeps the desktop's text color rather than the form's white.
    setColor(bar, QPalette::WindowText, QApplication::palette(bar).color(QPalette::WindowText));
    setColor(bar, QPalette::ButtonText, QApplication::palette(bar).color(QPalette::ButtonText));

    m_m1 = bar->addMenu(QStringLiteral("板サイズ"));
    m_m1->setObjectName(QStringLiteral("m1"));
    m_m1->setFont(uiFont());
    m_m11 = m_m1->addAction(QStringLiteral("２０"));
    m_m12 = m_m1->addAction(QStringLiteral("30"));
    m_m13 = m_m1->addAction(QStringLiteral("40"));
    m_m14 = m_m1->addAction(QStringLiteral("50"));
    m_m11->setObjectName(QStringLiteral("m11"));
    m_m12->setObjectName(QStringLiteral("m12"));
    m_m13->setObjectName(QStringLiteral("m13"));
    m_m14->setObjectName(QStringLiteral("m14"));

    m_speedMenu = new SpeedMenu(*this, *bar, *centralWidget());
    m_speedMenu->m3()->setFont(uiFont());

    m_pictureMenu = new PictureMenu(*this, *bar);
    m_pictureMenu->m4()->setFont(uiFont());

    // Quit is a command on the bar itself, with no menu under it.
    m_m2 = bar->addAction(QStringLiteral("終了"));
    m_m2->setObjectName(QStringLiteral("m2"));
}

// Every event of the window reaches the program here, and only here, through its handler in
// Form1Events, which is where whatever a handler throws ends: never in Qt's frames, where it
// would end the process with no message.
template <typename Handler>
void Form1::forward(Handler handler)
{
    if (m_program != nullptr)
        handler(*m_program);
}

void Form1::connectEvents()
{
    connect(m_Command1, &QPushButton::clicked, this, [this] { forward(Form1Events::command1Click); });
    connect(m_Command2, &QPushButton::clicked, this, [this] { forward(Form1Events::command2Click); });
    connect(m_Command3, &QPushButton::clicked, this, [this] { forward(Form1Events::command3Click); });
    connect(m_m11, &QAction::triggered, this, [this] { forward(Form1Events::m11Click); });
    connect(m_m12, &QAction::triggered, this, [this] { forward(Form1Events::m12Click); });
    connect(m_m13, &QAction::triggered, this, [this] { forward(Form1Events::m13Click); });
    connect(m_m14, &QAction::triggered, this, [this] { forward(Form1Events::m14Click); });
    connect(m_m2, &QAction::triggered, this, [this] { forward(Form1Events::m2Click); });
    // 「1 手進める」 at a pause (held, the only time it is enabled there) goes on from the pattern as
    // Next does, by the one move it grants, and the search holds after it: a step that waited for
    // Next would be spent with the others as a burst.
    connect(m_speedMenu->m37(), &QAction::triggered, this, [this] {
        if (m_Frame1->isVisible())
            forward(Form1Events::command2Click);
    });
}

void Form1::closeEvent(QCloseEvent* event)
{
    forward(Form1Events::closeRequested);
    event->accept();
}

int runForm(Form1& form, Program& program)
{
    // The program ends only in its own ways, each of which sets the exit status; the last window
    // closing (the failure box at start-up, say) must not end it with another.
    QApplication::setQuitOnLastWindowClosed(false);
    form.attach(program);
    Form1Events::load(program);
    if (program.ended())
        return program.exitStatus();
    placeOnScreen(form);
    dropUnusableActivationToken();
    form.show();
    activateWithLaunchToken(form);
    QApplication::exec();
    return program.exitStatus();
}
