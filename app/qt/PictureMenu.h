// The menu 「画像」: the board's picture saved or copied, and the list of the tilings found so far.
#pragma once

#include "app/qt/PictureFiles.h"

#include <QObject>

#include <functional>
#include <memory>

class Form1;
class QAction;
class QMenu;
class QMenuBar;
class TilingCatalog;
class TilingListWindow;

// Made on the window's menu bar where it stands next; the window owns it. Its items, each with
// its key, work wherever the window has the keyboard: before Run, while the search runs, held and
// at a pause, which goes on when the dialog or the box is done. The search stands still while the
// file dialog is open, as it does while any of the window's menus is.
//
// Copy is the desktop's Copy key but in the number box while it has text selected: there the key
// copies the text, as in any text box; with nothing selected there, it copies the picture.
class PictureMenu final : public QObject {
public:
    PictureMenu(Form1& form, QMenuBar& bar);
    ~PictureMenu() override;

    QMenu* m4() const { return m_m4; }
    QAction* m41() const { return m_m41; } // 画像を保存...
    QAction* m42() const { return m_m42; } // 画像をコピー
    QAction* m43() const { return m_m43; } // 敷き詰め一覧

    // The tilings the list shows: the run's catalog, which the window is told of as it changes.
    // Until given one, the list has none to show.
    void setTilings(const TilingCatalog& catalog);
    void tilingsChanged();
    void tilingsReset();
    // Made when first shown.
    TilingListWindow* listWindow() const { return m_list.get(); }
    void showList();

    // The cell size in force, for the board's place before anything is drawn.
    void setCellSize(std::function<int()> cellSize) { m_cellSize = std::move(cellSize); }

    // Where every picture of the window and the list is kept through.
    PictureSaver& saver() { return m_saver; }

    // The board as the canvas shows it now.
    Picture boardPicture() const;
    // The name the dialog offers, without its ending: at a pause it carries the pattern's number.
    QString offeredName() const;

    void saveBoard();
    void copyBoard();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Form1& m_form;
    PictureSaver m_saver;
    std::function<int()> m_cellSize;
    QMenu* m_m4 = nullptr;
    QAction* m_m41 = nullptr;
    QAction* m_m42 = nullptr;
    QAction* m_m43 = nullptr;
    std::unique_ptr<TilingCatalog> m_noTilings;
    const TilingCatalog* m_tilings = nullptr;
    std::unique_ptr<TilingListWindow> m_list;
};
