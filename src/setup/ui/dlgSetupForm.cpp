/*
 * Builds the installer window and runs one installation from its OK button. The constructor fills
 * the drive list from ListFixedDrives and preselects the drive SelectInstalledDrive finds.
 * install() passes InstallUpdate a progress callback that switches the window into a busy state.
 * While busy_ holds a busy cursor, closeEvent and reject refuse to close the window.
 */
#include "setup/ui/dlgSetupForm.h"

#include "setup/UpdateInstaller.h"
#include "ui/Fonts.h"
#include "ui/Messages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelbor::setup {

namespace {

const QString chooseDriveText = QStringLiteral("ﾓﾙﾃｨｶのｾｯﾄｱｯﾌﾟされているﾄﾞﾗｲﾌﾞを選択して下さい。");

} // namespace

dlgSetupForm::dlgSetupForm(QString sourceFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      sourceFolder_(std::move(sourceFolder)) {
    setObjectName(QStringLiteral("dlgSetupForm"));
    setWindowTitle(setupTitle);
    setFont(ui::gothicFont(9));

    auto* label1 = new QLabel(QStringLiteral("修正情報のｾｯﾄｱｯﾌﾟを開始します。"));
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setFont(ui::gothicFont(14.25));
    lblmsg_ = new QLabel(chooseDriveText);
    lblmsg_->setObjectName(QStringLiteral("lblmsg"));
    lblmsg_->setFont(ui::gothicFont(11.25));
    lblmsg_->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    drv_ = new QComboBox;
    drv_->setObjectName(QStringLiteral("Drv"));
    drv_->setFont(ui::gothicFont(12));
    drv_->setMinimumWidth(120);

    auto* comOK = new QPushButton(QStringLiteral("OK"));
    comOK->setObjectName(QStringLiteral("ComOK"));
    comOK->setDefault(true);
    connect(comOK, &QPushButton::clicked, this, &dlgSetupForm::install);
    auto* comCan = new QPushButton(QStringLiteral("終了"));
    comCan->setObjectName(QStringLiteral("ComCan"));
    comCan->setAutoDefault(false);
    connect(comCan, &QPushButton::clicked, this, &QDialog::close);

    auto* driveRow = new QHBoxLayout;
    driveRow->addWidget(drv_);
    driveRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(comOK);
    buttons->addWidget(comCan);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    layout->addWidget(label1);
    layout->addWidget(lblmsg_);
    layout->addLayout(driveRow);
    layout->addLayout(buttons);
    // Taken from the finished layout's size hint, so it must come after every widget has been
    // added.
    setFixedSize(sizeHint());

    const QStringList drives = ListFixedDrives();
    drv_->addItems(drives);
    // A -1 from SelectInstalledDrive leaves nothing selected; currentText() is then empty and
    // InstallUpdate treats it as a drive without an installation.
    drv_->setCurrentIndex(SelectInstalledDrive(drives));
}

void dlgSetupForm::install() {
    InstallContext context{ui::messages()};
    // Any non-empty caption turns the busy state on, and an empty one turns it off.
    context.progress.caption = [this](const QString& text) { showWorking(!text.isEmpty()); };
    const InstallOutcome outcome = InstallUpdate(context, drv_->currentText(), sourceFolder_);
    // Resets the window even when the work ended without an empty caption, so it is usable again
    // after NotInstalled or GaveUp.
    showWorking(false);
    if (outcome == InstallOutcome::Installed || outcome == InstallOutcome::Failed)
        close();
}

void dlgSetupForm::showWorking(bool working) {
    // The presence of busy_ is the state itself; a repeated caption in the same state does
    // nothing.
    if (working == busy_.has_value())
        return;
    if (working)
        busy_.emplace();
    else
        busy_.reset();
    lblmsg_->setText(working ? QStringLiteral("修正情報セットアップ中") : chooseDriveText);
    setEnabled(!working);
    // InstallUpdate runs before install() returns to the event loop, so a scheduled update would
    // only appear after the work.
    repaint();
}

void dlgSetupForm::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape arrives here rather than in closeEvent, so it is refused the same way while busy.
void dlgSetupForm::reject() {
    if (!busy_)
        QDialog::reject();
}

} // namespace zelbor::setup
