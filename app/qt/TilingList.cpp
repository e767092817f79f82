// The list of tilings found: its model over the catalog, rows drawn as they show, the chosen one large.
#include "app/qt/TilingList.h"

#include "app/qt/PictureFiles.h"
#include "app/qt/TilingPicture.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// Lists the catalog's tilings as rows and shows the current one large, with buttons and keys that
// save or copy its picture. The model keeps a count of images for each row and fetches the tiling
// itself from the catalog at each use, so the catalog may run ahead of the rows until the model is
// told. While the window is visible, news of the catalog goes straight to the model; while hidden,
// it sets a stale flag, and the next show rebuilds the rows. Changes of the current row, resets
// and changed rows all end in choose(), which brings the large picture, numbers and buttons into
// step.
TilingListModel::TilingListModel(const TilingCatalog& catalog, QObject* parent)
    : QAbstractListModel(parent), m_catalog(catalog)
{
}

// Counts the rows announced to the view, not the catalog's tilings: with 12 tilings in the catalog
// and 10 announced it answers 10 until refresh() inserts the rest, since Qt requires the count to
// change between the begin and end calls.
int TilingListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_imagesShown.size());
}

QVariant TilingListModel::data(const QModelIndex& index, int role) const
{
    // The local variable hides the method of the same name, hence this->.
    const DistinctTiling* tiling = this->tiling(index);
    if (tiling == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return tilingNumbers(*tiling);
    default:
        return {};
    }
}

const DistinctTiling* TilingListModel::tiling(const QModelIndex& index) const
{
    // Two limits apply: the row must be one the model has announced, and below, one the catalog
    // still holds, as a catalog made anew can be shorter than the rows until reset() runs. Callers
    // get null in either case and use the pointer at once without keeping it.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return nullptr;
    const auto& tilings = m_catalog.tilings();
    const auto row = static_cast<std::size_t>(index.row());
    return row < tilings.size() ? &tilings[row] : nullptr;
}

// Compares image counts row by row, then appends. With counts 1, 2 shown and 1, 3, 1 in the
// catalog, row 1 is reported as changed and row 2 is inserted, so the view keeps its selection and
// scroll position.
void TilingListModel::refresh()
{
    const auto& tilings = m_catalog.tilings();
    // A catalog that has fewer patterns than seen was made anew.
    if (m_catalog.patternCount() < m_patternsSeen || tilings.size() < m_imagesShown.size()) {
        reset();
        return;
    }
    m_patternsSeen = m_catalog.patternCount();
    const std::size_t shown = m_imagesShown.size();
    // Indexing the catalog up to the old row count relies on the size check above.
    for (std::size_t row = 0; row < shown; ++row) {
        const int images = static_cast<int>(tilings[row].images.size());
        if (images != m_imagesShown[row]) {
            m_imagesShown[row] = images;
            const QModelIndex changed = index(static_cast<int>(row));
            emit dataChanged(changed, changed);
        }
    }
    if (tilings.size() > shown) {
        // Qt takes the last row inclusively, hence the -1: growing from 10 to 12 inserts rows 10
        // to 11.
        beginInsertRows({}, static_cast<int>(shown), static_cast<int>(tilings.size()) - 1);
        for (std::size_t row = shown; row < tilings.size(); ++row)
            m_imagesShown.push_back(static_cast<int>(tilings[row].images.size()));
        endInsertRows();
    }
}

// Rebuilds every row's count, whatever was there before. The view drops its current row on a
// reset.
void TilingListModel::reset()
{
    beginResetModel();
    m_imagesShown.clear();
    for (const DistinctTiling& tiling : m_catalog.tilings())
        m_imagesShown.push_back(static_cast<int>(tiling.images.size()));
    m_patternsSeen = m_catalog.patternCount();
    endResetModel();
}

