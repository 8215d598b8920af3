/*
 * Wraps a SpreadModel and a SpreadView in one widget with a row and column interface counted from
 * 1. Every public method turns its 1-based arguments into the model's 0-based indexes, and every
 * signal turns the view's indexes back, with 0 standing for no cell. Blocks of cells arrive as
 * CellBlock values and are clipped by resolve into a Span before any cell is touched. Column
 * widths are kept in widths_ as character counts and turned into pixels from the font's digit
 * width, so a font change re-applies them. Cell text, formats and locks live in the model; the
 * view keeps its own hidden-row state, which is copied back from the model after sorting.
 */
#include "ui/SpreadGrid.h"

#include "ui/SpreadModel.h"
#include "ui/SpreadView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace zelbor::ui {

namespace {

// New columns start eight digits wide.
constexpr double defaultColumnWidth = 8.0;

// Any negative index, such as the -1 that stands for no cell, becomes 0; other indexes gain 1.
int toOneBased(int index) {
    return index < 0 ? 0 : index + 1;
}

} // namespace

// A block resolved to 0-based inclusive bounds inside the grid; empty when first > last.
struct SpreadGrid::Span {
    int firstRow = 0;
    int lastRow = -1;
    int firstColumn = 0;
    int lastColumn = -1;

    // An empty span, such as rows 0..-1 of a grid with no rows, makes forEachCell visit nothing.
    bool isEmpty() const { return firstRow > lastRow || firstColumn > lastColumn; }
    template <typename F> void forEachCell(F&& visit) const {
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column)
                visit(row, column);
        }
    }
};

SpreadGrid::SpreadGrid(QWidget* parent)
    : QWidget(parent), model_(new SpreadModel(this)), view_(new SpreadView(model_, this)),
      delegate_(new SpreadDelegate(view_, model_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);

    view_->setItemDelegate(delegate_);
    // Typing any key on a cell starts editing it, as do a double click and the platform's edit
    // key.
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    view_->setTextElideMode(Qt::ElideNone);
    view_->setWordWrap(false);
    // A minimum section size of 1 lets a column set to very few characters keep that width instead
    // of being widened to the style's minimum.
    view_->horizontalHeader()->setMinimumSectionSize(1);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setSelectionStyle(SelectionStyle::Cells);
    applyHeaderSizes();

    connect(view_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        emit clicked(index.row() + 1, index.column() + 1);
    });
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        emit doubleClicked(index.row() + 1, index.column() + 1);
    });
    connect(view_, &SpreadView::rightClicked, this,
            [this](const QModelIndex& index, const QPoint& position) {
                emit rightClicked(toOneBased(index.isValid() ? index.row() : -1),
                                  toOneBased(index.isValid() ? index.column() : -1), position);
            });
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { emit headerClicked(section + 1); });
    connect(view_, &SpreadView::keyArrived, this, [this](QKeyEvent* event) {
        // Handlers of keyPressed see the key first and can accept it to take it over; copy and
        // paste are handled here only when no handler did and no editor is open, so an editor
        // keeps its own clipboard keys.
        emit keyPressed(event);
        if (event->isAccepted() || view_->isEditing())
            return;
        if (event->matches(QKeySequence::Copy)) {
            copyBlock(selection());
            event->accept();
        } else if (event->matches(QKeySequence::Paste)) {
            pasteFromKeyboard();
            event->accept();
        }
    });
    connect(view_, &SpreadView::keyReleased, this, &SpreadGrid::keyReleased);
    connect(view_, &SpreadView::mouseSelectionFinished, this, &SpreadGrid::mouseSelectionFinished);
    // The delegate calls this as it opens an editor, and the cell is reported 1-based.
    delegate_->editorOpening = [this](const QModelIndex& index) {
        emit editStarted(index.row() + 1, index.column() + 1);
    };
    connect(view_, &SpreadView::editorClosed, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit editFinished(index.row() + 1, index.column() + 1);
    });
    connect(model_, &SpreadModel::changedByUser, this,
            [this](int row, int column) { emit cellChanged(row + 1, column + 1); });
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                emit activeCellChanged(toOneBased(current.isValid() ? current.row() : -1),
                                       toOneBased(current.isValid() ? current.column() : -1),
                                       toOneBased(previous.isValid() ? previous.row() : -1),
                                       toOneBased(previous.isValid() ? previous.column() : -1));
            });
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                // Widths set by this class are already stored, and a size of 0, such as from
                // hiding a column, must not overwrite the stored width; sections beyond widths_
                // are ignored.
                if (settingWidths_ || size <= 0 || section >= widths_.size())
                    return;
                // Dragging a column edge stores the new width in characters: 62 pixels with a
                // 7-pixel digit and 6 pixels of margins become 8.
                widths_[section] = charactersIn(size);
                emit columnWidthChanged(section + 1, widths_[section]);
            });
    connect(view_, &SpreadView::scrolled, this, [this] { emit scrolled(topRow(), leftColumn()); });
}

