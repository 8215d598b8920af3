#pragma once

#include <QDialog>
#include <QList>

class QGridLayout;
class QLineEdit;
class QRadioButton;

namespace zelbor {
class Prompter;
}

namespace zelbor::shell {

// Shown by a start that finds no installation it can use: either a new installation with a
// server on this PC, or one that uses an existing server's share. Accepted only once the
// installation exists; closing it makes nothing.
class dlgFirstStart : public QDialog {
    Q_OBJECT
public:
    explicit dlgFirstStart(Prompter& prompter, QWidget* parent = nullptr);

private:
    void addRow(QGridLayout* grid, QWidget* label, QWidget* field, QList<QWidget*>* rows);
    void showRowsOf(int choice);
    QWidget* folderRow(QLineEdit* edit);
    void create();

    Prompter& prompter_;
    QRadioButton* optLocal_;
    QRadioButton* optJoin_;
    QList<QWidget*> localRows_;
    QList<QWidget*> joinRows_;
    QLineEdit* txtAdminName_;
    QLineEdit* txtPassword_;
    QLineEdit* txtPasswordAgain_;
    QLineEdit* txtServerFolder_;
    QLineEdit* txtServerName_;
    QLineEdit* txtShareRoot_;
    QLineEdit* txtHostFolder_;
    QLineEdit* txtRemovableFolder_;
};

} // namespace zelbor::shell