TilingDelegate::TilingDelegate(const TilingListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

namespace {
constexpr int kRowMargin = 3;
constexpr int kBoardFrame = 1;

// Shared by paint() and sizeHint(), so that the room reserved and the board drawn agree.
QSize smallBoard()
{
    return QSize(PieceGrid::kColumns * TilingDelegate::kCellPixels + 2 * kBoardFrame,
                 PieceGrid::kRows * TilingDelegate::kCellPixels + 2 * kBoardFrame);
}
} // namespace

// Paints in layers: panel, board, text, then focus frame. The text must come after the panel, and
// in a narrowed rectangle, or it would run over the board.
void TilingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The style's row (its selection, focus and text) with room kept at the left for the board.
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &row, painter, widget);
    const DistinctTiling* tiling = m_model.tiling(index);
    const QSize board = smallBoard();
    if (tiling != nullptr) {
        // Centres the board in the row and steps inside its frame: in a row 6 pixels taller than
        // the board, the frame starts 3 pixels down and the cells 4.
        const QPoint at(option.rect.left() + kRowMargin + kBoardFrame,
                        option.rect.top() + (option.rect.height() - board.height()) / 2 + kBoardFrame);
        paintBoard(*painter, tiling->grid, at, kCellPixels, kBoardFrame);
    }
    // The board ends one margin plus its width from the left, so three margins leave a gap of two,
    // 6 pixels, before the text's rectangle.
    row.rect.setLeft(option.rect.left() + board.width() + 3 * kRowMargin);
    row.icon = QIcon();
    row.features &= ~QStyleOptionViewItem::HasDecoration;
    // The panel is drawn: only the text, in the style's colours for a selected row or not.
    row.backgroundBrush = Qt::NoBrush;
    // Otherwise the style could draw a focus frame around the narrowed text rectangle; the one
    // below surrounds the whole row, board included.
    row.state &= ~QStyle::State_HasFocus;
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies only the common part, such as state and palette; the background colour belongs to
        // the focus option and is set separately.
        focus.QStyleOption::operator=(option);
        focus.rect = option.rect;
        focus.backgroundColor =
            option.palette.color((option.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

QSize TilingDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // One size for every row, so that the view lays out thousands of rows without asking each.
    (void)index;
    const QSize board = smallBoard();
    const int text =
        option.fontMetrics.horizontalAdvance(QStringLiteral("9999、9999 180°回転、9999 上下反転、9999 左右反転"));
    // Three margins match the text's start in paint(), and the fourth is kept at the right. The
    // height leaves one margin above and below the taller of board and text.
    return QSize(board.width() + 4 * kRowMargin + text,
                 std::max(board.height(), option.fontMetrics.height()) + 2 * kRowMargin);
}

TilingView::TilingView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Copies the grid, so later repaints do not depend on the catalog. Null leaves the old grid in
// place but unpainted.
void TilingView::setTiling(const DistinctTiling* tiling)
{
    m_shown = tiling != nullptr;
    if (m_shown)
        m_grid = tiling->grid;
    update();
}

QSize TilingView::sizeHint() const
{
    // The 4 is the frame of 2 on both sides, matching the offset in paintEvent().
    return QSize(PieceGrid::kColumns * kCellPixels + 4, PieceGrid::kRows * kCellPixels + 4);
}

void TilingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_shown)
        paintBoard(painter, m_grid, QPointF(2, 2), kCellPixels, 2);
}

namespace {
// The chosen tiling is a picture to a screen reader, as the main window's board is; Qt would make
// it a plain client area, which screen readers pass over.
QAccessibleInterface* tilingViewRole(const QString&, QObject* object)
{
    // Qt offers the factory other objects too; null leaves those to Qt's own handling. TilingView
    // has no Q_OBJECT, so qobject_cast would not do here.
    auto* view = dynamic_cast<TilingView*>(object);
    return view != nullptr ? new QAccessibleWidget(view, QAccessible::Graphic) : nullptr;
}
} // namespace

