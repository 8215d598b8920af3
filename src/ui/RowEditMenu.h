#pragma once

#include <QObject>

class QAction;
class QMenu;

namespace zelbor::ui {

class SpreadGrid;

// The row commands of a list the person edits, on one grid: "行挿入(空白)(&H)" puts as many blank
// rows before the selection as it spans, "行削除(&D)" removes the selected rows after a question
// (every row when whole columns are selected), "行追加(&A)" adds ten blank rows at the end. The
// three items join the window's menu; the same menu pops up on the grid's right mouse button
// while it is enabled.
class RowEditMenu : public QObject {
    Q_OBJECT
public:
    // Whether inserting and removing need whole rows selected (re-checked each time the menu
    // opens or pops up); adding is always offered.
    enum class Needs { AnySelection, WholeRows };

    static constexpr int addedRows = 10;
    static const QString deleteQuestion; // "行削除を行います。よろしいですか？"

    RowEditMenu(SpreadGrid& grid, QMenu& menu, Needs needs);

    QMenu& menu() const { return menu_; }
    QAction* insertAction() const { return insert_; }
    QAction* deleteAction() const { return delete_; }
    QAction* appendAction() const { return append_; }

    void insertBlankRows();
    void deleteSelectedRows(); // asks through ui::messages()
    void appendRows();

    // Enables the items for the grid's selection.
    void updateEnabled();

signals:
    // Rows were inserted, removed or added by one of the commands.
    void rowsChanged();

private:
    bool wholeRowsSelected() const;
    void popUp(const QPoint& globalPosition);

    SpreadGrid& grid_;
    QMenu& menu_;
    Needs needs_;
    QAction* insert_;
    QAction* delete_;
    QAction* append_;
};

} // namespace zelbor::ui
