// Form1: its controls laid out from the twips of the design, its menus, and the wiring of its events.
#include "app/qt/Form1.h"

#include "app/Form1Events.h"
#include "app/StartUp.h"
#include "app/qt/Canvas.h"
#include "core/Program.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStaticText>

#include "itanarabe.xpm"

namespace {

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

void setColor(QWidget* widget, QPalette::ColorRole role, QColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// Run: plainly red with a thin dark edge, a black band round it while it has the focus, darker
// while it is held down. Styles shade a button with gradients, which would make it pink; and the
// button is painted again at every pattern, when the focus goes to Next and comes back, so it is
// painted here directly, its text laid out once.
class RunButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = rect();
        const bool focused = hasFocus();
        const int edge = focused ? 2 : 1;
        painter.fillRect(area, focused ? QColor(0, 0, 0) : QColor(96, 0, 0));
        painter.fillRect(area.adjusted(edge, edge, -edge, -edge), isDown() ? QColor(192, 0, 0) : palette().button());
        if (m_label.text() != text() || m_labelFont != font()) {
            m_label.setText(text());
            m_label.setTextFormat(Qt::PlainText);
            m_label.prepare(QTransform(), font());
            m_labelFont = font();
        }
        painter.setFont(font());
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        const QSizeF size = m_label.size();
        painter.drawStaticText(QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                               m_label);
    }

private:
    QStaticText m_label;
    QFont m_labelFont;
};

} // namespace

Form1::Form1(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(QIcon(QPixmap(itanarabe_xpm)));
    buildControls();
    buildMenus();
    connectEvents();

    // The stored size is the client area below the menu bar, so every control fits at its
    // designed place. The window opens just large enough for it and may be resized like any
    // designed form, its controls keeping their places; it sets no size limits of its own, which
    // some platforms (offscreen) cannot honour and warn about.
    centralWidget()->setFixedSize(twipsToPixels(9945), twipsToPixels(6750));
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    // Asked for explicitly: left to itself, Qt would open it no wider than two thirds of a small
    // screen, cutting off the Run button.
    resize(sizeHint());
    move(twipsToPixels(1995), twipsToPixels(1905));
}

Form1::~Form1() = default;

void Form1::attach(Program& program)
{
    m_program = &program;
}

void Form1::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    // The form's own text color. No control shows text in it; the ones that inherit it get
    // their own colors back below so that they stay readable.
    setColor(this, QPalette::WindowText, QColor(255, 255, 255));

    m_Label1 = new QLabel(QStringLiteral("板　並　べ"), client);
    m_Label1->setObjectName(QStringLiteral("Label1"));
    m_Label1->setGeometry(twipsRect(240, 0, 2775, 375));
    m_Label1->setAlignment(Qt::AlignCenter);
    m_Label1->setAutoFillBackground(true);
    setColor(m_Label1, QPalette::Window, QColor(255, 255, 128));
    setColor(m_Label1, QPalette::WindowText, QColor(255, 0, 0));
    QFont heading;
    // The design names a Windows face; the others are the Gothic faces a Linux desktop has, so
    // the heading renders in one face whichever of them is installed.
    heading.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
                         QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL Gothic"),
                         QStringLiteral("TakaoGothic")});
    heading.setPointSize(18);
    heading.setBold(true);
    m_Label1->setFont(heading);

    // The rest in their tab order, which is the order Qt chains focus in by default. Labels and
    // the panel take no focus, so Tab goes Run, then Next, Abort and the number box when shown.
    m_Picture1 = new Canvas(client);
    m_Picture1->setObjectName(QStringLiteral("Picture1"));
    m_Picture1->setGeometry(twipsRect(360, 720, 9000, 5535));

    m_Command1 = new RunButton(QStringLiteral("実行"), client);
    m_Command1->setObjectName(QStringLiteral("Command1"));
    m_Command1->setGeometry(twipsRect(8520, 120, 1095, 375));
    setColor(m_Command1, QPalette::Button, QColor(255, 0, 0));

    m_Frame1 = new QFrame(client);
    m_Frame1->setObjectName(QStringLiteral("Frame1"));
    m_Frame1->setGeometry(twipsRect(3480, 0, 4695, 615));
    m_Frame1->setFrameShape(QFrame::Box);
    m_Frame1->setAutoFillBackground(true);
    setColor(m_Frame1, QPalette::Window, QColor(255, 192, 128));
    setColor(m_Frame1, QPalette::WindowText, QColor(0, 0, 0));
    m_Frame1->hide();

    m_Command2 = new QPushButton(QStringLiteral("次へ"), m_Frame1);
    m_Command2->setObjectName(QStringLiteral("Command2"));
    m_Command2->setGeometry(twipsRect(3000, 120, 615, 375));

    m_Command3 = new QPushButton(QStringLiteral("中止"), m_Frame1);
    m_Command3->setObjectName(QStringLiteral("Command3"));
    m_Command3->setGeometry(twipsRect(3960, 120, 615, 375));

    m_Text1 = new QLineEdit(m_Frame1);
    m_Text1->setObjectName(QStringLiteral("Text1"));
    m_Text1->setGeometry(twipsRect(1440, 240, 975, 270));
    m_Text1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_Text1->setReadOnly(true); // only the pause writes the number
    setColor(m_Text1, QPalette::Base, QColor(192, 255, 192));
    setColor(m_Text1, QPalette::Text, QColor(255, 0, 0));

    // No background of its own: the panel's color shows through.
    m_Label2 = new QLabel(QStringLiteral("パターン番号"), m_Frame1);
    m_Label2->setObjectName(QStringLiteral("Label2"));
    m_Label2->setGeometry(twipsRect(120, 240, 1095, 255));
    m_Label2->setAlignment(Qt::AlignCenter);
    m_Label2->setAutoFillBackground(false);
}

void Form1::buildMenus()
{
    QMenuBar* bar = menuBar();
    // The bar keeps the desktop's text color rather than the form's white.
    setColor(bar, QPalette::WindowText, QApplication::palette(bar).color(QPalette::WindowText));
    setColor(bar, QPalette::ButtonText, QApplication::palette(bar).color(QPalette::ButtonText));

    m_m1 = bar->addMenu(QStringLiteral("板サイズ"));
    m_m1->setObjectName(QStringLiteral("m1"));
    m_m11 = m_m1->addAction(QStringLiteral("２０"));
    m_m12 = m_m1->addAction(QStringLiteral("30"));
    m_m13 = m_m1->addAction(QStringLiteral("40"));
    m_m14 = m_m1->addAction(QStringLiteral("50"));
    m_m11->setObjectName(QStringLiteral("m11"));
    m_m12->setObjectName(QStringLiteral("m12"));
    m_m13->setObjectName(QStringLiteral("m13"));
    m_m14->setObjectName(QStringLiteral("m14"));

    // Quit is a command on the bar itself, with no menu under it.
    m_m2 = bar->addAction(QStringLiteral("終了"));
    m_m2->setObjectName(QStringLiteral("m2"));
}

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
    form.show();
    QApplication::exec();
    return program.exitStatus();
}
