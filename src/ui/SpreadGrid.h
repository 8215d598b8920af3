#pragma once

#include <QColor>
#include <QFlags>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <QWidget>

class QKeyEvent;
class QLineEdit;
class QTableView;

namespace zelbor::ui {

class SpreadModel;
class SpreadView;
class SpreadDelegate;

// A block of cells. Rows and columns count from 1, as the windows' descriptions number them;
// a bound of All in both fields of a dimension stands for every row (or column), present and
// future, as when a whole column (or row) is selected.
struct CellBlock {
    static constexpr int All = -1;

    int firstRow = All;
    int firstColumn = All;
    int lastRow = All;
    int lastColumn = All;

    static CellBlock cell(int row, int column) { return {row, column, row, column}; }
    static CellBlock rows(int first, int last) { return {first, All, last, All}; }
    static CellBlock columns(int first, int last) { return {All, first, All, last}; }
    static CellBlock everything() { return {}; }

    bool allRows() const { return firstRow == All; }
    bool allColumns() const { return firstColumn == All; }
    bool operator==(const CellBlock&) const = default;
};

enum class CellType {
    Text,     // free text, optionally limited in characters or CP932 bytes
    Number,   // right-aligned, typed within a range
    CheckBox, // "1" ticked, "0" not ticked, "" never set (reads as not ticked)
    ComboBox, // a drop-down of texts, with or without typing
};

enum class Border { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Borders, Border)

struct SortKey {
    int column = 1;
    Qt::SortOrder order = Qt::AscendingOrder;
};

enum class SelectionStyle {
    Cells,     // blocks of cells, extended with Shift and Ctrl (the default)
    SingleRow, // one whole row
    Rows,      // several whole rows
};

// Whether a paste or a clear reaches cells the person could not type into: locked cells of a
// protected sheet, and hidden columns.
enum class LockedCells { Skip, Include };

// The spreadsheet-like grid every window uses: texts in cells, header texts, widths in
// characters (the width of "0" in the grid's font), hidden rows and columns, locked cells under
// a protected sheet, cell colours and borders, typed cells (tick box, drop-down, number, text
// with a length limit), the active cell and block selections, tab-separated clipboard blocks,
// sorting and insertion and removal of rows.
//
// Every change made through these functions is the program's and raises no signal; the signals
// report what the person does. New grids have no rows and no columns, a protected sheet and no
// locked cells.
class SpreadGrid : public QWidget {
    Q_OBJECT
public:
    explicit SpreadGrid(QWidget* parent = nullptr);
    ~SpreadGrid() override;

    // Size (Spread's MaxRows and MaxCols).
    int rowCount() const;
    void setRowCount(int rows);
    int columnCount() const;
    void setColumnCount(int columns);
    void insertRows(int beforeRow, int count);
    void removeRows(int firstRow, int count);
    // The last row with a non-empty text in any column; 0 when there is none.
    int lastDataRow() const;

    // Cell contents. Reading outside the grid gives an empty text; writing there does nothing.
    QString text(int row, int column) const;
    void setText(int row, int column, const QString& text);
    bool isChecked(int row, int column) const;
    void setChecked(int row, int column, bool checked);
    void setIcon(int row, int column, const QIcon& icon);
    // Empties the texts of a block (not its formats).
    void clearBlock(const CellBlock& block, LockedCells locked = LockedCells::Include);

    // Columns. A column's type and limits hold for all its cells.
    void setColumnHeader(int column, const QString& text);
    QString columnHeader(int column) const;
    void setColumnWidth(int column, double characters);
    double columnWidth(int column) const;
    void setColumnHidden(int column, bool hidden);
    bool isColumnHidden(int column) const;
    void setColumnType(int column, CellType type);
    CellType columnType(int column) const;
    void setColumnMaxLength(int column, int characters);
    void setColumnMaxBytes(int column, int cp932Bytes);
    void setColumnList(int column, const QStringList& items, bool editable);
    void setColumnNumberRange(int column, double minimum, double maximum, int decimals = 0);

    void setRowHidden(int row, bool hidden);
    bool isRowHidden(int row) const;

    // Locking: a locked cell cannot be changed by the person while the sheet is protected.
    void setLocked(const CellBlock& block, bool locked);
    bool isLocked(int row, int column) const;
    void setProtected(bool on);
    bool isProtected() const;

