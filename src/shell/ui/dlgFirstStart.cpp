/*
 * A dialog for a start that finds no usable installation: the user picks a server on this PC or
 * another PC's server, and the radio buttons show only the rows belonging to that choice. Every
 * row goes into one grid through addRow; rows recorded in localRows_ or joinRows_ are shown or
 * hidden by showRowsOf, while the host and removable folder rows stay visible for both choices.
 * create turns the trimmed field texts into a NewInstallation or a JoinedServer and hands it to
 * SetUpInstallation with the prompter, accepting the dialog only when that succeeds.
 */
#include "shell/ui/dlgFirstStart.h"

#include "platform/Interaction.h"
#include "shell/Installation.h"
#include "ui/Controls.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelbor::shell {

namespace {

// Gives every text field the same minimum width so the grid's field column lines up.
QLineEdit* lineEdit(const QString& name, const QString& text = QString()) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(name);
    edit->setMinimumWidth(320);
    return edit;
}

QLineEdit* passwordEdit(const QString& name) {
    QLineEdit* edit = lineEdit(name);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Trims the text and converts native separators to '/'; on Windows "  D:\data " becomes "D:/data".
QString nativePath(const QLineEdit* edit) {
    return QDir::fromNativeSeparators(edit->text().trimmed());
}

} // namespace

