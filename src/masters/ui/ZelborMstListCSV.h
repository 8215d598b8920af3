#pragma once

#include "ui/OutputFileDialog.h"

namespace zelbor::masters {

// "複合単価名称ﾏｽﾀｰﾘｽﾄCSV出力": lists the entries of the name master being edited, all of them or
// those of the classification the editor shows, each with the QUELMAR texts that map to it.
// Modal, centred on the screen.
class ZelborMstListCSV : public ui::OutputFileDialog {
    Q_OBJECT
public:
    // `classification` is the editor's, or -1 when it has none chosen: then only "全明細出力"
    // can be chosen.
    ZelborMstListCSV(qint32 classification, QWidget* owner);

    static void Display(qint32 classification, QWidget* owner);

protected:
    bool output() override;

private:
    qint32 classification_;
};

} // namespace zelbor::masters
