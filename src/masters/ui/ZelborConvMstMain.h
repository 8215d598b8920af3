#pragma once

#include "masters/NameMasters.h"
#include "masters/ui/MasterWindowSupport.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QRadioButton;

namespace zelbor::masters {

// "RIBC複合単価ﾌｧｲﾙ取込": reads a RIBC code table into a new name master or over an existing
// one. Holds status 64 on the conversion master database while it is open.
class ZelborConvMstMain : public QDialog {
    Q_OBJECT
public:
    // Loads the window: takes its record, fills the list of name masters, selects the new
    // master. Deletes itself when it closes.
    explicit ZelborConvMstMain(QWidget* parent = nullptr);

    static ZelborConvMstMain* Display();

    // "参照": the file dialog's choice goes into the file box.
    void browse();

public slots:
    void done(int result) override;

private:
    void chooseMode();
    void runImport();

    QLineEdit* ImText1_;
    QRadioButton* optNew_;
    QRadioButton* optExisting_;
    QLineEdit* Text1_;
    QComboBox* Combo1_;
    QGroupBox* Frame8_;
    QRadioButton* optUpdateNames_;
    QRadioButton* optKeepNames_;
    QProgressBar* PgBar_;
    QList<NameMaster> masters_;
    WindowRecord record_;
};

} // namespace zelbor::masters
