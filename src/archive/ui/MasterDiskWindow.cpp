/*
 * A dialog base shared by the master save and load windows. It lays out a drive list, a locked
 * two-column grid with one-based rows and columns, and OK and "ｷｬﾝｾﾙ" buttons. onOk is left to the
 * derived window, which calls runOperation. While an operation runs, `working_` disables the
 * controls and makes closeEvent and reject ignore every close request. The window deletes itself
 * once it closes.
 */
#include "archive/ui/MasterDiskWindow.h"

#include "archive/ui/dlgRepairMsg.h"
#include "ui/BusyCursor.h"
#include "ui/Controls.h"
#include "ui/FolderLists.h"
#include "ui/Messages.h"
#include "ui/SpreadGrid.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace zelbor::archive {

MasterDiskWindow::MasterDiskWindow(const QString& objectName, const QString& caption,
                                   const QString& okText, const QString& driveLabel,
                                   QWidget* parent)
    : QDialog(parent) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);

    drive1_ = new ui::DriveList;
    drive1_->setObjectName(QStringLiteral("Drive1"));
    drive1_->setMinimumWidth(160);

    vaSpread1_ = new ui::SpreadGrid;
    vaSpread1_->setObjectName(QStringLiteral("vaSpread1"));
    vaSpread1_->setColumnCount(2);
    vaSpread1_->setColumnHeader(1, QStringLiteral("マスターファイル"));
    vaSpread1_->setColumnHeader(2, QStringLiteral("更新日付"));
    vaSpread1_->setColumnWidth(1, 46);
    vaSpread1_->setColumnWidth(2, 15);
    vaSpread1_->setLocked(ui::CellBlock::everything(), true);
    vaSpread1_->setSelectionStyle(ui::SelectionStyle::SingleRow);
    vaSpread1_->setMinimumSize(480, 170);

    cmdOK_ = new QPushButton(okText);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setDefault(true);
    connect(cmdOK_, &QPushButton::clicked, this, [this] { onOk(); });
    cmdCancel_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setAutoDefault(false);
    // Cancel goes through close(), so closeEvent blocks it while an operation runs.
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::close);

    auto* driveRow = new QHBoxLayout;
    driveRow->setSpacing(10);
    driveRow->addWidget(ui::buddyLabel(driveLabel, drive1_));
    driveRow->addWidget(drive1_);
    driveRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);

    layout_ = new QGridLayout(this);
    layout_->setContentsMargins(16, 14, 16, 14);
    layout_->setVerticalSpacing(10);
    layout_->addLayout(driveRow, 0, 0, 1, 2);
    layout_->addWidget(vaSpread1_, 1, 0, 1, 2);
    layout_->addLayout(buttons, 2, 1);
}

QString MasterDiskWindow::chosenDrive() const {
    const QChar letter = drive1_->drive();
    // A null letter means no drive is chosen, which gives an empty string rather than ":".
    return letter.isNull() ? QString() : QString(letter) + QLatin1Char(':');
}

QString MasterDiskWindow::activeName() const {
    const int row = vaSpread1_->activeRow();
    // Grid rows start at 1, so an active row of 0 or less means no row.
    return row > 0 ? vaSpread1_->text(row, 1) : QString();
}

void MasterDiskWindow::showListing(const ArchiveFileListing& listing) {
    // The grid is emptied first, so a failed listing leaves it with no rows.
    vaSpread1_->setRowCount(0);
    if (listing.error != platform::FileError::None) {
        ui::messages().inform(platform::describe(listing.error), MessageIcon::None);
        return;
    }
    vaSpread1_->setRowCount(static_cast<int>(listing.rows.size()));
    for (int row = 1; row <= vaSpread1_->rowCount(); ++row) {
        vaSpread1_->setText(row, 1, listing.rows[row - 1].name);
        vaSpread1_->setText(row, 2, listing.rows[row - 1].date);
    }
    // The first row is made active so that activeName has a name without a click.
    if (vaSpread1_->rowCount() > 0)
        vaSpread1_->setActiveCell(1, 1);
}

void MasterDiskWindow::runOperation(
    const std::function<ArchiveOutcome(MasterArchiveContext&)>& operation, const Progress& status) {
    // The copy window is shown over this dialog for the operation to use.
    MasterArchiveContext context{ui::messages(), status, dlgRepairMsg::over(*this)};
    ArchiveOutcome outcome = ArchiveOutcome::NotStarted;
    {
        // The busy cursor's scope ends before close(), so the pointer is restored first.
        const ui::BusyCursor busy;
        setWorking(true);
        outcome = operation(context);
        // The copy window is hidden here in case the operation returned while it was still shown.
        context.copyWindow.hide();
        setWorking(false);
    }
    // NotStarted means the operation refused before it changed anything, so the window stays open.
    // Every other outcome closes it.
    if (outcome != ArchiveOutcome::NotStarted)
        close();
}

void MasterDiskWindow::setWorking(bool working) {
    working_ = working;
    cmdOK_->setEnabled(!working);
    cmdCancel_->setEnabled(!working);
    drive1_->setEnabled(!working);
}

void MasterDiskWindow::closeEvent(QCloseEvent* event) {
    if (working_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void MasterDiskWindow::reject() {
    if (!working_)
        QDialog::reject();
}

} // namespace zelbor::archive
