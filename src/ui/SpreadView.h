#pragma once

#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

// The table view and item delegate inside SpreadGrid: spreadsheet painting (cell colours seen
// through the selection, borders, the active cell's frame, centred tick boxes), editors for the
// cell types, and the events SpreadGrid turns into its signals.
namespace zelbor::ui {

class SpreadModel;

class SpreadView : public QTableView {
    Q_OBJECT
public:
    SpreadView(SpreadModel* model, QWidget* parent);

    bool isEditing() const { return state() == EditingState; }
    QWidget* activeEditor() const;
    void finishEditing();
    void setActiveCellFramed(bool framed) { activeCellFramed_ = framed; }

signals:
    // Arrives ignored; whoever takes the key accepts it.
    void keyArrived(QKeyEvent* event);
    void keyReleased(QKeyEvent* event);
    void rightClicked(const QModelIndex& index, const QPoint& globalPosition);
    void mouseSelectionFinished();
    void editorClosed(const QModelIndex& index);
    void scrolled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void paintBorders(QPainter& painter) const;

    SpreadModel* model_;
    bool activeCellFramed_ = true;
};

class SpreadDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SpreadDelegate(SpreadView* view, SpreadModel* model);

    // Called before an editor opens on the index, while its text may still change.
    std::function<void(const QModelIndex&)> editorOpening;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    void paintCheckBox(QPainter* painter, QStyleOptionViewItem option,
                       const QModelIndex& index) const;

    SpreadView* view_;
    SpreadModel* model_;
};

// The index an editor was opened on.
QModelIndex editedIndex(const QWidget* editor);

} // namespace zelbor::ui
