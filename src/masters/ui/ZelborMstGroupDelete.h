#pragma once

#include "masters/NameMasters.h"

#include <QDialog>

class QPushButton;

namespace zelbor::ui {
class SpreadGrid;
}

namespace zelbor::masters {

// "複合単価名称ﾏｽﾀｰ削除": deletes name masters with all their rows, one at a time; stays open for
// further deletions. Holds no record of its own.
class ZelborMstGroupDelete : public QDialog {
    Q_OBJECT
public:
    // Loads the list of name masters. Deletes itself when it closes.
    explicit ZelborMstGroupDelete(QWidget* parent = nullptr);

    static ZelborMstGroupDelete* Display();

private:
    void deleteCurrent();

    ui::SpreadGrid* grid_;
    QPushButton* cmdOK_;
    QPushButton* cmdCancel_;
    QList<NameMaster> masters_; // in the rows' order
};

} // namespace zelbor::masters
