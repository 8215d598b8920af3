/*
 * A modal dialog for clearing exclusive-use records: a combo box lists the entries from
 * ReadLockClearingList, and OK passes the chosen index to ClearChosenLocks. The list stays in
 * list_, so the index refers back to the same entries that were read. The dialog closes only when
 * ClearChosenLocks answers LockClearing::Close; any other answer leaves it open for another
 * choice.
 */
#include "shell/ui/dlgExclusiveClear.h"

#include "ui/Controls.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace zelbor::shell {

dlgExclusiveClear::dlgExclusiveClear(const QString& loginName, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgExclusiveClear"));
    setWindowTitle(QStringLiteral("排他情報ｸﾘｱ"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    cmbLogin_ = new QComboBox;
    cmbLogin_->setObjectName(QStringLiteral("cmbLogin"));
    cmbLogin_->setMinimumWidth(220);
    auto* cmdOK = new QPushButton(QStringLiteral("OK"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    // OK goes to clearLocks rather than accept, so the dialog stays open unless clearing says it
    // may close.
    connect(cmdOK, &QPushButton::clicked, this, &dlgExclusiveClear::clearLocks);
    auto* cmdCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(12);
    layout->addWidget(new QLabel(QStringLiteral("排他情報をｸﾘｱするﾛｸﾞｲﾝを選択して下さい。")), 0, 0,
                      1, 2);
    layout->addWidget(ui::buddyLabel(QStringLiteral("ﾛｸﾞｲﾝ"), cmbLogin_), 1, 0);
    layout->addWidget(cmbLogin_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons, 2, 0, 1, 2);

    // The list is read once and opens on the entry the reader marks as selected for the given
    // login name.
    list_ = ReadLockClearingList(loginName, ui::messages());
    cmbLogin_->addItems(list_.entries);
    cmbLogin_->setCurrentIndex(list_.selected);
    setFixedSize(sizeHint());
}

void dlgExclusiveClear::clearLocks() {
    // The combo box index is passed unchanged and matches list_.entries, since the box was filled
    // from that same list.
    if (ClearChosenLocks(list_, cmbLogin_->currentIndex(), ui::messages()) == LockClearing::Close)
        accept();
}

} // namespace zelbor::shell