dlgFirstStart::dlgFirstStart(Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter) {
    setObjectName(QStringLiteral("dlgFirstStart"));
    setWindowTitle(QStringLiteral("RIBC変換 インストールの作成"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Defaults for the local case prefill the admin name and the server, host and removable
    // folders; server name and share root start empty.
    const NewInstallation local = defaultNewInstallation();
    txtAdminName_ = lineEdit(QStringLiteral("txtAdminName"), local.adminName);
    txtPassword_ = passwordEdit(QStringLiteral("txtPassword"));
    txtPasswordAgain_ = passwordEdit(QStringLiteral("txtPasswordAgain"));
    txtServerFolder_ = lineEdit(QStringLiteral("txtServerFolder"), local.serverFolder);
    txtServerName_ = lineEdit(QStringLiteral("txtServerName"));
    txtShareRoot_ = lineEdit(QStringLiteral("txtShareRoot"));
    txtHostFolder_ = lineEdit(QStringLiteral("txtHostFolder"), local.hostFolder);
    txtRemovableFolder_ = lineEdit(QStringLiteral("txtRemovableFolder"), local.removableFolder);
    txtRemovableFolder_->setPlaceholderText(QStringLiteral("なし"));

    auto* intro = new QLabel(
        QStringLiteral("このPCにはRIBC変換の使えるインストールがありません。\n"
                       "このPCにサーバーを作るか、他のPCのサーバーを使うかを選んで下さい。"));
    optLocal_ = new QRadioButton(QStringLiteral("このPCにサーバーを作成する(&L)"));
    optLocal_->setObjectName(QStringLiteral("optLocal"));
    optLocal_->setChecked(true);
    optJoin_ = new QRadioButton(QStringLiteral("他のPCのサーバーを使う(&J)"));
    optJoin_->setObjectName(QStringLiteral("optJoin"));
    auto* choice = new QButtonGroup(this);
    // Ids 0 and 1 are the values showRowsOf compares against.
    choice->addButton(optLocal_, 0);
    choice->addButton(optJoin_, 1);

    auto* fields = new QGridLayout;
    fields->setContentsMargins(24, 4, 0, 4);
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(6);
    addRow(fields, ui::buddyLabel(QStringLiteral("管理者のﾕｰｻﾞｰ名(&N)"), txtAdminName_),
           txtAdminName_, &localRows_);
    addRow(fields, ui::buddyLabel(QStringLiteral("ﾊﾟｽﾜｰﾄﾞ(&P)"), txtPassword_), txtPassword_,
           &localRows_);
    addRow(fields, ui::buddyLabel(QStringLiteral("ﾊﾟｽﾜｰﾄﾞの確認"), txtPasswordAgain_),
           txtPasswordAgain_, &localRows_);
    // Folder rows get plain labels, not buddy labels, because the field is a composite widget
    // holding an edit and a browse button.
    addRow(fields, new QLabel(QStringLiteral("サーバーのフォルダ (D:)")),
           folderRow(txtServerFolder_), &localRows_);
    addRow(fields, ui::buddyLabel(QStringLiteral("サーバー名(&S)"), txtServerName_), txtServerName_,
           &joinRows_);
    addRow(fields, new QLabel(QStringLiteral("サーバーのフォルダ")), folderRow(txtShareRoot_),
           &joinRows_);
    auto* hint = new QLabel(QStringLiteral("サーバーのPCが共有するフォルダを、このPCに"
                                           "マウントした場所で指定して下さい。"));
    // An empty label fills the label column, so the hint sits under the field and hides with the
    // other join rows.
    addRow(fields, new QLabel, hint, &joinRows_);
    // A null list keeps this row out of both groups, so it is shown whichever choice is made.
    addRow(fields, new QLabel(QStringLiteral("ホストのフォルダ (C:)")), folderRow(txtHostFolder_),
           nullptr);
    addRow(fields, new QLabel(QStringLiteral("ﾌﾛｯﾋﾟｰのフォルダ (A:)")),
           folderRow(txtRemovableFolder_), nullptr);
    connect(choice, &QButtonGroup::idClicked, this, &dlgFirstStart::showRowsOf);
    // Called once here to match optLocal_, which starts checked; afterwards only idClicked
    // switches the rows.
    showRowsOf(0);

    auto* cmdCreate = new QPushButton(QStringLiteral("作成"));
    cmdCreate->setObjectName(QStringLiteral("cmdCreate"));
    cmdCreate->setDefault(true);
    connect(cmdCreate, &QPushButton::clicked, this, &dlgFirstStart::create);
    auto* cmdCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCreate);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    layout->addWidget(intro);
    layout->addWidget(optLocal_);
    layout->addWidget(optJoin_);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

// rowCount gives a row below those already placed, so rows appear in call order. When a list is
// given, both label and field are added to it so they hide together.
void dlgFirstStart::addRow(QGridLayout* grid, QWidget* label, QWidget* field,
                           QList<QWidget*>* rows) {
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    if (rows)
        *rows << label << field;
}

// Each widget's visibility is set on every call, so switching back and forth always leaves exactly
// one group visible.
void dlgFirstStart::showRowsOf(int choice) {
    for (QWidget* widget : std::as_const(localRows_))
        widget->setVisible(choice == 0);
    for (QWidget* widget : std::as_const(joinRows_))
        widget->setVisible(choice == 1);
}

// Wraps an edit with a browse button named after it, e.g. "txtHostFolderBrowse". The folder dialog
// starts at the field's current text; cancelling returns an empty string, so the field keeps its
// text, and a chosen folder is written back with native separators.
QWidget* dlgFirstStart::folderRow(QLineEdit* edit) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    auto* browse = new QPushButton(QStringLiteral("参照..."));
    browse->setObjectName(edit->objectName() + QStringLiteral("Browse"));
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, [this, edit] {
        const QString folder =
            QFileDialog::getExistingDirectory(this, QStringLiteral("フォルダの選択"), edit->text());
        if (!folder.isEmpty())
            edit->setText(QDir::toNativeSeparators(folder));
    });
    layout->addWidget(browse);
    return row;
}

// Only the local choice has passwords, so only it compares them; a mismatch warns, focuses the
// confirmation field and keeps the dialog open without calling SetUpInstallation.
void dlgFirstStart::create() {
    bool made = false;
    if (optLocal_->isChecked()) {
        if (txtPassword_->text() != txtPasswordAgain_->text()) {
            prompter_.inform(QStringLiteral("ﾊﾟｽﾜｰﾄﾞが確認と一致しません。"), MessageIcon::Warning);
            txtPasswordAgain_->setFocus();
            return;
        }
        made = SetUpInstallation(
            NewInstallation{nativePath(txtHostFolder_), nativePath(txtServerFolder_),
                            nativePath(txtRemovableFolder_), txtAdminName_->text().trimmed(),
                            txtPassword_->text()},
            prompter_);
    } else {
        made = SetUpInstallation(JoinedServer{txtServerName_->text().trimmed(),
                                              nativePath(txtShareRoot_), nativePath(txtHostFolder_),
                                              nativePath(txtRemovableFolder_)},
                                 prompter_);
    }
    // On failure the dialog stays open with the fields as entered, so the user can correct them
    // and try again.
    if (made)
        accept();
}

} // namespace zelbor::shell
