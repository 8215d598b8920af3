/*
 * Keeps the grid's texts, colours, locks, borders and column formats in rows of cells that grow
 * only as far as a cell is written, and serves them to Qt views through the table-model roles.
 * Reads go through cell(), which answers a shared empty cell for anything not stored, and writes
 * go through cellForWriting(), which grows the row. Every program write ends in announce(), which
 * stays quiet while updates are suspended; only setData, the path of the person's edits, raises
 * changedByUser. Sorting moves whole rows and carries persistent indexes with them, and paste cuts
 * each text to its column's limits as typing would.
 */
#include "ui/SpreadModel.h"

#include "text/TabBlock.h"
#include "text/TextUtil.h"

#include <QBrush>
#include <QCollator>
#include <QPoint>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>

namespace zelbor::ui {

namespace {

// Returned by cell() for every cell not yet stored, so readers see an empty text, no colours,
// locking as the column and no borders without the row growing.
const SpreadCell emptyCell;

// Pointers to members let setColor and color() share one path for both kinds of colour, for cells
// and for columns.
QRgb SpreadCell::*cellField(ColorKind kind) {
    return kind == ColorKind::Background ? &SpreadCell::background : &SpreadCell::foreground;
}

QRgb SpreadColumn::*columnField(ColorKind kind) {
    return kind == ColorKind::Background ? &SpreadColumn::background : &SpreadColumn::foreground;
}

// An invalid colour gives no brush at all, so the view uses its own colour for the cell.
QVariant brushOf(const QColor& color) {
    return color.isValid() ? QVariant(QBrush(color)) : QVariant();
}

// Orders the texts of one sort key: empty texts after every other text in either direction,
// numbers of a number column by value, other texts in Japanese collation.
class KeyComparer {
public:
    // Collation is case-sensitive, so texts that differ only in case do not compare equal.
    explicit KeyComparer(bool numeric) : numeric_(numeric) {
        collator_.setCaseSensitivity(Qt::CaseSensitive);
    }

    // <0, 0 or >0 for the ascending order; emptiness is handled by the caller.
    int compare(const QString& a, const QString& b) const {
        // Numbers compare by value only when both texts parse: "9" against "10" gives -1, where a
        // character-by-character order would put "10" first. A number against a word falls through
        // to the collator.
        if (numeric_) {
            bool aIsNumber = false;
            bool bIsNumber = false;
            const double x = a.toDouble(&aIsNumber);
            const double y = b.toDouble(&bIsNumber);
            if (aIsNumber && bIsNumber)
                return x < y ? -1 : (x > y ? 1 : 0);
        }
        return collator_.compare(a, b);
    }

private:
    bool numeric_;
    QCollator collator_{QLocale(QLocale::Japanese, QLocale::Japan)};
};

} // namespace

// A flat table: only the invisible root has rows and columns, every cell's parent index has none.
int SpreadModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SpreadModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Bounds are checked against the column count, not the row's stored cells, so a cell inside the
// grid but past the written ones also reads as emptyCell.
const SpreadCell& SpreadModel::cell(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size())
        return emptyCell;
    const QVector<SpreadCell>& cells = rows_[row].cells;
    return column < cells.size() ? cells[column] : emptyCell;
}

// Grows the row's cells up to the column: writing column 4 of a row holding two cells resizes it
// to five. Outside the grid it returns nullptr so callers can drop the write.
SpreadCell* SpreadModel::cellForWriting(int row, int column) {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size())
        return nullptr;
    QVector<SpreadCell>& cells = rows_[row].cells;
    if (column >= cells.size())
        cells.resize(column + 1);
    return &cells[column];
}

