/*
 * A dialog for choosing the output folder: a path box, a drive list and a directory list kept in
 * step, with acceptedText_ holding the last text the box accepted. It opens on the folder from
 * ReadOutputFolder, falling back to the session's hostTopPath, and OK passes the text to
 * SaveOutputFolder, closing unless that answers KeptOpen. Because the dialog deletes itself on
 * close, Cancel and a successful save both free it.
 */
#include "shell/ui/dlgFolder.h"

#include "data/Session.h"
#include "shell/OutputFolder.h"
#include "ui/Controls.h"
#include "ui/FolderLists.h"
#include "ui/Messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zelbor::shell {

namespace {

// Typing stops here; a longer path can still come from the lists.
constexpr qsizetype typedLength = 50;

} // namespace

// The user number is taken from the session when the dialog opens and is the one save uses.
dlgFolder::dlgFolder(QWidget* parent) : QDialog(parent), userNumber_(data::session().userNumber) {
    setObjectName(QStringLiteral("dlgFolder"));
    setWindowTitle(QStringLiteral("内訳書交換書式ﾌｧｲﾙ出力ﾌｫﾙﾀﾞ設定"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);

    text1_ = new QLineEdit;
    text1_->setObjectName(QStringLiteral("Text1"));
    // textEdited fires only on user edits, not on setText, so limitTyping sees only typing.
    connect(text1_, &QLineEdit::textEdited, this, &dlgFolder::limitTyping);
    drive1_ = new ui::DriveList;
    drive1_->setObjectName(QStringLiteral("Drive1"));
    connect(drive1_, &ui::DriveList::driveChosen, this, &dlgFolder::chooseDrive);
    dir1_ = new ui::DirectoryList;
    dir1_->setObjectName(QStringLiteral("Dir1"));
    dir1_->setMinimumSize(300, 200);
    // Both selecting and opening a folder copy its path into the box.
    connect(dir1_, &ui::DirectoryList::folderSelected, this, &dlgFolder::setPathText);
    connect(dir1_, &ui::DirectoryList::folderOpened, this, &dlgFolder::setPathText);

    auto* cmdOk = new QPushButton(QStringLiteral("OK"));
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, &dlgFolder::save);
    auto* cmdCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(8);
    layout->addWidget(ui::buddyLabel(QStringLiteral("ﾊﾟｽ名"), text1_), 0, 0);
    layout->addWidget(text1_, 0, 1);
    layout->addWidget(ui::buddyLabel(QStringLiteral("ﾄﾞﾗｲﾌﾞ選択"), drive1_), 1, 0);
    layout->addWidget(drive1_, 1, 1);
    layout->addWidget(ui::buddyLabel(QStringLiteral("ﾃﾞｨﾚｸﾄﾘ選択"), dir1_), 2, 0, Qt::AlignTop);
    layout->addWidget(dir1_, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons, 3, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    setMinimumWidth(460);

    // If neither folder can be set in the directory list, the lists keep their defaults and the
    // box stays empty.
    if (!showFolder(ReadOutputFolder()))
        showFolder(data::session().hostTopPath);
}

// Shows the folder in the directory list, then the box. The drive list follows only when the
// second character is a colon, e.g. "D:\out" selects drive D, while a path without a drive letter
// moves the directory list alone.
bool dlgFolder::showFolder(const QString& folder) {
    const QString trimmed = folder.trimmed();
    if (!dir1_->setPath(trimmed))
        return false;
    if (trimmed.size() >= 2 && trimmed[1] == QLatin1Char(':'))
        drive1_->setDrive(trimmed[0]);
    setPathText(trimmed);
    return true;
}

// Recording the text as accepted lets a path chosen from the lists exceed the typing limit without
// being reverted later.
void dlgFolder::setPathText(const QString& text) {
    acceptedText_ = text;
    text1_->setText(text);
}

// Reverts only when the text is over 50 characters and has grown, so a long path can still be
// shortened. Example: 50 accepted characters, one typed with the cursor at 51, gives 51
// characters, so the old text returns and the cursor goes to 51 - 1 = 50.
void dlgFolder::limitTyping(const QString& text) {
    if (text.size() > typedLength && text.size() > acceptedText_.size()) {
        const int cursor =
            text1_->cursorPosition() - static_cast<int>(text.size() - acceptedText_.size());
        text1_->setText(acceptedText_);
        text1_->setCursorPosition(cursor);
        return;
    }
    acceptedText_ = text;
}

// A drive whose root cannot be set in the directory list shows a message and empties the box;
// otherwise the box takes the list's selected path.
void dlgFolder::chooseDrive(QChar letter) {
    if (!dir1_->setPath(QString(letter) + QStringLiteral(":\\"))) {
        ui::messages().ask({QStringLiteral("ﾄﾞﾗｲﾌﾞに接続できませんでした"), MessageIcon::None,
                            MessageButtons::Ok, MessageAnswer::Ok, QStringLiteral("確認")});
        setPathText(QString());
        return;
    }
    setPathText(dir1_->selectedPath());
}

// The directory list is first moved to the typed path; the box's text is then passed to
// SaveOutputFolder as it stands.
void dlgFolder::save() {
    dir1_->setPath(text1_->text().trimmed());
    if (SaveOutputFolder(userNumber_, text1_->text(), ui::messages()) != FolderSave::KeptOpen)
        close();
}

} // namespace zelbor::shell
