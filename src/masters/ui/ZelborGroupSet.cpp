/*
 * The classification master window, opened over a ZelborMstGroupSettei window. It shows the
 * classifications in a locked grid with single-row selection. 編集 unlocks the grid; 参照 or closing
 * checks and saves the rows, reloads them and locks it again. While locked, a double-click or OK
 * hands the active row's code and name to the settings window. editing_ decides locking, colours,
 * buttons and the edit menu, and cancelling_ lets ｷｬﾝｾﾙ close without saving.
 */
#include "masters/ui/ZelborGroupSet.h"

#include "data/Connections.h"
#include "masters/ui/MasterWindowSupport.h"
#include "masters/ui/ZelborMstGroupSettei.h"
#include "ui/Messages.h"
#include "ui/RowEditMenu.h"
#include "ui/SpreadGrid.h"
#include "ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace zelbor::masters {

namespace {

// Grid columns are counted from 1, as rows are in load and rows().
constexpr int codeColumn = 1;
constexpr int nameColumn = 2;
constexpr int nameLength = 30;
constexpr int tallScreenTwips = 11520;

QPushButton* button(const char* name, const QString& text) {
    auto* result = new QPushButton(text);
    result->setObjectName(QLatin1String(name));
    result->setAutoDefault(false);
    return result;
}

} // namespace

ZelborGroupSet::ZelborGroupSet(ZelborMstGroupSettei* settings)
    : QMainWindow(settings, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint),
      settings_(settings), grid_(new ui::SpreadGrid) {
    setObjectName(QStringLiteral("ZelborGroupSet"));
    setWindowTitle(QStringLiteral("分類ﾏｽﾀｰ"));
    setAttribute(Qt::WA_DeleteOnClose);

    grid_->setObjectName(QStringLiteral("vaSpread1"));
    grid_->setColumnCount(2);
    grid_->setColumnHeader(codeColumn, QStringLiteral("ｺｰﾄﾞ"));
    // The code cell only takes numbers from 0 up to unclassifiedCode.
    grid_->setColumnNumberRange(codeColumn, 0, unclassifiedCode);
    grid_->setColumnWidth(codeColumn, 5.12);
    grid_->setColumnHeader(nameColumn, QStringLiteral("分類名称"));
    grid_->setColumnMaxLength(nameColumn, nameLength);
    grid_->setColumnWidth(nameColumn, 31);
    connect(grid_, &ui::SpreadGrid::doubleClicked, this, [this] {
        if (!editing_)
            assignToSettings();
    });

    QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction* exit = file->addAction(QStringLiteral("終了(&E)"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    rowMenu_ = new ui::RowEditMenu(*grid_, *edit, ui::RowEditMenu::Needs::AnySelection);

    cmdEdit_ = button("cmdEdit", QStringLiteral("編集"));
    connect(cmdEdit_, &QPushButton::clicked, this, &ZelborGroupSet::startEditing);
    cmdReference_ = button("cmdReference", QStringLiteral("参照"));
    connect(cmdReference_, &QPushButton::clicked, this, &ZelborGroupSet::finishEditing);
    cmdOK_ = button("cmdOK", QStringLiteral("OK"));
    connect(cmdOK_, &QPushButton::clicked, this, &ZelborGroupSet::assignToSettings);
    auto* cmdCancel = button("cmdCancel", QStringLiteral("ｷｬﾝｾﾙ"));
    connect(cmdCancel, &QPushButton::clicked, this, &ZelborGroupSet::cancel);
    // Escape enters editing only when 編集 is enabled, that is while the grid is locked; otherwise
    // the shortcut does nothing.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, [this] {
        if (cmdEdit_->isEnabled())
            startEditing();
    });

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 8);
    layout->addWidget(grid_, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* each : {cmdEdit_, cmdReference_, cmdOK_, cmdCancel}) {
        each->setMinimumWidth(64);
        buttons->addWidget(each);
    }
    layout->addLayout(buttons);
    setCentralWidget(central);

    // Screens at least 11520 twips high get a taller window placed further right. The width is
    // what the grid needs plus 12 pixels.
    const bool tall = ui::screenHeightInTwips() >= tallScreenTwips;
    const int width = gridWidth(*grid_) + 12;
    move(ui::pixelsFromTwips(tall ? 9930 : 6930), ui::pixelsFromTwips(200));
    setFixedSize(width, ui::pixelsFromTwips(tall ? 10000 : 8235));
    load();
}

