/*
 * Builds the login window and hands its actions to the shell's login functions. buildControls lays
 * out the server, user, password and version fields. loadWindow fills the server list and the
 * version from the session. The event filter validates the server text when the focus leaves it,
 * which fills the user list. OK runs Login on the collected input, then either accepts the window
 * or moves the focus back to the refused field. The lock-clearing button runs its own check before
 * it opens dlgExclusiveClear, and Ctrl+Alt+S on the icon asks for the sa password and saves it.
 */
#include "shell/ui/dlgLogin.h"

#include "data/Session.h"
#include "shell/ui/ProgramIcon.h"
#include "shell/ui/dlgExclusiveClear.h"
#include "ui/BusyCursor.h"
#include "ui/Controls.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace zelbor::shell {

namespace {

// This is also the password box's maximum length, so typing or pasting past ten characters is cut
// off at ten.
constexpr int passwordLength = 10;

// A focus change between the window's own controls, not a drop-down list opening or another
// window (a message box) taking the focus.
bool movesWithinWindow(const QFocusEvent* event) {
    // Both reasons are excluded so that opening the server box's drop-down, or switching to a
    // message box, does not start a validation of its own.
    return event->reason() != Qt::PopupFocusReason &&
           event->reason() != Qt::ActiveWindowFocusReason;
}

} // namespace