QVariant SpreadModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const SpreadCell& item = cell(index.row(), index.column());
    const SpreadColumn& format = columns_[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        // A tick box cell shows no text, so its stored "1" or "0" is not drawn beside the box;
        // EditRole still gives the text.
        return format.type == CellType::CheckBox ? QVariant() : QVariant(item.text);
    case Qt::EditRole:
        return item.text;
    case Qt::CheckStateRole:
        if (format.type != CellType::CheckBox)
            return {};
        // Anything but "1", the never-set empty text included, reads as not ticked.
        return item.text == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
        return brushOf(color(index.row(), index.column(), ColorKind::Background));
    case Qt::ForegroundRole:
        return brushOf(color(index.row(), index.column(), ColorKind::Foreground));
    case Qt::DecorationRole:
        return item.icon.isNull() ? QVariant() : QVariant(item.icon);
    case Qt::TextAlignmentRole:
        // Number columns align right, all others left, both centred vertically.
        return static_cast<int>(Qt::AlignVCenter |
                                (format.type == CellType::Number ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

Qt::ItemFlags SpreadModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A locked cell of a protected sheet stays selectable but loses both editable and checkable,
    // which setData and the delegate's tick toggle both test.
    if (protected_ && isLocked(index.row(), index.column()))
        return result;
    return result | (columns_[index.column()].type == CellType::CheckBox ? Qt::ItemIsUserCheckable
                                                                         : Qt::ItemIsEditable);
}

bool SpreadModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the person's edits come through here, so refusing cells without edit flags keeps locked
    // cells as they are; program writes go straight to setText.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    QString text;
    // Tick states become the texts "1" and "0"; typed text is cut to the column's limits first.
    if (role == Qt::CheckStateRole)
        text = value.value<Qt::CheckState>() == Qt::Checked ? QStringLiteral("1")
                                                            : QStringLiteral("0");
    else if (role == Qt::EditRole)
        text = limited(index.column(), value.toString());
    else
        return false;
    // An unchanged text still reports success but raises no changedByUser, so retyping the same
    // text is not reported as a change.
    if (cell(index.row(), index.column()).text == text)
        return true;
    setText(index.row(), index.column(), text);
    emit changedByUser(index.row(), index.column());
    return true;
}

QVariant SpreadModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Row headers number from 1: section 0 shows 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section >= columns_.size())
        return QString();
    // In a header of several lines a run of blanks ends a line, as the texts are laid out.
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    QString header = columns_[section].header;
    // header is a copy, so replacing runs of blanks leaves the stored text alone: "Code  Name"
    // shows as the two lines "Code" and "Name".
    return headerLinesBroken_ ? header.replace(blanks, QStringLiteral("\n")) : header;
}

void SpreadModel::setHeaderLinesBroken(bool broken) {
    headerLinesBroken_ = broken;
    // Every column header is redrawn, as any of them may hold a run of blanks.
    if (!columns_.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(columns_.size()) - 1);
}

bool SpreadModel::insertRows(int row, int count, const QModelIndex& parent) {
    // row may equal the row count, which appends; a zero or negative count is refused.
    if (parent.isValid() || count <= 0 || row < 0 || row > rows_.size())
        return false;
    beginInsertRows({}, row, row + count - 1);
    rows_.insert(row, count, SpreadRow());
    endInsertRows();
    return true;
}

bool SpreadModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || count <= 0 || row < 0 || row + count > rows_.size())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    rows_.remove(row, count);
    endRemoveRows();
    return true;
}

void SpreadModel::setRowCount(int rows) {
    // A negative count is taken as 0, removing every row.
    const int current = rowCount();
    if (rows > current)
        insertRows(current, rows - current);
    else if (rows < current)
        removeRows(std::max(rows, 0), current - std::max(rows, 0));
}

void SpreadModel::setColumnCount(int columns) {
    const int current = columnCount();
    // setColumnCount(-3) clears the columns just as setColumnCount(0) does.
    columns = std::max(columns, 0);
    if (columns > current) {
        beginInsertColumns({}, current, columns - 1);
        columns_.resize(columns);
        endInsertColumns();
    } else if (columns < current) {
        beginRemoveColumns({}, columns, current - 1);
        columns_.resize(columns);
        // Cells past the new last column are dropped, so columns added again later start empty
        // instead of showing old texts.
        for (SpreadRow& line : rows_) {
            if (line.cells.size() > columns)
                line.cells.resize(columns);
        }
        endRemoveColumns();
    }
}

int SpreadModel::lastDataRow() const {
    // Walks up from the bottom and answers the 1-based number of the first row found with text:
    // data last in row index 4 gives 5, no text at all gives 0.
    for (auto line = rows_.size(); line > 0; --line) {
        const QVector<SpreadCell>& cells = rows_[line - 1].cells;
        if (std::any_of(cells.begin(), cells.end(),
                        [](const SpreadCell& item) { return !item.text.isEmpty(); }))
            return static_cast<int>(line);
    }
    return 0;
}