// An editor still open closes while the view goes; its handlers must not run on a grid, or a
// window, that is already being taken apart.
SpreadGrid::~SpreadGrid() {
    delegate_->editorOpening = nullptr;
    for (QObject* source : std::initializer_list<QObject*>{view_, model_, view_->selectionModel(),
                                                           view_->horizontalHeader()})
        disconnect(source, nullptr, this, nullptr);
}

SpreadGrid::Span SpreadGrid::resolve(const CellBlock& block) const {
    // Each axis is resolved the same way: a whole axis becomes 0..count-1; otherwise reversed
    // bounds are swapped and the 1-based range is clipped to 1..count and made 0-based. Rows 5..2
    // of a 3-row grid give 1..2, and rows 4..6 of the same grid give 3..2, an empty span.
    const auto bounds = [](int first, int last, bool all, int count) {
        if (all)
            return std::pair{0, count - 1};
        if (first > last)
            std::swap(first, last);
        return std::pair{std::max(first, 1) - 1, std::min(last, count) - 1};
    };
    const auto [firstRow, lastRow] =
        bounds(block.firstRow, block.lastRow, block.allRows(), rowCount());
    const auto [firstColumn, lastColumn] =
        bounds(block.firstColumn, block.lastColumn, block.allColumns(), columnCount());
    return {firstRow, lastRow, firstColumn, lastColumn};
}

int SpreadGrid::rowCount() const {
    return model_->rowCount();
}

void SpreadGrid::setRowCount(int rows) {
    model_->setRowCount(rows);
    // Makes the first cell active when no cell was, as when rows come into an empty grid.
    makeFirstCellActive();
}

int SpreadGrid::columnCount() const {
    return model_->columnCount();
}

void SpreadGrid::setColumnCount(int columns) {
    model_->setColumnCount(columns);
    // Added columns get the default width and removed ones drop theirs, so widths_ keeps one entry
    // per column.
    widths_.resize(model_->columnCount(), defaultColumnWidth);
    applyColumnWidths();
    makeFirstCellActive();
}

void SpreadGrid::insertRows(int beforeRow, int count) {
    // Row numbers outside the grid are clamped: 0 inserts before the first row, and in a 10-row
    // grid 99 inserts after the last, at index 10.
    model_->insertRows(std::clamp(beforeRow, 1, rowCount() + 1) - 1, count);
    makeFirstCellActive();
}

void SpreadGrid::removeRows(int firstRow, int count) {
    const int first = std::max(firstRow, 1) - 1;
    // The count is cut to the rows that exist: removeRows(9, 5) in a 10-row grid removes rows 9
    // and 10.
    model_->removeRows(first, std::min(count, rowCount() - first));
}

int SpreadGrid::lastDataRow() const {
    return model_->lastDataRow();
}

QString SpreadGrid::text(int row, int column) const {
    return model_->cell(row - 1, column - 1).text;
}

void SpreadGrid::setText(int row, int column, const QString& text) {
    model_->setText(row - 1, column - 1, text);
}

bool SpreadGrid::isChecked(int row, int column) const {
    // A check cell counts as checked only when its text is exactly "1"; setChecked writes "1" or
    // "0".
    return text(row, column) == QLatin1String("1");
}

void SpreadGrid::setChecked(int row, int column, bool checked) {
    setText(row, column, checked ? QStringLiteral("1") : QStringLiteral("0"));
}

void SpreadGrid::setIcon(int row, int column, const QIcon& icon) {
    // Nothing happens when the model gives no writable cell; otherwise the cell is reported
    // changed so the icon repaints.
    if (SpreadCell* cell = model_->cellForWriting(row - 1, column - 1)) {
        cell->icon = icon;
        model_->formatsChanged(row - 1, column - 1, row - 1, column - 1);
    }
}

void SpreadGrid::clearBlock(const CellBlock& block, LockedCells locked) {
    resolve(block).forEachCell([&](int row, int column) {
        // With LockedCells::Skip, only cells that the model calls changeable are cleared.
        if (locked == LockedCells::Include || model_->isChangeable(row, column))
            model_->setText(row, column, QString());
    });
}