dlgLogin::dlgLogin(const QString& programFolder, QWidget* parent)
    : QDialog(parent), programFolder_(programFolder) {
    setObjectName(QStringLiteral("dlgLogin"));
    setWindowTitle(QStringLiteral("ﾛｸﾞｲﾝ"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    buildControls();
    loadWindow();
    // The size is fixed from the size hint only after the controls are built and filled, so the
    // user cannot resize the window.
    setFixedSize(sizeHint());
}

void dlgLogin::buildControls() {
    picture_ = new QLabel;
    picture_->setObjectName(QStringLiteral("Picture1"));
    picture_->setPixmap(programIcon().pixmap(48, 48));
    // The icon must be able to take focus, and it is last in the tab order, because the shortcut
    // below has widget context and fires only while the icon has the focus.
    picture_->setFocusPolicy(Qt::StrongFocus);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setFixedSize(56, 56);
    auto* saShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), picture_);
    saShortcut->setContext(Qt::WidgetShortcut);
    connect(saShortcut, &QShortcut::activated, this, &dlgLogin::askSaPassword);

    cmbSrv_ = new QComboBox;
    cmbSrv_->setObjectName(QStringLiteral("cmbSrv"));
    // The box is editable so that a server not in the list can be typed. NoInsert keeps typed
    // names out of the items, which input() passes on as serverList.
    cmbSrv_->setEditable(true);
    cmbSrv_->setInsertPolicy(QComboBox::NoInsert);
    // The filter on both boxes drives server validation and sends the focus back from an empty
    // user list (see eventFilter).
    cmbSrv_->installEventFilter(this);
    cmbLogin_ = new QComboBox;
    cmbLogin_->setObjectName(QStringLiteral("cmbLogin"));
    cmbLogin_->installEventFilter(this);
    txtPassword_ = new QLineEdit;
    txtPassword_->setObjectName(QStringLiteral("txtPassword"));
    txtPassword_->setEchoMode(QLineEdit::Password);
    txtPassword_->setMaxLength(passwordLength);
    txtPassword_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    cmbVer_ = new QComboBox;
    cmbVer_->setObjectName(QStringLiteral("CmbVer"));
    cmbVer_->addItems({QStringLiteral("Ver.3"), QStringLiteral("Ver.4")});
    // The version takes effect when it is picked, not at login; the index is 0 or 1 because the
    // box has two items.
    connect(cmbVer_, &QComboBox::activated, this, [](int index) { ChangeHostVersion(index); });
    for (QComboBox* box : {cmbSrv_, cmbLogin_, cmbVer_})
        box->setMinimumWidth(200);

    cmdOK_ = new QPushButton(QStringLiteral("OK"));
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    connect(cmdOK_, &QPushButton::clicked, this, &dlgLogin::login);
    cmdCancel_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    cmdExclusive_ = new QPushButton(QStringLiteral("排他情報ｸﾘｱ"));
    cmdExclusive_->setObjectName(QStringLiteral("cmdExclusive"));
    connect(cmdExclusive_, &QPushButton::clicked, this, &dlgLogin::openLockClearing);
    // With auto-default off, focusing another button does not make it the default, so Enter keeps
    // triggering OK.
    for (QPushButton* button : {cmdOK_, cmdCancel_, cmdExclusive_})
        button->setAutoDefault(false);
    cmdOK_->setDefault(true);

    auto* heading = new QHBoxLayout;
    heading->addWidget(picture_);
    heading->addSpacing(8);
    heading->addWidget(new QLabel(QStringLiteral("ｻｰﾊﾞｰ名、ﾛｸﾞｲﾝ名を\n選択して下さい。")), 1);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->addWidget(ui::buddyLabel(QStringLiteral("ｻｰﾊﾞｰ  (&S)"), cmbSrv_), 0, 0);
    fields->addWidget(cmbSrv_, 0, 1);
    fields->addWidget(ui::buddyLabel(QStringLiteral("ﾛｸﾞｲﾝ  (&L)"), cmbLogin_), 1, 0);
    fields->addWidget(cmbLogin_, 1, 1);
    fields->addWidget(ui::buddyLabel(QStringLiteral("ﾊﾟｽﾜｰﾄﾞ(&P)"), txtPassword_), 2, 0);
    fields->addWidget(txtPassword_, 2, 1);
    fields->addWidget(ui::buddyLabel(QStringLiteral("Quelmar ﾊﾞｰｼﾞｮﾝ"), cmbVer_), 3, 0);
    fields->addWidget(cmbVer_, 3, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    buttons->addStretch(1);
    buttons->addWidget(cmdExclusive_);

    auto* body = new QHBoxLayout;
    body->addLayout(fields, 1);
    body->addSpacing(12);
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    layout->addLayout(heading);
    layout->addLayout(body);

    setTabOrder(cmbSrv_, cmbLogin_);
    setTabOrder(cmbLogin_, txtPassword_);
    setTabOrder(txtPassword_, cmbVer_);
    setTabOrder(cmbVer_, cmdOK_);
    setTabOrder(cmdOK_, cmdCancel_);
    setTabOrder(cmdCancel_, cmdExclusive_);
    setTabOrder(cmdExclusive_, picture_);
}

void dlgLogin::loadWindow() {
    // A HostVersion of 1 or less is used directly as the item index; anything larger leaves no
    // version selected.
    cmbVer_->setCurrentIndex(data::session().HostVersion <= 1 ? data::session().HostVersion : -1);
    const ServerList servers = LoadLoginWindow();
    cmbSrv_->addItems(servers.servers);
    cmbSrv_->setCurrentIndex(servers.selected);
    // With no preselected server, the editable text is also emptied explicitly, so that no stray
    // text is validated.
    if (servers.selected < 0)
        cmbSrv_->setEditText(QString());
    cmbSrv_->setFocus();
}

bool dlgLogin::eventFilter(QObject* watched, QEvent* event) {
    // The check is queued so that it runs after the focus has settled, which lets the cancel test
    // see where the focus really went. It is skipped while the server box itself still holds the
    // focus.
    if (watched == cmbSrv_ && event->type() == QEvent::FocusOut &&
        movesWithinWindow(static_cast<QFocusEvent*>(event)) && !cmbSrv_->hasFocus())
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Leaving for the cancel button connects to nothing.
                if (!cmdCancel_->hasFocus())
                    validateServerBox();
            },
            Qt::QueuedConnection);
    // The user list is of no use before a server gave one; runs after a pending validation.
    if (watched == cmbLogin_ && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // This is queued after any validation queued by the server box's focus-out, so
                // that validation may already have filled the list. Only if the list is still
                // empty does the focus go back.
                if (cmbLogin_->count() == 0 && cmbLogin_->hasFocus())
                    cmbSrv_->setFocus();
            },
            Qt::QueuedConnection);
    // The event is never consumed; both handlers only observe it.
    return QDialog::eventFilter(watched, event);
}