bool SpreadModel::anyHiddenRow() const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const SpreadRow& line) { return line.hidden; });
}

void SpreadModel::setText(int row, int column, const QString& text) {
    SpreadCell* item = cellForWriting(row, column);
    if (!item || item->text == text)
        return;
    item->text = text;
    announce(row, column, row, column);
}

QColor SpreadModel::color(int row, int column, ColorKind kind) const {
    if (column < 0 || column >= columns_.size())
        return {};
    // A zero alpha means no colour set, at cell or column level, so the cell's own colour wins,
    // then the column's, then none.
    const QRgb own = cell(row, column).*cellField(kind);
    const QRgb color = qAlpha(own) ? own : columns_[column].*columnField(kind);
    return qAlpha(color) ? QColor::fromRgba(color) : QColor();
}

void SpreadModel::setColor(int firstRow, int firstColumn, int lastRow, int lastColumn,
                           bool wholeColumns, ColorKind kind, const QColor& color) {
    // Whole columns store the colour on the column and zero each cell in range, so cells coloured
    // before follow the column again.
    const QRgb value = color.isValid() ? color.rgba() : 0;
    const QRgb cellValue = wholeColumns ? 0 : value;
    for (int column = firstColumn; column <= lastColumn; ++column) {
        if (wholeColumns)
            columns_[column].*columnField(kind) = value;
        for (int row = firstRow; row <= lastRow; ++row) {
            // Cells are written only where the value differs, so clearing a colour never grows
            // rows whose cells were never stored.
            if (cell(row, column).*cellField(kind) != cellValue)
                cellForWriting(row, column)->*cellField(kind) = cellValue;
        }
    }
    formatsChanged(firstRow, firstColumn, lastRow, lastColumn);
}