void ZelborGroupSet::load() {
    const auto read = ReadClassifications();
    // When the read fails, the errors are reported and the grid is filled from an empty list.
    if (!read)
        data::ReportDatabaseErrors(data::masterConnection());
    const QList<Classification> list = read.value_or(QList<Classification>());
    // The count goes to zero first, so the rows are rebuilt from nothing before the new count is
    // set.
    grid_->setRowCount(0);
    grid_->setRowCount(static_cast<int>(list.size()));
    for (int row = 1; row <= grid_->rowCount(); ++row) {
        const Classification& each = list[row - 1];
        // A classification without a code shows an empty code cell.
        grid_->setText(row, codeColumn, each.code ? QString::number(*each.code) : QString());
        grid_->setText(row, nameColumn, each.name);
    }
    // Every load ends with the grid locked.
    editing_ = false;
    showMode();
}

void ZelborGroupSet::showMode() {
    // Any cell editor is stopped before the cells are locked.
    grid_->stopEditing();
    grid_->setLocked(ui::CellBlock::everything(), !editing_);
    grid_->setBackground(ui::CellBlock::everything(), editing_ ? QColor() : readOnlyRowColor());
    grid_->setSelectionStyle(editing_ ? ui::SelectionStyle::Cells : ui::SelectionStyle::SingleRow);
    cmdEdit_->setEnabled(!editing_);
    cmdReference_->setEnabled(editing_);
    cmdOK_->setEnabled(!editing_);
    rowMenu_->menu().setEnabled(editing_);
}

void ZelborGroupSet::startEditing() {
    editing_ = true;
    showMode();
}

bool ZelborGroupSet::finishEditing() {
    // When not editing there is nothing to save, so the call passes at once.
    if (!editing_)
        return true;
    // A failed check or save leaves the window editing, with the rows as typed.
    if (!save())
        return false;
    load();
    return true;
}

QList<Classification> ZelborGroupSet::rows() const {
    QList<Classification> result;
    // Rows are read up to lastDataRow. A blank code becomes nullopt; any other code goes through
    // toInt, where text that is not a number gives 0.
    for (int row = 1; row <= grid_->lastDataRow(); ++row) {
        const QString code = grid_->text(row, codeColumn).trimmed();
        result.append({code.isEmpty() ? std::nullopt
                                      : std::optional<qint16>(static_cast<qint16>(code.toInt())),
                       grid_->text(row, nameColumn)});
    }
    return result;
}

std::optional<QList<Classification>> ZelborGroupSet::check() {
    grid_->stopEditing();
    const ClassificationCheck checked = CheckClassifications(rows(), ui::messages());
    if (checked.ok)
        return checked.rows;
    // failedRow is zero-based in the checked list while grid rows start at 1: failedRow 0 moves
    // the cursor to grid row 1.
    grid_->setActiveCell(checked.failedRow + 1, codeColumn);
    grid_->setFocus();
    return std::nullopt;
}

bool ZelborGroupSet::save() {
    const auto checked = check();
    if (!checked || !SaveClassifications(*checked, ui::messages()))
        return false;
    // saved is emitted only after both the check and the save pass.
    emit saved();
    return true;
}

void ZelborGroupSet::assignToSettings() {
    const int row = grid_->activeRow();
    // Nothing is handed over while editing, when no row is active (row 0), or when the window was
    // made without a settings window.
    if (editing_ || row == 0 || !settings_)
        return;
    const QString code = grid_->text(row, codeColumn).trimmed();
    // A row with no code hands over nothing.
    if (code.isEmpty())
        return;
    settings_->assignClassification(static_cast<qint16>(code.toInt()),
                                    grid_->text(row, nameColumn));
}

void ZelborGroupSet::cancel() {
    // The flag is true only while close runs, so closeEvent sees it and skips the save.
    cancelling_ = true;
    close();
    cancelling_ = false;
}

void ZelborGroupSet::closeEvent(QCloseEvent* event) {
    // While editing, a close that is not a cancel saves. Every other close only checks the rows,
    // so even ｷｬﾝｾﾙ is refused while a row fails the check, and the cursor moves to that row.
    const bool passed = editing_ && !cancelling_ ? save() : check().has_value();
    if (!passed) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace zelbor::masters
