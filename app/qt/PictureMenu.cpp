// The menu 「画像」 and its keys: the board's picture to a file or the clipboard.
#include "app/qt/PictureMenu.h"

#include "app/qt/BoardPicture.h"
#include "app/qt/Canvas.h"
#include "app/qt/Form1.h"
#include "app/qt/TilingList.h"
#include "search/Tilings.h"

#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

PictureMenu::PictureMenu(Form1& form, QMenuBar& bar)
    : QObject(&form), m_form(form), m_saver(this), m_noTilings(std::make_unique<TilingCatalog>()),
      m_tilings(m_noTilings.get())
{
    m_m4 = bar.addMenu(QStringLiteral("画像"));
    m_m4->setObjectName(QStringLiteral("m4"));

    m_m41 = m_m4->addAction(QStringLiteral("画像を保存..."));
    m_m41->setObjectName(QStringLiteral("m41"));
    m_m41->setShortcuts(QKeySequence::Save);
    connect(m_m41, &QAction::triggered, this, &PictureMenu::saveBoard);

    m_m42 = m_m4->addAction(QStringLiteral("画像をコピー"));
    m_m42->setObjectName(QStringLiteral("m42"));
    m_m42->setShortcuts(QKeySequence::Copy);
    connect(m_m42, &QAction::triggered, this, &PictureMenu::copyBoard);

    // A key of its own, which no control, menu or other key of the window uses.
    m_m43 = m_m4->addAction(QStringLiteral("敷き詰め一覧"));
    m_m43->setObjectName(QStringLiteral("m43"));
    m_m43->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(m_m43, &QAction::triggered, this, &PictureMenu::showList);

    // A text box takes the Copy key for itself whether or not it has anything selected.
    m_form.Text1()->installEventFilter(this);
}

PictureMenu::~PictureMenu() = default;

void PictureMenu::setTilings(const TilingCatalog& catalog)
{
    m_tilings = &catalog;
    m_list.reset();
}

void PictureMenu::tilingsChanged()
{
    if (m_list)
        m_list->catalogChanged();
}

void PictureMenu::tilingsReset()
{
    if (m_list)
        m_list->catalogReset();
}

void PictureMenu::showList()
{
    const bool first = !m_list;
    if (first) {
        m_list = std::make_unique<TilingListWindow>(*m_tilings, m_saver);
        m_list->setFont(m_form.font());
        m_list->setWindowIcon(m_form.windowIcon());
    }
    if (first || !m_list->isVisible()) {
        // Beside the main window, to its right or else its left, where the screen has room;
        // elsewhere where the desktop puts it.
        const QScreen* screen = m_form.screen();
        const QRect frame = m_form.frameGeometry();
        const QSize size = m_list->frameGeometry().size();
        if (screen != nullptr) {
            const QRect room = screen->availableGeometry();
            if (frame.right() + 1 + size.width() <= room.right() + 1)
                m_list->move(frame.right() + 1, frame.top());
            else if (frame.left() - size.width() >= room.left())
                m_list->move(frame.left() - size.width(), frame.top());
        }
    }
    m_list->show();
    m_list->raise();
    m_list->activateWindow();
}

Picture PictureMenu::boardPicture() const
{
    const int cellSize = m_cellSize ? m_cellSize() : 50;
    return ::boardPicture(*m_form.Picture1(), cellSize);
}

QString PictureMenu::offeredName() const
{
    bool number = false;
    const int pattern = m_form.Text1()->text().trimmed().toInt(&number);
    if (!m_form.Frame1()->isVisible() || !number)
        return QStringLiteral("itanarabe");
    return QStringLiteral("itanarabe-%1").arg(pattern, 4, 10, QLatin1Char('0'));
}

void PictureMenu::saveBoard()
{
    // The picture as it stands when asked for, whatever is drawn while the dialog is open.
    const Picture picture = boardPicture();
    m_saver.save(m_form, QStringLiteral("画像を保存"), offeredName(), picture);
}

void PictureMenu::copyBoard()
{
    PictureSaver::copy(boardPicture());
}

bool PictureMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        const auto* box = qobject_cast<QLineEdit*>(watched);
        if (box != nullptr && !box->hasSelectedText()) {
            // Not taken: the key goes on to the menu's shortcut.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
