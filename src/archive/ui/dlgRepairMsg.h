#pragma once

#include "archive/MasterArchive.h"

#include <QDialog>

namespace zelbor::archive {

// The small window shown while database files are copied: its caller's caption, a message and a
// busy indicator. It belongs to its caller, so it never outlives it.
class dlgRepairMsg : public QDialog {
    Q_OBJECT
public:
    dlgRepairMsg(const QString& caption, const QString& message, QWidget* caller);

    // The copy window of an operation, shown over `caller`: open puts up a new one (painted
    // before the copy starts), close takes it away.
    static CopyWindow over(QWidget& caller);
};

} // namespace zelbor::archive
