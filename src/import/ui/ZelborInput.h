#pragma once

#include "import/NameImportSettings.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;

namespace zelbor::import {

// "細目名称取込設定": how the next imports compose the names of summary and detail rows, kept
// in the management database's 細目名称入力条件. OK saves and closes, ｷｬﾝｾﾙ closes.
class ZelborInput : public QDialog {
    Q_OBJECT
public:
    explicit ZelborInput(QWidget* parent = nullptr);

    NameSettingsChoices choices() const;

private:
    void showChoices(const NameSettingsChoices& choices);
    void enableGroups();
    void save();

    QButtonGroup* optSName_;
    QButtonGroup* optSNameSp_;
    QButtonGroup* optMName1_;
    std::array<QButtonGroup*, 4> blankGroups_{};
    QButtonGroup* optMName2_;
    std::array<QGroupBox*, 5> frmMName_{};
};

} // namespace zelbor::import
