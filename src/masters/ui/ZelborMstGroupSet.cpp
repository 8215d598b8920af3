/*
 * Lists the name masters in output order. In Classification and Editing modes the user chooses
 * one; in Renaming mode the names are edited in place. In the choosing modes the name column is
 * locked, and OK or a double click runs choose, which asks the data layer to accept the code
 * before choice_ is stored and the dialog is accepted. Renaming mode has no OK/Cancel row; its
 * closes pass through done, which writes the names first. Display runs the dialog modally and then
 * opens whatever the choice leads to.
 */
#include "masters/ui/ZelborMstGroupSet.h"

#include "data/Connections.h"
#include "masters/NameMasters.h"
#include "masters/ui/MasterWindowSupport.h"
#include "masters/ui/ZelborMstGroupSettei.h"
#include "ui/Messages.h"
#include "ui/SpreadGrid.h"

#include <QMenuBar>
#include <QVBoxLayout>

namespace zelbor::masters {

namespace {

constexpr int codeColumn = 1;
constexpr int nameColumn = 2;
// Longest name the name column accepts while renaming.
constexpr int nameLength = 30;

} // namespace

ZelborMstGroupSet::ZelborMstGroupSet(ChooserMode mode, QWidget* parent)
    : QDialog(parent), mode_(mode), grid_(new ui::SpreadGrid) {
    const bool renaming = mode == ChooserMode::Renaming;
    setObjectName(QStringLiteral("ZelborMstGroupSet"));
    setWindowTitle(renaming ? QStringLiteral("複合単価名称ﾏｽﾀｰ名称変更")
                            : QStringLiteral("複合単価名称ﾏｽﾀｰ選択"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    grid_->setObjectName(QStringLiteral("vaSpread1"));
    grid_->setColumnCount(2);
    grid_->setColumnHeader(codeColumn, QStringLiteral("ｺｰﾄﾞ"));
    grid_->setColumnHidden(codeColumn, true);
    grid_->setColumnHeader(nameColumn, QStringLiteral("複合単価名称ﾏｽﾀｰ"));
    grid_->setColumnWidth(nameColumn, 40);
    grid_->setColumnMaxLength(nameColumn, nameLength);
    // The hidden code column is always locked; the name column is left editable only in Renaming
    // mode.
    grid_->setLocked(ui::CellBlock::columns(codeColumn, codeColumn), true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->addWidget(grid_);
    if (renaming) {
        QMenu* file = addMenuBar(*this)->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
        file->setObjectName(QStringLiteral("mnuFile"));
        QAction* exit = file->addAction(QStringLiteral("終了(&E)"));
        exit->setObjectName(QStringLiteral("mnuExit"));
        connect(exit, &QAction::triggered, this, &QWidget::close);
    } else {
        grid_->setLocked(ui::CellBlock::columns(nameColumn, nameColumn), true);
        grid_->setBackground(ui::CellBlock::columns(nameColumn, nameColumn), readOnlyRowColor());
        grid_->setSelectionStyle(ui::SelectionStyle::SingleRow);
        connect(grid_, &ui::SpreadGrid::doubleClicked, this, [this](int row) {
            // Row 0 means no row, so only a double click on a real row chooses.
            if (row > 0)
                choose();
        });
        layout->addLayout(okCancelRow(*this, "cmdOK", "cmdCancel", [this] { choose(); }).row);
    }

    const auto masters = ReadNameMasters(NameMasterOrder::OutputOrder);
    if (!masters)
        data::ReportDatabaseErrors(data::masterConnection());
    const QList<NameMaster> list = masters.value_or(QList<NameMaster>());
    grid_->setRowCount(static_cast<int>(list.size()));
    for (int row = 1; row <= grid_->rowCount(); ++row) {
        grid_->setText(row, codeColumn, QString::number(list[row - 1].code));
        grid_->setText(row, nameColumn, list[row - 1].name);
    }
    grid_->setMinimumSize(gridWidth(*grid_), 320);
}

QWidget* ZelborMstGroupSet::Display(ChooserMode mode, const EditorOpener& editor) {
    // The dialog is a stack object, so its choice is read after exec returns and before the dialog
    // is destroyed.
    ZelborMstGroupSet chooser(mode);
    chooser.exec();
    const std::optional<qint16> code = chooser.choice();
    if (!code)
        return nullptr;
    if (mode == ChooserMode::Classification)
        return ZelborMstGroupSettei::Display(*code);
    return editor ? editor(*code) : nullptr;
}

void ZelborMstGroupSet::choose() {
    const int row = grid_->activeRow();
    // With no active row, OK acts as Cancel and choice_ stays empty.
    if (row == 0) {
        reject();
        return;
    }
    const auto code = static_cast<qint16>(grid_->text(row, codeColumn).toInt());
    const bool free = mode_ == ChooserMode::Editing
                          ? ChooseNameMasterForEditing(code, ui::messages())
                          : ChooseNameMaster(code, ui::messages());
    // A refusal keeps the dialog open with choice_ unset, so another master can be picked.
    if (!free)
        return;
    choice_ = code;
    accept();
}

bool ZelborMstGroupSet::rename() {
    // Ends any cell edit in progress, so the typed text is in the grid before the rows are read.
    grid_->stopEditing();
    QList<NameMasterName> rows;
    for (int row = 1; row <= grid_->rowCount(); ++row)
        rows.append({static_cast<qint16>(grid_->text(row, codeColumn).toInt()),
                     grid_->text(row, nameColumn)});
    const std::optional<int> failed = RenameNameMasters(rows, ui::messages());
    if (!failed)
        return true;
    // failed is the zero-based index of the rejected row, or negative when no row is named. Index
    // 2 moves the cursor to grid row 3.
    if (*failed >= 0)
        grid_->setActiveCell(*failed + 1, nameColumn);
    grid_->setFocus();
    return false;
}

void ZelborMstGroupSet::done(int result) {
    // Closing the window and Esc reach done through reject, as accept does. When the rename fails
    // in Renaming mode, the dialog stays open whatever the result.
    if (mode_ == ChooserMode::Renaming && !rename())
        return;
    QDialog::done(result);
}

} // namespace zelbor::masters
