#pragma once

#include "shell/Login.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelbor::shell {

// The login window: server, host version, user and password. Accepted after a successful
// login; the session then holds the user and the login records are taken.
class dlgLogin : public QDialog {
    Q_OBJECT
public:
    explicit dlgLogin(const QString& programFolder, QWidget* parent = nullptr);

    // Runs when the focus leaves the server box; a text validated before is not checked again.
    void validateServerBox();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void loadWindow();
    LoginInput input() const;
    // Where the focus goes after a refusal.
    void showRefusal(const LoginVerdict& verdict);
    void login();
    void openLockClearing();
    void askSaPassword();

    QString programFolder_;
    QLabel* picture_;
    QComboBox* cmbSrv_;
    QComboBox* cmbLogin_;
    QLineEdit* txtPassword_;
    QComboBox* cmbVer_;
    QPushButton* cmdOK_;
    QPushButton* cmdCancel_;
    QPushButton* cmdExclusive_;
};

} // namespace zelbor::shell
