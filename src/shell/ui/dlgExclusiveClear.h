#pragma once

#include "shell/Login.h"

#include <QDialog>

class QComboBox;

namespace zelbor::shell {

// Clears the exclusive-use records of one user, or of everybody.
class dlgExclusiveClear : public QDialog {
    Q_OBJECT
public:
    // The list opens on the given login name.
    explicit dlgExclusiveClear(const QString& loginName, QWidget* parent = nullptr);

private:
    void clearLocks();

    LockClearingList list_;
    QComboBox* cmbLogin_;
};

} // namespace zelbor::shell