void SpreadGrid::setColumnHeader(int column, const QString& text) {
    if (column >= 1 && column <= columnCount())
        model_->setHeader(column - 1, text);
}

QString SpreadGrid::columnHeader(int column) const {
    return column >= 1 && column <= columnCount() ? model_->column(column - 1).header : QString();
}

void SpreadGrid::setColumnWidth(int column, double characters) {
    if (column < 1 || column > columnCount())
        return;
    widths_[column - 1] = characters;
    // The flag stops the sectionResized handler from reading the width back as rounded pixels.
    settingWidths_ = true;
    view_->setColumnWidth(column - 1, pixelsFor(characters));
    settingWidths_ = false;
}

double SpreadGrid::columnWidth(int column) const {
    return column >= 1 && column <= columnCount() ? widths_[column - 1] : 0.0;
}

void SpreadGrid::setColumnHidden(int column, bool hidden) {
    if (column < 1 || column > columnCount())
        return;
    model_->column(column - 1).hidden = hidden;
    // The flag keeps the resize that hiding or showing a column causes from changing its stored
    // width.
    settingWidths_ = true;
    view_->setColumnHidden(column - 1, hidden);
    settingWidths_ = false;
}

bool SpreadGrid::isColumnHidden(int column) const {
    return column >= 1 && column <= columnCount() && model_->column(column - 1).hidden;
}

void SpreadGrid::setColumnType(int column, CellType type) {
    if (column < 1 || column > columnCount())
        return;
    model_->column(column - 1).type = type;
    // Every row of the column is reported changed so each cell redraws in the new type.
    model_->formatsChanged(0, column - 1, rowCount() - 1, column - 1);
}

CellType SpreadGrid::columnType(int column) const {
    return column >= 1 && column <= columnCount() ? model_->column(column - 1).type
                                                  : CellType::Text;
}

void SpreadGrid::setColumnMaxLength(int column, int characters) {
    if (column >= 1 && column <= columnCount())
        model_->column(column - 1).maxCharacters = std::max(characters, 0);
}

void SpreadGrid::setColumnMaxBytes(int column, int cp932Bytes) {
    if (column >= 1 && column <= columnCount())
        model_->column(column - 1).maxBytes = std::max(cp932Bytes, 0);
}

void SpreadGrid::setColumnList(int column, const QStringList& items, bool editable) {
    if (column < 1 || column > columnCount())
        return;
    SpreadColumn& format = model_->column(column - 1);
    format.items = items;
    format.listEditable = editable;
    // Giving a column a list makes it a combo box column, just as a number range makes it a number
    // column.
    setColumnType(column, CellType::ComboBox);
}

void SpreadGrid::setColumnNumberRange(int column, double minimum, double maximum, int decimals) {
    if (column < 1 || column > columnCount())
        return;
    SpreadColumn& format = model_->column(column - 1);
    format.minimum = minimum;
    format.maximum = maximum;
    // Negative decimals become 0.
    format.decimals = std::max(decimals, 0);
    setColumnType(column, CellType::Number);
}

void SpreadGrid::setRowHidden(int row, bool hidden) {
    if (row < 1 || row > rowCount())
        return;
    // The flag is kept in the model as well as in the view so that sort can restore it after the
    // rows move.
    model_->row(row - 1).hidden = hidden;
    view_->setRowHidden(row - 1, hidden);
}

bool SpreadGrid::isRowHidden(int row) const {
    return row >= 1 && row <= rowCount() && model_->row(row - 1).hidden;
}

void SpreadGrid::setLocked(const CellBlock& block, bool locked) {
    const Span span = resolve(block);
    // A block of whole columns also sets each column's own lock flag, and its cells' own value
    // becomes -1 instead of 0 or 1.
    if (block.allRows()) {
        for (int column = span.firstColumn; column <= span.lastColumn; ++column)
            model_->column(column).locked = locked;
    }
    span.forEachCell([&](int row, int column) {
        const qint8 value = block.allRows() ? -1 : static_cast<qint8>(locked);
        // A cell is written only when its value differs from the one wanted.
        if (model_->cell(row, column).locked != value)
            model_->cellForWriting(row, column)->locked = value;
    });
    model_->formatsChanged(span.firstRow, span.firstColumn, span.lastRow, span.lastColumn);
}

