#pragma once

#include "masters/NameMasters.h"
#include "masters/ui/MasterWindowSupport.h"

#include <QDialog>

class QComboBox;
class QProgressBar;

namespace zelbor::masters {

// "複合単価名称ﾏｽﾀｰ連動": copies the conversion rows of one name master into another. Holds
// status 64 on the conversion master database while it is open.
class ZelborTankaMstRendo : public QDialog {
    Q_OBJECT
public:
    // Loads the window: takes its record and fills both lists. Deletes itself when it closes.
    explicit ZelborTankaMstRendo(QWidget* parent = nullptr);

    static ZelborTankaMstRendo* Display();

public slots:
    void done(int result) override;

private:
    std::optional<NameMaster> chosen(const QComboBox* combo) const;
    void link();

    QComboBox* Combo1_;
    QComboBox* Combo2_;
    QProgressBar* ProgressBar1_;
    QList<NameMaster> masters_;
    WindowRecord record_;
};

} // namespace zelbor::masters
