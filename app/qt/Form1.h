// Form1: the program's one window, with its heading, Run button, canvas, pattern panel and menus.
#pragma once

#include <QMainWindow>

#include <memory>

class Canvas;
class Program;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class PictureMenu;
class QPushButton;
class SearchStatus;
class SpeedMenu;
class TilingCatalog;
class TilingRecord;

// The client area below the menu bar, where every control has its place, in pixels.
inline constexpr int kClientWidth = 663;
inline constexpr int kClientHeight = 450;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // Events reach the program only once it is attached; until then the window is inert. Kept
    // apart from construction so that a program can be built on a platform that wraps this window.
    // The window's tiling record becomes the program's watcher.
    void attach(Program& program);
    // The program attached; none before.
    const Program* program() const { return m_program; }

    // Whether the focus has left area and every control inside it, for another control of this
    // window or for none, while the window is active and its menus do not have the keyboard.
    bool focusLeft(const QWidget& area) const;

    QLabel* Label1() const { return m_Label1; }
    QFrame* Frame1() const { return m_Frame1; }
    QLabel* Label2() const { return m_Label2; }
    QLineEdit* Text1() const { return m_Text1; }
    QPushButton* Command1() const { return m_Command1; }
    QPushButton* Command2() const { return m_Command2; }
    QPushButton* Command3() const { return m_Command3; }
    Canvas* Picture1() const { return m_Picture1; }
    QMenu* m1() const { return m_m1; }
    QAction* m11() const { return m_m11; }
    QAction* m12() const { return m_m12; }
    QAction* m13() const { return m_m13; }
    QAction* m14() const { return m_m14; }
    QAction* m2() const { return m_m2; }
    // 「速度」, between the size menu and Quit: the pace of the live search.
    SpeedMenu* speedMenu() const { return m_speedMenu; }
    // 「画像」, before Quit: the board's picture kept, and the tilings found so far.
    PictureMenu* pictureMenu() const { return m_pictureMenu; }
    // The status bar at the foot, and the tilings of the run under way or of the last one, made
    // anew at each Run; the bar's signals tell of each run, pattern and end.
    SearchStatus* searchStatus() const { return m_status; }
    const TilingRecord& tilingRecord() const { return *m_tilingRecord; }
    const TilingCatalog& tilings() const;

protected:
    // Closing by the window frame ends the program like Quit; otherwise a running search would go
    // on with no window to show it.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void connectEvents();
    void buildStatusBar();
    template <typename Handler>
    void forward(Handler handler);

    Program* m_program = nullptr;

    QLabel* m_Label1 = nullptr;
    QFrame* m_Frame1 = nullptr;
    QLabel* m_Label2 = nullptr;
    QLineEdit* m_Text1 = nullptr;
    QPushButton* m_Command1 = nullptr;
    QPushButton* m_Command2 = nullptr;
    QPushButton* m_Command3 = nullptr;
    Canvas* m_Picture1 = nullptr;
    QMenu* m_m1 = nullptr;
    QAction* m_m11 = nullptr;
    QAction* m_m12 = nullptr;
    QAction* m_m13 = nullptr;
    QAction* m_m14 = nullptr;
    QAction* m_m2 = nullptr;
    SpeedMenu* m_speedMenu = nullptr;
    PictureMenu* m_pictureMenu = nullptr;
    std::unique_ptr<TilingRecord> m_tilingRecord;
    SearchStatus* m_status = nullptr;
};

// The program's life in the window: Load runs StartUp before the window first shows; a failure
// there has been reported and the window never shows; otherwise the window shows and Qt's event
// loop runs until the program ends. Returns the program's exit status.
int runForm(Form1& form, Program& program);