    // Colours; an invalid QColor returns a cell or column to the grid's own colour. A block
    // over all rows colours the columns, rows added later included.
    void setBackground(const CellBlock& block, const QColor& color);
    QColor background(int row, int column) const;
    void setForeground(const CellBlock& block, const QColor& color);
    QColor foreground(int row, int column) const;

    // Solid black cell borders; no flags removes them.
    void setBorders(const CellBlock& block, Borders borders);
    Borders borders(int row, int column) const;

    // Active cell and selection. The active row is 0 while the grid has no rows.
    int activeRow() const;
    int activeColumn() const;
    // Moves the active cell and selects it alone, scrolling it into view.
    void setActiveCell(int row, int column);
    // The selected block that holds the active cell (or the last one selected); whole rows or
    // whole columns come back with All in the other dimension. {0, 0, 0, 0} without rows.
    CellBlock selection() const;
    // Every row with a selected cell, ascending.
    QList<int> selectedRows() const;
    // Selects the block alone; the active cell and the scroll position stay.
    void setSelection(const CellBlock& block);
    void setSelectionStyle(SelectionStyle style);

    void sort(const QList<SortKey>& keys, int firstRow = 1, int lastRow = CellBlock::All);

    // Clipboard blocks: cells separated by tabs, each row ended by a line break.
    QString blockText(const CellBlock& block) const;
    void copyBlock(const CellBlock& block) const;
    // Writes the text's cells from the block's first cell on; a block of more than one cell
    // bounds what is written. Texts longer than a column's limit are cut.
    void pasteText(const CellBlock& block, const QString& text,
                   LockedCells locked = LockedCells::Skip);
    void pasteBlock(const CellBlock& block, LockedCells locked = LockedCells::Skip);

    // Editing of the active cell.
    bool isEditing() const;
    void startEditing();
    void stopEditing(); // keeps what was typed
    // The text box of the cell being edited (also of a drop-down one you can type in).
    QLineEdit* lineEditor() const;

    // Scrolling and drawing.
    int topRow() const;
    void setTopRow(int row);
    int leftColumn() const;
    void setLeftColumn(int column);
    // Drawing off while a grid is filled: no repaint until it is switched on again.
    void setRedraw(bool on);
    void setRowHeadersVisible(bool visible);
    void setColumnHeadersVisible(bool visible);
    // Column headers as tall as that many lines of text, their texts wrapped to the column's
    // width (at blanks, or between Japanese characters) and a run of two or more blanks ending
    // a line; one line unless set.
    void setColumnHeaderLines(int lines);

    // The view inside, for geometry and for tests that send mouse and key events.
    QTableView* view() const;

signals:
    void clicked(int row, int column);
    void doubleClicked(int row, int column);
    // Over no cell, row and column are 0.
    void rightClicked(int row, int column, const QPoint& globalPosition);
    void headerClicked(int column);
    // Keys pressed on the grid or in a cell being edited. The event arrives ignored; a handler
    // that takes the key over accepts it and the grid does nothing more with it.
    void keyPressed(QKeyEvent* event);
    void keyReleased(QKeyEvent* event);
    // A mouse selection of cells or header sections ended (button released).
    void mouseSelectionFinished();
    // Editing of a cell begins: a handler may still change the cell's text, the editor shows
    // the new one. Finished is raised as the editor closes, after what was typed is in the
    // cell, whether or not the text changed. A window stops editing before it goes away, so
    // these handlers never run on a window half taken apart.
    void editStarted(int row, int column);
    void editFinished(int row, int column);
    // The person changed a cell: typed into it, ticked it or pasted into it with the keyboard.
    void cellChanged(int row, int column);
    void activeCellChanged(int row, int column, int previousRow, int previousColumn);
    // The person dragged a column's edge; the width is in characters.
    void columnWidthChanged(int column, double width);
    // Rows or columns scrolled, by the person or by the program.
    void scrolled(int topRow, int leftColumn);

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Span;
    Span resolve(const CellBlock& block) const;
    void applyColumnWidths();
    void applyHeaderSizes();
    void makeFirstCellActive();
    void syncHiddenRows();
    int textMargins() const;
    int pixelsFor(double characters) const;
    double charactersIn(int pixels) const;
    void pasteFromKeyboard();

    SpreadModel* model_;
    SpreadView* view_;
    SpreadDelegate* delegate_;
    QList<double> widths_;
    bool settingWidths_ = false;
    int headerLines_ = 1;
};

} // namespace zelbor::ui

Q_DECLARE_OPERATORS_FOR_FLAGS(zelbor::ui::Borders)