void SpreadModel::setHeader(int column, const QString& text) {
    columns_[column].header = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

bool SpreadModel::isLocked(int row, int column) const {
    const qint8 locked = cell(row, column).locked;
    // A cell's own -1 follows its column's flag; 0 and 1 override it.
    return locked < 0 ? columns_[column].locked : locked > 0;
}

bool SpreadModel::isChangeable(int row, int column) const {
    // Hidden columns count as unchangeable even on an unprotected sheet, which is how a skipping
    // paste passes over them.
    return !columns_[column].hidden && !(protected_ && isLocked(row, column));
}

void SpreadModel::setProtected(bool on) {
    if (protected_ == on)
        return;
    protected_ = on;
    // Protection changes every cell's flags, so the whole grid is announced.
    formatsChanged(0, 0, rowCount() - 1, columnCount() - 1);
}

QString SpreadModel::limited(int column, const QString& text) const {
    const SpreadColumn& format = columns_[column];
    if (format.type != CellType::Text && format.type != CellType::ComboBox)
        return text;
    // The character limit is applied first, then the CP932 byte limit on what remains; number and
    // tick box columns pass unchanged.
    QString result = format.maxCharacters > 0 ? text.left(format.maxCharacters) : text;
    if (format.maxBytes > 0 && text::AnsiLength(result) > format.maxBytes)
        result = text::TruncateAnsi(result, static_cast<qint16>(format.maxBytes));
    return result;
}

void SpreadModel::sortRows(const QList<SortKey>& keys, int first, int last) {
    // No keys, or a range of fewer than two rows, leave the order as it is.
    if (keys.isEmpty() || first >= last)
        return;
    QList<KeyComparer> comparers;
    for (const SortKey& key : keys)
        comparers.emplace_back(columns_.value(key.column - 1).type == CellType::Number);

    // order starts as the original row indexes of the range and is sorted into the new order;
    // stable_sort keeps rows that tie on every key in their old order.
    QList<int> order(last - first + 1);
    std::iota(order.begin(), order.end(), first);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (qsizetype k = 0; k < keys.size(); ++k) {
            const QString& x = cell(a, keys[k].column - 1).text;
            const QString& y = cell(b, keys[k].column - 1).text;
            // Empty texts go after non-empty ones before the direction is applied, so they stay at
            // the bottom in descending sorts too; two empties fall through to the next key.
            if (x.isEmpty() || y.isEmpty()) {
                if (x.isEmpty() != y.isEmpty())
                    return y.isEmpty();
                continue;
            }
            const int result = comparers[k].compare(x, y);
            if (result != 0)
                return keys[k].order == Qt::AscendingOrder ? result < 0 : result > 0;
        }
        return false;
    });

    // Rows are moved, not copied, through a buffer, and newPosition maps each old row to its new
    // place. With first 2 and order [4, 2, 3], rows 4, 2, 3 land at 2, 3, 4, so newPosition holds
    // [3, 4, 2] for old rows 2, 3, 4.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<SpreadRow> sorted;
    sorted.reserve(order.size());
    QList<int> newPosition(order.size());
    for (qsizetype i = 0; i < order.size(); ++i) {
        sorted.append(std::move(rows_[order[i]]));
        newPosition[order[i] - first] = first + static_cast<int>(i);
    }
    std::move(sorted.begin(), sorted.end(), rows_.begin() + first);

    // Persistent indexes, such as the current cell and the selection, are moved to their rows' new
    // places so they stay on the same data; indexes outside the range keep theirs.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& index : before) {
        const int line = index.row();
        after.append(line < first || line > last
                         ? index
                         : createIndex(newPosition[line - first], index.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString SpreadModel::blockText(int firstRow, int firstColumn, int lastRow, int lastColumn) const {
    QString text;
    // Every row, the last one too, ends with a line break, and cells outside the grid give empty
    // fields.
    for (int line = firstRow; line <= lastRow; ++line) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            if (column > firstColumn)
                text += QLatin1Char('\t');
            text += cell(line, column).text;
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QList<QPoint> SpreadModel::paste(int firstRow, int firstColumn, int lastRow, int lastColumn,
                                 const QString& text, LockedCells locked, bool boundedByBlock) {
    const QList<QStringList> block = text::splitTabBlock(text);
    QList<QPoint> changed;
    // Unbounded, the text runs to the grid's last row and column; bounded, it also stops at the
    // block's far corner. Rows and cells past either end are dropped.
    const int rowEnd = boundedByBlock ? std::min(lastRow, rowCount() - 1) : rowCount() - 1;
    const int columnEnd =
        boundedByBlock ? std::min(lastColumn, columnCount() - 1) : columnCount() - 1;
    // With firstRow 0, firstColumn 0 and split rows [a, b] and [c], cell (0, 0) gets a, (0, 1)
    // gets b and (1, 0) gets c.
    for (qsizetype i = 0; i < block.size() && firstRow + i <= rowEnd; ++i) {
        const int line = firstRow + static_cast<int>(i);
        for (qsizetype j = 0; j < block[i].size() && firstColumn + j <= columnEnd; ++j) {
            const int column = firstColumn + static_cast<int>(j);
            // A skipped cell keeps its place: the next field still goes to the next column.
            if (locked == LockedCells::Skip && !isChangeable(line, column))
                continue;
            const QString value = limited(column, block[i][j]);
            // Cells already holding the cut text are neither written nor reported.
            if (cell(line, column).text == value)
                continue;
            setText(line, column, value);
            changed.append(QPoint(column, line));
        }
    }
    return changed;
}

void SpreadModel::suspendUpdates(bool suspended) {
    if (suspended_ == suspended)
        return;
    suspended_ = suspended;
    // Resuming announces the whole grid once, covering every change dropped while suspended.
    if (!suspended_)
        announce(0, 0, rowCount() - 1, columnCount() - 1);
}

void SpreadModel::formatsChanged(int firstRow, int firstColumn, int lastRow, int lastColumn) {
    announce(firstRow, firstColumn, lastRow, lastColumn);
}

void SpreadModel::announce(int firstRow, int firstColumn, int lastRow, int lastColumn) {
    // Empty ranges, such as rowCount() - 1 being -1 on a grid with no rows, are dropped so no
    // invalid index reaches dataChanged.
    if (suspended_ || firstRow > lastRow || firstColumn > lastColumn || firstRow < 0 ||
        firstColumn < 0)
        return;
    emit dataChanged(index(firstRow, firstColumn), index(lastRow, lastColumn));
}

} // namespace zelbor::ui
