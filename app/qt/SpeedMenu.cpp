// The menu 「速度」 and its keys, wired to the pace the pump reads.
#include "app/qt/SpeedMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

SpeedMenu::SpeedMenu(QMainWindow& window, QMenuBar& bar, QWidget& noticeParent)
    : QObject(&window), m_notice(noticeParent)
{
    m_m3 = bar.addMenu(QStringLiteral("速度"));
    m_m3->setObjectName(QStringLiteral("m3"));

    // The keys are plain ones, as players have them, and none that a control or the menus take:
    // a digit for each speed, P or Pause to hold, the full stop for one move, A to go on by itself.
    m_speeds = new QActionGroup(this);
    m_speeds->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    const auto addSpeed = [this](const char* name, const QString& text, Qt::Key key, SearchPace::Speed speed) {
        QAction* action = m_m3->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        action->setShortcut(QKeySequence(key));
        m_speeds->addAction(action);
        connect(action, &QAction::triggered, this, [this, speed] {
            m_pace.setSpeed(speed);
            showSpeed();
            tellSpeed();
        });
        return action;
    };
    m_m31 = addSpeed("m31", QStringLiteral("ゆっくり"), Qt::Key_1, SearchPace::Speed::Slow);
    m_m32 = addSpeed("m32", QStringLiteral("ふつう"), Qt::Key_2, SearchPace::Speed::Normal);
    m_m33 = addSpeed("m33", QStringLiteral("はやく"), Qt::Key_3, SearchPace::Speed::Fast);
    m_m34 = addSpeed("m34", QStringLiteral("最速"), Qt::Key_4, SearchPace::Speed::Fastest);
    showSpeed();

    m_m3->addSeparator()->setObjectName(QStringLiteral("m35"));

    m_m36 = m_m3->addAction(QStringLiteral("一時停止"));
    m_m36->setObjectName(QStringLiteral("m36"));
    m_m36->setCheckable(true);
    m_m36->setShortcuts({QKeySequence(Qt::Key_P), QKeySequence(Qt::Key_Pause)});
    connect(m_m36, &QAction::toggled, this, &SpeedMenu::setHeld);

    m_m37 = m_m3->addAction(QStringLiteral("1 手進める"));
    m_m37->setObjectName(QStringLiteral("m37"));
    m_m37->setShortcut(QKeySequence(Qt::Key_Period));
    m_m37->setEnabled(false);
    connect(m_m37, &QAction::triggered, this, [this] { m_pace.step(); });

    // At each pattern, going on by itself once the pattern has stood for its showing time.
    m_m3->addSeparator()->setObjectName(QStringLiteral("m38"));
    m_m39 = m_m3->addAction(QStringLiteral("自動で次へ"));
    m_m39->setObjectName(QStringLiteral("m39"));
    m_m39->setCheckable(true);
    m_m39->setShortcut(QKeySequence(Qt::Key_A));
    connect(m_m39, &QAction::toggled, this, [this](bool on) {
        m_pace.setAutoNext(on);
        m_notice.tell(QString::fromUtf8(on ? kAutoNextOnNews : kAutoNextOffNews));
    });

    // A step up or down the speeds: + and - on the main keys and the keypad.
    m_faster = new QAction(this);
    m_faster->setObjectName(QStringLiteral("faster"));
    m_faster->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)});
    connect(m_faster, &QAction::triggered, this, [this] {
        m_pace.faster();
        showSpeed();
        tellSpeed();
    });
    m_slower = new QAction(this);
    m_slower->setObjectName(QStringLiteral("slower"));
    m_slower->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)});
    connect(m_slower, &QAction::triggered, this, [this] {
        m_pace.slower();
        showSpeed();
        tellSpeed();
    });
    window.addAction(m_faster);
    window.addAction(m_slower);
}

QAction* SpeedMenu::speedAction(SearchPace::Speed speed) const
{
    switch (speed) {
    case SearchPace::Speed::Slow:
        return m_m31;
    case SearchPace::Speed::Normal:
        return m_m32;
    case SearchPace::Speed::Fast:
        return m_m33;
    case SearchPace::Speed::Fastest:
        return m_m34;
    }
    return m_m32;
}

void SpeedMenu::showSpeed()
{
    speedAction(m_pace.speed())->setChecked(true);
}

// A step faster at the fastest tells the speed too: the key was heard, and this is where it stands.
void SpeedMenu::tellSpeed()
{
    m_notice.tell(speedAction(m_pace.speed())->text());
}

void SpeedMenu::setHeld(bool held)
{
    m_pace.setHeld(held);
    m_m37->setEnabled(held);
    m_notice.tell(QString::fromUtf8(held ? kHeldNews : kReleasedNews));
}
