#pragma once

#include "ui/OutputFileDialog.h"

namespace zelbor::work {

// "内訳書交換書式ﾌｧｲﾙ出力": writes the work database open on workConnection as a breakdown
// exchange workbook. Modal, over the editor that opened it.
class ZelborDataConv : public ui::OutputFileDialog {
    Q_OBJECT
public:
    ZelborDataConv(const QString& workDatabase, QWidget* owner);

    // Shows the window with the default path until it closes.
    static void Display(const QString& workDatabase, QWidget* owner);

protected:
    bool output() override;
};

} // namespace zelbor::work
