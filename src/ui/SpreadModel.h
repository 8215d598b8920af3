#pragma once

#include "ui/SpreadGrid.h"

#include <QAbstractTableModel>
#include <QRgb>
#include <QVector>

// The grid's cells behind SpreadGrid. Rows and columns count from 0 here, as Qt's do.
namespace zelbor::ui {

struct SpreadCell {
    QString text;
    QRgb background = 0; // alpha 0: the column's colour
    QRgb foreground = 0;
    qint8 locked = -1; // -1: as the column
    quint8 borders = 0;
    QIcon icon;
};

struct SpreadRow {
    QVector<SpreadCell> cells; // grows only as far as a cell is written
    bool hidden = false;
};

struct SpreadColumn {
    QString header;
    bool hidden = false;
    bool locked = false;
    QRgb background = 0;
    QRgb foreground = 0;
    CellType type = CellType::Text;
    int maxCharacters = 0; // 0: no limit
    int maxBytes = 0;
    QStringList items;
    bool listEditable = false;
    double minimum = 0;
    double maximum = 0;
    int decimals = 0;
};

enum class ColorKind { Background, Foreground };

class SpreadModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    void setRowCount(int rows);
    void setColumnCount(int columns);
    int lastDataRow() const;

    const SpreadCell& cell(int row, int column) const;
    SpreadCell* cellForWriting(int row, int column); // nullptr outside the grid
    SpreadRow& row(int row) { return rows_[row]; }
    const SpreadRow& row(int row) const { return rows_[row]; }
    const SpreadColumn& column(int column) const { return columns_[column]; }
    SpreadColumn& column(int column) { return columns_[column]; }
    bool anyHiddenRow() const;

    void setText(int row, int column, const QString& text);
    // The cell's own colour, else its column's; invalid when neither has one.
    QColor color(int row, int column, ColorKind kind) const;
    // Colours cells, or whole columns (cells of them then follow the column again).
    void setColor(int firstRow, int firstColumn, int lastRow, int lastColumn, bool wholeColumns,
                  ColorKind kind, const QColor& color);
    void setHeader(int column, const QString& text);
    // Whether a run of blanks in a column header shows as a line break.
    void setHeaderLinesBroken(bool broken);
    bool isLocked(int row, int column) const;
    bool isChangeable(int row, int column) const;
    void setProtected(bool on);
    bool isProtected() const { return protected_; }
    // Cuts a text to the column's limits, as typing would have.
    QString limited(int column, const QString& text) const;

    // Rows and columns are inclusive 0-based ranges.
    void sortRows(const QList<SortKey>& keys, int first, int last);
    QString blockText(int firstRow, int firstColumn, int lastRow, int lastColumn) const;
    // Returns the cells that changed, x the column and y the row.
    QList<QPoint> paste(int firstRow, int firstColumn, int lastRow, int lastColumn,
                        const QString& text, LockedCells locked, bool boundedByBlock);

    // Cell changes are not announced one by one while suspended; resuming announces them all.
    void suspendUpdates(bool suspended);
    // Tells the views that formats of a range changed.
    void formatsChanged(int firstRow, int firstColumn, int lastRow, int lastColumn);

signals:
    void changedByUser(int row, int column);

private:
    void announce(int firstRow, int firstColumn, int lastRow, int lastColumn);

    QVector<SpreadRow> rows_;
    QVector<SpreadColumn> columns_;
    bool protected_ = true;
    bool headerLinesBroken_ = false;
    bool suspended_ = false;
};

} // namespace zelbor::ui
