// The window 「敷き詰め一覧」: every distinct tiling found so far, with its patterns' numbers, one shown large.
#pragma once

#include "search/Tilings.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <vector>

class PictureSaver;
class QAction;
class QLabel;
class QListView;
class QPushButton;

// The catalog's tilings as rows, in the order found. It keeps no picture and nothing of a tiling
// but how many images its row shows: the catalog keeps the boards, and the delegate draws the
// rows that show. Told to look again (refresh) it adds the rows found since and changes those
// whose images came since.
class TilingListModel final : public QAbstractListModel {
public:
    explicit TilingListModel(const TilingCatalog& catalog, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // DisplayRole and AccessibleTextRole: the numbers, 「149、317 上下反転」.
    QVariant data(const QModelIndex& index, int role) const override;

    // The catalog has grown since the last look: rows found since, and images of rows shown.
    void refresh();
    // The catalog was made anew (a new Run), or may have been while nobody looked.
    void reset();

    const DistinctTiling* tiling(const QModelIndex& index) const;

private:
    const TilingCatalog& m_catalog;
    std::vector<int> m_imagesShown; // for each row, the images its text holds
    int m_patternsSeen = 0;
};

// Draws a row: the board small, its numbers beside it.
class TilingDelegate final : public QStyledItemDelegate {
public:
    explicit TilingDelegate(const TilingListModel& model, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kCellPixels = 6;

private:
    const TilingListModel& m_model;
};

// The chosen tiling, large.
class TilingView final : public QWidget {
public:
    explicit TilingView(QWidget* parent = nullptr);
    void setTiling(const DistinctTiling* tiling);
    QSize sizeHint() const override;

    static constexpr int kCellPixels = 28;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PieceGrid m_grid;
    bool m_shown = false;
};

// A window of its own, beside the main one. While it is closed it costs nothing: it looks at the
// catalog only when it shows and, while it shows, when told that the catalog changed.
class TilingListWindow final : public QWidget {
public:
    TilingListWindow(const TilingCatalog& catalog, PictureSaver& saver);

    // The catalog has a new pattern, or was made anew for a Run.
    void catalogChanged();
    void catalogReset();

    QListView* list() const { return m_list; }
    TilingListModel* model() const { return m_model; }
    TilingView* view() const { return m_view; }
    QLabel* numbers() const { return m_numbers; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* sheetButton() const { return m_sheet; }

    // The chosen tiling's picture saved or copied, its cells 50 pixels wide as the largest cell
    // size's are in the canvas's units, and the sheet of all of them saved.
    static constexpr int kSavedCellPixels = 50;
    void saveChosen();
    void copyChosen();
    void saveSheet();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void choose(const QModelIndex& index);
    const DistinctTiling* chosen() const;

    const TilingCatalog& m_catalog;
    PictureSaver& m_saver;
    TilingListModel* m_model = nullptr;
    QListView* m_list = nullptr;
    TilingView* m_view = nullptr;
    QLabel* m_numbers = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_sheet = nullptr;
    bool m_stale = true; // changed while hidden
};