bool SpreadGrid::isLocked(int row, int column) const {
    return row >= 1 && row <= rowCount() && column >= 1 && column <= columnCount() &&
           model_->isLocked(row - 1, column - 1);
}

void SpreadGrid::setProtected(bool on) {
    model_->setProtected(on);
}

bool SpreadGrid::isProtected() const {
    return model_->isProtected();
}

void SpreadGrid::setBackground(const CellBlock& block, const QColor& color) {
    const Span span = resolve(block);
    model_->setColor(span.firstRow, span.firstColumn, span.lastRow, span.lastColumn,
                     block.allRows(), ColorKind::Background, color);
}

QColor SpreadGrid::background(int row, int column) const {
    return model_->color(row - 1, column - 1, ColorKind::Background);
}

void SpreadGrid::setForeground(const CellBlock& block, const QColor& color) {
    const Span span = resolve(block);
    model_->setColor(span.firstRow, span.firstColumn, span.lastRow, span.lastColumn,
                     block.allRows(), ColorKind::Foreground, color);
}

QColor SpreadGrid::foreground(int row, int column) const {
    return model_->color(row - 1, column - 1, ColorKind::Foreground);
}

void SpreadGrid::setBorders(const CellBlock& block, Borders borders) {
    const Span span = resolve(block);
    span.forEachCell([&](int row, int column) {
        // Only cells whose borders differ are written.
        if (model_->cell(row, column).borders != borders.toInt())
            model_->cellForWriting(row, column)->borders = static_cast<quint8>(borders.toInt());
    });
    // Border changes are not reported through the model, so the viewport is repainted directly.
    view_->viewport()->update();
}

Borders SpreadGrid::borders(int row, int column) const {
    return Borders::fromInt(model_->cell(row - 1, column - 1).borders);
}

int SpreadGrid::activeRow() const {
    const QModelIndex current = view_->currentIndex();
    return toOneBased(current.isValid() ? current.row() : -1);
}

int SpreadGrid::activeColumn() const {
    const QModelIndex current = view_->currentIndex();
    return toOneBased(current.isValid() ? current.column() : -1);
}

void SpreadGrid::setActiveCell(int row, int column) {
    const QModelIndex index = model_->index(row - 1, column - 1);
    // A cell outside the grid is ignored; otherwise it becomes active and is scrolled into sight.
    if (!index.isValid())
        return;
    view_->setCurrentIndex(index);
    view_->scrollTo(index);
}

CellBlock SpreadGrid::selection() const {
    // An empty grid, or one with no current cell and no selection, gives {0, 0, 0, 0}, which
    // callers read as nothing selected.
    if (rowCount() == 0 || columnCount() == 0)
        return {0, 0, 0, 0};
    const QItemSelection selected = view_->selectionModel()->selection();
    const QModelIndex current = view_->currentIndex();
    if (selected.isEmpty()) {
        return current.isValid() ? CellBlock::cell(current.row() + 1, current.column() + 1)
                                 : CellBlock{0, 0, 0, 0};
    }
    // Of several selected ranges, the one holding the active cell wins; otherwise it is the last
    // one made.
    QItemSelectionRange range = selected.last();
    for (const QItemSelectionRange& candidate : selected) {
        if (candidate.contains(current))
            range = candidate;
    }
    CellBlock block{range.top() + 1, range.left() + 1, range.bottom() + 1, range.right() + 1};
    // A range covering every row or every column is reported with CellBlock::All on that axis: in
    // a 10-row grid, rows 1..10 of columns 2..3 come back as all rows and columns 2..3.
    if (range.top() == 0 && range.bottom() == rowCount() - 1)
        block.firstRow = block.lastRow = CellBlock::All;
    if (range.left() == 0 && range.right() == columnCount() - 1)
        block.firstColumn = block.lastColumn = CellBlock::All;
    return block;
}

QList<int> SpreadGrid::selectedRows() const {
    // The set drops rows selected in more than one range and gives them back ascending and
    // 1-based.
    std::set<int> rows;
    for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.insert(row + 1);
    }
    return QList<int>(rows.begin(), rows.end());
}

void SpreadGrid::setSelection(const CellBlock& block) {
    const Span span = resolve(block);
    // A block that resolves to nothing clears the selection instead.
    if (span.isEmpty()) {
        view_->selectionModel()->clearSelection();
        return;
    }
    view_->selectionModel()->select(QItemSelection(model_->index(span.firstRow, span.firstColumn),
                                                   model_->index(span.lastRow, span.lastColumn)),
                                    QItemSelectionModel::ClearAndSelect);
}

