/*
 * Draws and edits the grid's cells: the view adds borders, an active-cell frame and signals for
 * what the person does, while the delegate builds typed editors and paints colours, tick boxes and
 * drop-down arrows. Key presses, on the view or in an open editor, are first offered through
 * keyArrived with the event ignored; a handler that accepts one ends its handling, otherwise its
 * earlier acceptance is restored and Qt's own handling runs. Each editor carries the persistent
 * index of its cell as a property, so closeEditor can report which cell it edited even after rows
 * move. Validators keep typed text within a column's byte limit and number format.
 */
#include "ui/SpreadView.h"

#include "text/TextUtil.h"
#include "ui/SpreadModel.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QValidator>

namespace zelbor::ui {

namespace {

// Dynamic property naming the editor's cell; set in createEditor and read by editedIndex.
const char* const indexProperty = "spreadIndex";

// Refuses an edit that would make the text longer than the limit in CP932 bytes.
class AnsiLimitValidator : public QValidator {
public:
    AnsiLimitValidator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}

    // Invalid makes the line edit refuse the keystroke or paste outright, so the text never grows
    // past the limit.
    State validate(QString& input, int&) const override {
        return text::AnsiLength(input) <= maxBytes_ ? Acceptable : Invalid;
    }

private:
    int maxBytes_;
};

// Digits with at most the column's decimals, within its range; an empty cell is allowed.
class NumberValidator : public QValidator {
public:
    // With 2 decimals the pattern accepts "-12.34" and "12." but not "12.345"; with none, only an
    // optional minus and digits.
    NumberValidator(const SpreadColumn& format, QObject* parent)
        : QValidator(parent), minimum_(format.minimum), maximum_(format.maximum),
          pattern_(format.decimals > 0
                       ? QStringLiteral("^-?\\d*(\\.\\d{0,%1})?$").arg(format.decimals)
                       : QStringLiteral("^-?\\d*$")) {}

    State validate(QString& input, int&) const override {
        if (input.isEmpty())
            return Acceptable;
        // A minus sign is refused at once when the range holds no negative numbers.
        if (!pattern_.match(input).hasMatch() || (input.startsWith(u'-') && minimum_ >= 0))
            return Invalid;
        bool ok = false;
        const double value = input.toDouble(&ok);
        if (!ok)
            return Intermediate; // "-" or "." on the way to a number
        // A positive value already above the maximum only grows as digits are added, so it is
        // refused: with range 10 to 100, "150" is refused while "5" is Intermediate, as typing on
        // may reach 50. A negative value above a negative maximum may still fall into range by
        // more digits, so it stays Intermediate.
        if (value > maximum_ && value > 0)
            return Invalid;
        return value < minimum_ || value > maximum_ ? Intermediate : Acceptable;
    }

private:
    double minimum_;
    double maximum_;
    QRegularExpression pattern_;
};

// Restores the acceptance a key event had before it was offered to the grid's handlers.
class OfferedKey {
public:
    // Ignoring the event first lets taken() tell whether any handler accepted it.
    explicit OfferedKey(QKeyEvent* event) : event_(event), wasAccepted_(event->isAccepted()) {
        event_->ignore();
    }
    bool taken() const { return event_->isAccepted(); }
    // Puts back the acceptance the event arrived with, so Qt's handling sees it as before the
    // offer.
    void release() { event_->setAccepted(wasAccepted_); }

private:
    QKeyEvent* event_;
    bool wasAccepted_;
};

} // namespace

// An editor without the property gives an invalid index.
QModelIndex editedIndex(const QWidget* editor) {
    return editor->property(indexProperty).value<QPersistentModelIndex>();
}

SpreadView::SpreadView(SpreadModel* model, QWidget* parent) : QTableView(parent), model_(model) {
    setModel(model);
    // Releases over the header viewports end a drag across header sections, so they also raise
    // mouseSelectionFinished.
    horizontalHeader()->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
}

QWidget* SpreadView::activeEditor() const {
    // Nullptr when no cell is being edited.
    return isEditing() ? indexWidget(currentIndex()) : nullptr;
}