TilingListWindow::TilingListWindow(const TilingCatalog& catalog, PictureSaver& saver)
    : m_catalog(catalog), m_saver(saver)
{
    QAccessible::installFactory(tilingViewRole); // kept once, however often it is given
    setWindowTitle(QStringLiteral("敷き詰め一覧"));
    setObjectName(QStringLiteral("tilingList"));

    m_model = new TilingListModel(catalog, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("tilings"));
    m_list->setAccessibleName(QStringLiteral("見つかった敷き詰め"));
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate, so the list is made its parent.
    m_list->setItemDelegate(new TilingDelegate(*m_model, m_list));
    // Holds because the delegate's sizeHint() ignores the index.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStyleOptionViewItem row;
    row.initFrom(m_list);
    // An empty index will do, as the size is the same for every row. Frame and scroll bar are
    // added so that neither eats into the row's width.
    m_list->setMinimumWidth(m_list->itemDelegate()->sizeHint(row, {}).width() + 2 * m_list->frameWidth() +
                            m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list));

    m_view = new TilingView(this);
    m_view->setObjectName(QStringLiteral("chosenTiling"));
    m_view->setAccessibleName(QStringLiteral("選んだ敷き詰め"));
    m_numbers = new QLabel(this);
    m_numbers->setObjectName(QStringLiteral("chosenNumbers"));
    m_numbers->setWordWrap(true);
    m_numbers->setTextFormat(Qt::PlainText);
    m_numbers->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_save = new QPushButton(QStringLiteral("画像を保存..."), this);
    m_copy = new QPushButton(QStringLiteral("画像をコピー"), this);
    m_sheet = new QPushButton(QStringLiteral("すべてを一枚に保存..."), this);
    m_save->setObjectName(QStringLiteral("saveTiling"));
    m_copy->setObjectName(QStringLiteral("copyTiling"));
    m_sheet->setObjectName(QStringLiteral("saveSheet"));
    connect(m_save, &QPushButton::clicked, this, &TilingListWindow::saveChosen);
    connect(m_copy, &QPushButton::clicked, this, &TilingListWindow::copyChosen);
    connect(m_sheet, &QPushButton::clicked, this, &TilingListWindow::saveSheet);

    // The desktop's keys for the chosen tiling, as in the main window for the board; closing as
    // any window of its own closes.
    const auto addKeys = [this](QKeySequence::StandardKey key, auto slot) {
        auto* action = new QAction(this);
        action->setShortcuts(key);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    addKeys(QKeySequence::Save, &TilingListWindow::saveChosen);
    addKeys(QKeySequence::Copy, &TilingListWindow::copyChosen);
    addKeys(QKeySequence::Close, &QWidget::close);

    auto* side = new QVBoxLayout;
    side->addWidget(m_view);
    side->addWidget(m_numbers);
    side->addWidget(m_save);
    side->addWidget(m_copy);
    side->addStretch(1);
    side->addWidget(m_sheet);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(side);

    // The selection model comes with setModel(), so this connection has to follow it.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { choose(current); });
    connect(m_list, &QListView::activated, this, &TilingListWindow::choose);
    // A reset clears the current row without currentChanged, so without this the side would go on
    // showing a tiling of the old rows.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { choose(m_list->currentIndex()); });
    // The chosen tiling may have gained an image, which its numbers must show.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { choose(m_list->currentIndex()); });
    choose({});
    resize(sizeHint().width(), 480);
}

void TilingListWindow::catalogChanged()
{
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_model->refresh();
}

// A visible list is rebuilt rather than refreshed, because refresh() compares counts alone and
// could take a new catalog of equal size for the old one.
void TilingListWindow::catalogReset()
{
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_model->reset();
}

void TilingListWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_stale) {
        m_stale = false;
        // A full reset, since the flag does not tell whether the catalog grew or was made anew
        // while hidden. The flag starts true, so the first show fills the list here.
        m_model->reset();
    }
    // Picks the first row when none is current, as after the reset above; the change of current
    // row then calls choose().
    if (!m_list->currentIndex().isValid() && m_model->rowCount() > 0)
        m_list->setCurrentIndex(m_model->index(0));
}

const DistinctTiling* TilingListWindow::chosen() const
{
    return m_model->tiling(m_list->currentIndex());
}

// An invalid index gives no tiling: the picture is blanked, the placeholder text shown, and saving
// and copying disabled. The sheet depends on there being rows, not on a choice.
void TilingListWindow::choose(const QModelIndex& index)
{
    const DistinctTiling* tiling = m_model->tiling(index);
    m_view->setTiling(tiling);
    const QString numbers = tiling != nullptr ? tilingNumbers(*tiling) : QStringLiteral("まだ見つかっていません");
    m_numbers->setText(numbers);
    m_view->setAccessibleDescription(tiling != nullptr ? numbers : QString());
    m_save->setEnabled(tiling != nullptr);
    m_copy->setEnabled(tiling != nullptr);
    m_sheet->setEnabled(m_model->rowCount() > 0);
}

void TilingListWindow::saveChosen()
{
    // The save key works even while the button is disabled, so an empty choice has to be caught
    // here.
    const DistinctTiling* tiling = chosen();
    if (tiling == nullptr)
        return;
    const Picture picture = tilingPicture(*tiling, kSavedCellPixels, 1.0);
    // The suggested name pads the tiling's first pattern number to four digits: 149 gives
    // itanarabe-0149, and a longer number is kept whole.
    m_saver.save(*this, QStringLiteral("敷き詰めの画像を保存"),
                 QStringLiteral("itanarabe-%1").arg(tiling->firstPattern, 4, 10, QLatin1Char('0')), picture);
}

void TilingListWindow::copyChosen()
{
    // Uses the same cell size as saveChosen(), so the copied picture matches the saved one.
    if (const DistinctTiling* tiling = chosen())
        PictureSaver::copy(tilingPicture(*tiling, kSavedCellPixels, 1.0));
}

void TilingListWindow::saveSheet()
{
    // Asks the catalog rather than the rows, because the sheet is drawn from the catalog and may
    // hold tilings the list has yet to show.
    if (m_catalog.distinctCount() == 0)
        return;
    m_saver.save(*this, QStringLiteral("すべての敷き詰めを一枚に保存"), QStringLiteral("itanarabe-tilings"),
                 sheetPicture(m_catalog));
}