void SpreadGrid::setSelectionStyle(SelectionStyle style) {
    const bool cells = style == SelectionStyle::Cells;
    // Cells selects single cells and frames the active one; the other styles select whole rows,
    // and SingleRow only one row at a time.
    view_->setSelectionBehavior(cells ? QAbstractItemView::SelectItems
                                      : QAbstractItemView::SelectRows);
    view_->setSelectionMode(style == SelectionStyle::SingleRow
                                ? QAbstractItemView::SingleSelection
                                : QAbstractItemView::ExtendedSelection);
    view_->setActiveCellFramed(cells);
}

// Rows are sorted as in a spreadsheet: the active cell and the selection stay where they are,
// whatever rows come to lie there.
void SpreadGrid::sort(const QList<SortKey>& keys, int firstRow, int lastRow) {
    // The block's columns matter only for emptiness, so with no rows or no columns nothing is
    // sorted; a lastRow of All means up to the last row.
    const Span span = resolve({firstRow, 1, lastRow == CellBlock::All ? rowCount() : lastRow, 1});
    if (span.isEmpty())
        return;
    // An open editor is closed first so its text is in the model before the rows move.
    view_->finishEditing();
    const int row = activeRow();
    const int column = activeColumn();
    const CellBlock selected = selection();
    model_->sortRows(keys, span.firstRow, span.lastRow);
    // The model's hidden flags move with their rows while the view's stay by position, so they are
    // copied across again.
    if (model_->anyHiddenRow())
        syncHiddenRows();
    if (row > 0) {
        // NoUpdate puts the active cell back at the same position without touching the selection,
        // which setSelection then restores.
        view_->selectionModel()->setCurrentIndex(model_->index(row - 1, column - 1),
                                                 QItemSelectionModel::NoUpdate);
    }
    setSelection(selected);
}

QString SpreadGrid::blockText(const CellBlock& block) const {
    const Span span = resolve(block);
    if (span.isEmpty())
        return {};
    return model_->blockText(span.firstRow, span.firstColumn, span.lastRow, span.lastColumn);
}

void SpreadGrid::copyBlock(const CellBlock& block) const {
    QApplication::clipboard()->setText(blockText(block));
}

void SpreadGrid::pasteText(const CellBlock& block, const QString& text, LockedCells locked) {
    const Span span = resolve(block);
    if (span.isEmpty())
        return;
    // The last argument to paste is true whenever the target covers more than one cell.
    const bool oneCell = span.firstRow == span.lastRow && span.firstColumn == span.lastColumn;
    model_->paste(span.firstRow, span.firstColumn, span.lastRow, span.lastColumn, text, locked,
                  !oneCell);
}

void SpreadGrid::pasteBlock(const CellBlock& block, LockedCells locked) {
    pasteText(block, QApplication::clipboard()->text(), locked);
}

void SpreadGrid::pasteFromKeyboard() {
    const Span span = resolve(selection());
    if (span.isEmpty())
        return;
    const bool oneCell = span.firstRow == span.lastRow && span.firstColumn == span.lastColumn;
    const QList<QPoint> changed =
        model_->paste(span.firstRow, span.firstColumn, span.lastRow, span.lastColumn,
                      QApplication::clipboard()->text(), LockedCells::Skip, !oneCell);
    for (const QPoint& cell : changed)
        emit cellChanged(cell.y() + 1, cell.x() + 1);
}

bool SpreadGrid::isEditing() const {
    return view_->isEditing();
}

void SpreadGrid::startEditing() {
    const QModelIndex current = view_->currentIndex();
    // An editor is started only when none is open and the active cell is editable.
    if (!view_->isEditing() && (model_->flags(current) & Qt::ItemIsEditable))
        view_->edit(current);
}

void SpreadGrid::stopEditing() {
    view_->finishEditing();
}

QLineEdit* SpreadGrid::lineEditor() const {
    QWidget* editor = view_->activeEditor();
    // For an editable combo box its text box is returned; a non-editable combo box or no editor
    // gives null.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(editor);
}

int SpreadGrid::topRow() const {
    // rowAt(0) is -1 when no row lies at the top, and that becomes 0.
    return toOneBased(view_->rowAt(0));
}