void dlgLogin::validateServerBox() {
    ServerValidation validation;
    {
        // The busy cursor is scoped to the call, so it is gone before any refusal moves the focus.
        ui::BusyCursor busy;
        validation = ValidateServerBox(cmbSrv_->currentText(), ui::messages());
    }
    // When nothing was checked, the current user list and password are left untouched.
    if (!validation.ran)
        return;
    // Both are cleared before the result is looked at, so a refused server leaves no users from an
    // earlier server.
    cmbLogin_->clear();
    txtPassword_->clear();
    if (validation.check != ServerCheck::Passed) {
        showRefusal({LoginRefusal::Server, validation.check});
        return;
    }
    cmbLogin_->addItems(validation.users);
    cmbLogin_->setCurrentIndex(validation.selectedUser);
}

LoginInput dlgLogin::input() const {
    LoginInput values;
    values.versionIndex = cmbVer_->currentIndex();
    values.serverText = cmbSrv_->currentText();
    // Every item of the server box is sent, not only the chosen one.
    for (int i = 0; i < cmbSrv_->count(); ++i)
        values.serverList.append(cmbSrv_->itemText(i));
    // With no user item selected, userName stays unset rather than empty.
    if (cmbLogin_->currentIndex() >= 0)
        values.userName = cmbLogin_->currentText();
    values.password = txtPassword_->text();
    values.programFolder = programFolder_;
    return values;
}

// A user refusal focuses the user list. Every other refusal focuses the server box, and for an
// unreachable server its text is also erased so it has to be typed again.
void dlgLogin::showRefusal(const LoginVerdict& verdict) {
    if (verdict.refusal == LoginRefusal::User) {
        cmbLogin_->setFocus();
        return;
    }
    if (verdict.server == ServerCheck::Unreachable)
        cmbSrv_->setEditText(QString());
    cmbSrv_->setFocus();
}

void dlgLogin::login() {
    LoginVerdict verdict;
    {
        ui::BusyCursor busy;
        verdict = Login(input(), ui::messages());
    }
    // Any refusal keeps the window open; only a verdict of None accepts it.
    if (verdict.refusal != LoginRefusal::None) {
        showRefusal(verdict);
        return;
    }
    accept();
}

void dlgLogin::openLockClearing() {
    const LoginInput values = input();
    // userName is dereferenced below, so a verdict of None here must come with a selected user.
    const LoginVerdict verdict = CheckBeforeLockClearing(values, ui::messages());
    if (verdict.refusal != LoginRefusal::None) {
        showRefusal(verdict);
        return;
    }
    // The clearing window gets the trimmed user name and runs modally over this window.
    dlgExclusiveClear clearing(values.userName->trimmed(), this);
    clearing.exec();
}

void dlgLogin::askSaPassword() {
    QInputDialog box(this);
    box.setObjectName(QStringLiteral("saPasswordBox"));
    box.setWindowTitle(defaultMessageTitle());
    box.setLabelText(QStringLiteral("'sa'のパスワードを入力して下さい。"));
    box.setTextEchoMode(QLineEdit::Password);
    // The box is prefilled with the password the session holds now.
    box.setTextValue(data::session().saPassword);
    const bool entered = box.exec() == QDialog::Accepted;
    // Cancelling passes an empty string to SaveSaPassword, not the previous value.
    SaveSaPassword(entered ? box.textValue() : QString());
}

} // namespace zelbor::shell
