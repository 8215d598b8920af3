#pragma once

#include "ui/OutputFileDialog.h"
#include "work/WorkCsvList.h"

namespace zelbor::work {

// "変換ﾜｰｸﾃﾞｰﾀﾘｽﾄCSV出力": lists the detail lines of the work database open on
// workConnection, all of them or those below the level the editor shows. Modal, centred on
// the screen.
class ZelborDataListCSV : public ui::OutputFileDialog {
    Q_OBJECT
public:
    // `shown` is the editor's level and path numbers; level 0 offers only "全明細出力".
    ZelborDataListCSV(const QString& workDatabase, const WorkCsvScope& shown, QWidget* owner);

    static void Display(const QString& workDatabase, const WorkCsvScope& shown, QWidget* owner);

protected:
    bool output() override;

private:
    WorkCsvScope shown_;
};

} // namespace zelbor::work