namespace {

// Scroll bars of a view scrolling by items count only the rows or columns that are shown.
int shownBefore(int index, const std::function<bool(int)>& hidden) {
    // With row 2 hidden, setTopRow(5) counts the shown rows 1, 3 and 4 before it, so the scroll
    // bar value 3 puts row 5 at the top.
    int shown = 0;
    for (int i = 0; i < index; ++i)
        shown += hidden(i) ? 0 : 1;
    return shown;
}

} // namespace

void SpreadGrid::setTopRow(int row) {
    view_->verticalScrollBar()->setValue(
        shownBefore(row - 1, [this](int i) { return view_->isRowHidden(i); }));
}

int SpreadGrid::leftColumn() const {
    return toOneBased(view_->columnAt(0));
}

void SpreadGrid::setLeftColumn(int column) {
    view_->horizontalScrollBar()->setValue(
        shownBefore(column - 1, [this](int i) { return view_->isColumnHidden(i); }));
}

void SpreadGrid::setRedraw(bool on) {
    // Turning redraw off holds back the model's change notices and the view's painting; turning it
    // on releases both.
    model_->suspendUpdates(!on);
    view_->setUpdatesEnabled(on);
}

void SpreadGrid::setRowHeadersVisible(bool visible) {
    view_->verticalHeader()->setVisible(visible);
}

void SpreadGrid::setColumnHeadersVisible(bool visible) {
    view_->horizontalHeader()->setVisible(visible);
}

void SpreadGrid::setColumnHeaderLines(int lines) {
    // At least one line; more than one wraps the header text and gives the header a fixed height.
    headerLines_ = std::max(lines, 1);
    QHeaderView* header = view_->horizontalHeader();
    const bool wrapped = headerLines_ > 1;
    header->setDefaultAlignment(
        Qt::Alignment::fromInt(Qt::AlignCenter | (wrapped ? Qt::TextWordWrap : 0)));
    header->setTextElideMode(wrapped ? Qt::ElideNone : Qt::ElideRight);
    model_->setHeaderLinesBroken(wrapped);
    applyHeaderSizes();
}

QTableView* SpreadGrid::view() const {
    return view_;
}

void SpreadGrid::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Widths are kept in characters, so a new font changes the pixel size of every column and
    // header.
    if (event->type() == QEvent::FontChange) {
        applyColumnWidths();
        applyHeaderSizes();
    }
}

// A column n characters wide shows n digits of the grid's font between the cell's text margins.
int SpreadGrid::textMargins() const {
    // A focus frame margin of 2 pixels gives 6 pixels of margins.
    return 2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1);
}

int SpreadGrid::pixelsFor(double characters) const {
    if (characters <= 0)
        return 0;
    const double digit = QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'));
    // With a 7-pixel digit and 6 pixels of margins, 8 characters give 62 pixels; a width of 0 or
    // less gives 0.
    return static_cast<int>(std::lround(characters * digit)) + textMargins();
}

double SpreadGrid::charactersIn(int pixels) const {
    const double digit = QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'));
    // Because pixelsFor rounds, a width read back can differ a little from the one set.
    return std::max(pixels - textMargins(), 0) / digit;
}

void SpreadGrid::applyColumnWidths() {
    // Going through setColumnWidth re-applies each stored width without it being read back.
    for (int column = 1; column <= columnCount(); ++column)
        setColumnWidth(column, widths_[column - 1]);
}

// The row header is as wide as five digits whatever the row count, so a header band above a
// grid lines up with it.
void SpreadGrid::applyHeaderSizes() {
    QHeaderView* rows = view_->verticalHeader();
    rows->setMinimumSectionSize(1);
    // Each row is the font's height plus 4 pixels tall.
    rows->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    rows->setFixedWidth(pixelsFor(5) + textMargins());
    QHeaderView* columns = view_->horizontalHeader();
    if (headerLines_ > 1) {
        // Column headers on several lines get a fixed height of lines times line spacing plus 8; a
        // single line lets the header size itself again.
        columns->setFixedHeight(headerLines_ * QFontMetrics(font()).lineSpacing() + 8);
    } else {
        columns->setMinimumHeight(0);
        columns->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void SpreadGrid::makeFirstCellActive() {
    // An existing active cell is left alone.
    if (view_->currentIndex().isValid() || rowCount() == 0 || columnCount() == 0)
        return;
    view_->setCurrentIndex(model_->index(0, 0));
}

void SpreadGrid::syncHiddenRows() {
    // The model's hidden flag of each row is copied onto the view by position.
    for (int row = 0; row < rowCount(); ++row)
        view_->setRowHidden(row, model_->row(row).hidden);
}

} // namespace zelbor::ui
