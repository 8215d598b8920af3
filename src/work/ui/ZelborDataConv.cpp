/*
 * An output-file dialog that writes the work database open on workConnection as an exchange
 * workbook. The constructor gives the base dialog its settings and the default path, Display runs
 * it modally, and output is the override that performs the export.
 */
#include "work/ui/ZelborDataConv.h"

#include "data/Session.h"
#include "ui/BusyCursor.h"
#include "ui/Messages.h"
#include "ui/ProgressDisplay.h"
#include "work/ExchangeWorkbook.h"

namespace zelbor::work {

ZelborDataConv::ZelborDataConv(const QString& workDatabase, QWidget* owner)
    : OutputFileDialog({QStringLiteral("ZelborDataConv"),
                        QStringLiteral("内訳書交換書式ﾌｧｲﾙ出力"),
                        QStringLiteral("EXCELﾌｧｲﾙ(*.xls)"),
                        false,
                        {},
                        true,
                        programFolderOr(data::session().hostTopPath)},
                       owner) {
    setPath(DefaultExchangeWorkbookPath(workDatabase));
}

void ZelborDataConv::Display(const QString& workDatabase, QWidget* owner) {
    ZelborDataConv window(workDatabase, owner);
    window.exec();
}

// The progress display is bound to the dialog's progress bar and the busy cursor is held for the
// whole export. The export's result is returned, and its messages go through ui::messages().
bool ZelborDataConv::output() {
    ui::ProgressDisplay display(progressBar());
    ui::BusyCursor busy;
    return ExportExchangeWorkbook(path(), ui::messages(), display.progress());
}

} // namespace zelbor::work
