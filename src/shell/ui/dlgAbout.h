#pragma once

#include <QDialog>

namespace zelbor::shell {

// The version information window: title, product version, the logged-in user.
class dlgAbout : public QDialog {
    Q_OBJECT
public:
    explicit dlgAbout(QWidget* parent = nullptr);
};

} // namespace zelbor::shell