void SpreadView::finishEditing() {
    if (QWidget* editor = activeEditor()) {
        // Committing first puts the typed text in the model before the editor closes; NoHint keeps
        // the current cell where it is.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool SpreadView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        emit mouseSelectionFinished();
    return QTableView::eventFilter(watched, event);
}

void SpreadView::keyPressEvent(QKeyEvent* event) {
    // Handlers get the key before Qt's navigation and editing; one that accepts it stops both.
    OfferedKey key(event);
    emit keyArrived(event);
    if (key.taken())
        return;
    key.release();
    QTableView::keyPressEvent(event);
}

void SpreadView::keyReleaseEvent(QKeyEvent* event) {
    // Releases are not offered: handlers see them, then Qt handles them regardless.
    emit keyReleased(event);
    QTableView::keyReleaseEvent(event);
}

void SpreadView::mousePressEvent(QMouseEvent* event) {
    // A right click inside the selection keeps it, so a menu can act on the whole block.
    const QModelIndex index = indexAt(event->position().toPoint());
    // Accepting without passing the press on leaves the selection and the current cell untouched.
    if (event->button() == Qt::RightButton && index.isValid() &&
        selectionModel()->isSelected(index)) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void SpreadView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    // Emitted after Qt's own release handling, so handlers see the selection as the release left
    // it.
    if (event->button() == Qt::LeftButton)
        emit mouseSelectionFinished();
}

void SpreadView::contextMenuEvent(QContextMenuEvent* event) {
    // Over no cell indexAt gives an invalid index.
    emit rightClicked(indexAt(event->pos()), event->globalPos());
    event->accept();
}

void SpreadView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Raised for every scroll, whether the person or the program moved the view.
    emit scrolled();
}

// Announced before the view moves on, so the end of one edit comes before the start of the next
// when Tab carries editing to the next cell.
void SpreadView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    emit editorClosed(editedIndex(editor));
    QTableView::closeEditor(editor, hint);
}

void SpreadView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    // Borders are drawn after the cells so cell backgrounds do not cover them.
    paintBorders(painter);
    // The frame is left out while editing so it does not lie over the editor; it is drawn 2 pixels
    // wide in the palette's text colour.
    if (activeCellFramed_ && currentIndex().isValid() && !isEditing()) {
        painter.setPen(QPen(palette().color(QPalette::Text), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(visualRect(currentIndex()).adjusted(0, 0, -1, -1));
    }
}

// Borders lie on the grid lines: a cell's right and bottom lines are its last pixel column and
// row, its left and top lines those of the cells before it.
void SpreadView::paintBorders(QPainter& painter) const {
    const int rows = model_->rowCount();
    const int columns = model_->columnCount();
    const int top = rowAt(0);
    const int left = columnAt(0);
    // No cell at the viewport's top-left corner, as with no rows or no columns, means nothing to
    // draw.
    if (top < 0 || left < 0)
        return;
    const int bottomRow = rowAt(viewport()->height() - 1);
    const int rightColumn = columnAt(viewport()->width() - 1);
    // When the rows end above the viewport's bottom edge rowAt gives -1, so the loop runs to the
    // last row; columns are handled the same way.
    const int lastRow = bottomRow < 0 ? rows - 1 : bottomRow;
    const int lastColumn = rightColumn < 0 ? columns - 1 : rightColumn;
    painter.setPen(QPen(Qt::black, 1));
    for (int row = top; row <= lastRow; ++row) {
        if (isRowHidden(row))
            continue;
        const QVector<SpreadCell>& cells = model_->row(row).cells;
        const int y0 = rowViewportPosition(row) - 1;
        const int y1 = rowViewportPosition(row) + rowHeight(row) - 1;
        // The row's stored cells bound the loop, since cells never written have no borders.
        for (int column = left; column <= lastColumn && column < cells.size(); ++column) {
            const Borders borders = Borders::fromInt(cells[column].borders);
            if (!borders || isColumnHidden(column))
                continue;
            // A column at x 100 and 50 pixels wide gives x0 99 and x1 149: its left line is the
            // previous column's last pixel, its right line its own last one.
            const int x0 = columnViewportPosition(column) - 1;
            const int x1 = columnViewportPosition(column) + columnWidth(column) - 1;
            if (borders & Border::Left)
                painter.drawLine(x0, y0, x0, y1);
            if (borders & Border::Top)
                painter.drawLine(x0, y0, x1, y0);
            if (borders & Border::Right)
                painter.drawLine(x1, y0, x1, y1);
            if (borders & Border::Bottom)
                painter.drawLine(x0, y1, x1, y1);
        }
    }
}

SpreadDelegate::SpreadDelegate(SpreadView* view, SpreadModel* model)
    : QStyledItemDelegate(view), view_(view), model_(model) {}

QWidget* SpreadDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex& index) const {
    const SpreadColumn& format = model_->column(index.column());
    // Tick boxes get no editor; editorEvent turns them over instead.
    if (format.type == CellType::CheckBox)
        return nullptr;
    // editorOpening runs before the editor exists, so a text it sets is the one setEditorData then
    // loads.
    if (editorOpening)
        editorOpening(index);

    QWidget* editor = nullptr;
    QLineEdit* line = nullptr;
    if (format.type == CellType::ComboBox) {
        auto* combo = new QComboBox(parent);
        combo->addItems(format.items);
        combo->setEditable(format.listEditable);
        // lineEdit() is null for a drop-down that cannot be typed into, which then gets no length
        // or byte limits.
        line = combo->lineEdit();
        editor = combo;
    } else {
        line = new QLineEdit(parent);
        line->setFrame(false);
        editor = line;
    }
    if (line && format.type == CellType::Number) {
        line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The validator is parented to the line edit, so it goes away with the editor.
        line->setValidator(new NumberValidator(format, line));
    }
    const bool limitedText = format.type == CellType::Text || format.type == CellType::ComboBox;
    // The character limit and byte validator apply only to text and drop-down columns; both can
    // hold at once, the line edit cutting at the length and the validator refusing extra bytes.
    if (line && limitedText && format.maxCharacters > 0)
        line->setMaxLength(format.maxCharacters);
    if (line && limitedText && format.maxBytes > 0)
        line->setValidator(new AnsiLimitValidator(format.maxBytes, line));
    // A persistent index follows its row if rows are inserted, removed or sorted while the editor
    // is open.
    editor->setProperty(indexProperty, QVariant::fromValue(QPersistentModelIndex(index)));
    return editor;
}

void SpreadDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // The stored text is cut to the column's limits, so an overlong text written by the program
    // opens already shortened.
    const QString text =
        model_->limited(index.column(), model_->cell(index.row(), index.column()).text);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A text not in the list gives index -1, leaving no item chosen.
        combo->setCurrentIndex(combo->findText(text));
        // The view selects the text of a line editor only, so a key that opens a drop-down
        // cell would be added to its text instead of replacing it.
        if (combo->isEditable()) {
            combo->setEditText(text);
            combo->lineEdit()->selectAll();
        }
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(text);
    }
}

void SpreadDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    // Colours stay visible under the selection, as in a spreadsheet: the highlight is laid over.
    const bool selected = item.state & QStyle::State_Selected;
    // Without the selected state the style paints the cell's own background; the focus state goes
    // too, so no focus rectangle is drawn.
    item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    const SpreadColumn& format = model_->column(index.column());
    QStyle* style = view_->style();
    if (format.type == CellType::CheckBox) {
        paintCheckBox(painter, item, index);
    } else {
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, view_);
    }
    // The arrow marks only cells the person could change: none in hidden columns, nor on locked
    // cells under protection.
    if (format.type == CellType::ComboBox && model_->isChangeable(index.row(), index.column())) {
        QStyleOption arrow;
        arrow.initFrom(view_);
        // At most 12 pixels square, against the cell's right edge and centred vertically.
        const int side = std::min(option.rect.height(), 12);
        arrow.rect =
            QRect(option.rect.right() - side, option.rect.center().y() - side / 2, side, side);
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, view_);
    }
    if (selected) {
        QColor highlight = option.palette.color(QPalette::Highlight);
        // An alpha of 70 out of 255 lets the cell's colour show through the highlight.
        highlight.setAlpha(70);
        painter->fillRect(option.rect, highlight);
    }
}

void SpreadDelegate::paintCheckBox(QPainter* painter, QStyleOptionViewItem option,
                                   const QModelIndex& index) const {
    QStyle* style = view_->style();
    const Qt::CheckState state = option.checkState;
    // Without the indicator feature the style draws only the cell's background, with no box of its
    // own at the left; the box is drawn centred next.
    option.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, view_);

    QStyleOptionViewItem box(option);
    const int width = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, view_);
    const int height = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, view_);
    box.rect = QRect(option.rect.center().x() - width / 2, option.rect.center().y() - height / 2,
                     width, height);
    box.state = (box.state & ~(QStyle::State_On | QStyle::State_Off)) |
                (state == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    // A box the person cannot turn over, such as a locked one under protection, is drawn disabled.
    if (!(model_->flags(index) & Qt::ItemIsUserCheckable))
        box.state &= ~QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, view_);
}

// A tick box turns over on a click anywhere in its cell, or on the space bar.
bool SpreadDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (model_->column(index.column()).type != CellType::CheckBox)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // Returning false lets the view handle the event as usual.
    if (!(model->flags(index) & Qt::ItemIsUserCheckable))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release outside the cell's rectangle, after dragging off it, does not toggle.
        toggle =
            mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
    }
    if (!toggle)
        return false;
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    // setData turns the state into "1" or "0" and raises changedByUser, as typing would.
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool SpreadDelegate::eventFilter(QObject* editor, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys typed in an editor are offered like keys on the view; a taken key is swallowed
        // before the editor or the delegate's own Tab, Enter and Escape handling sees it.
        OfferedKey offer(key);
        emit view_->keyArrived(key);
        if (offer.taken())
            return true;
        offer.release();
    }
    // Other events and untaken keys get the delegate's usual handling.
    return QStyledItemDelegate::eventFilter(editor, event);
}

} // namespace zelbor::ui
