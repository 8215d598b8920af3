#pragma once

#include "ui/BusyCursor.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;

namespace zelbor::setup {

// "ﾓﾙﾃｨｶ 修正情報": the update installer's one window. The person picks the drive of the
// installation and starts the update; the program ends when the window closes.
class dlgSetupForm : public QDialog {
    Q_OBJECT
public:
    // `sourceFolder`: where the update set is read from, the folder of the running program.
    explicit dlgSetupForm(QString sourceFolder, QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void install();
    void showWorking(bool working);

    QString sourceFolder_;
    QLabel* lblmsg_;
    QComboBox* drv_;
    std::optional<ui::BusyCursor> busy_;
};

} // namespace zelbor::setup
