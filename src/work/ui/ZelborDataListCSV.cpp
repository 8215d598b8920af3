/*
 * Output dialog for the work data CSV list. The constructor fills the shared OutputFileDialog with
 * its title, file filter and two choices and proposes the default path for the database. Display
 * runs it modally, centred on the screen. output writes the file through OutputWorkCsv, using the
 * scope the editor passed in and the choice made here.
 */
#include "work/ui/ZelborDataListCSV.h"

#include "data/Session.h"
#include "ui/BusyCursor.h"
#include "ui/Messages.h"

#include <QScreen>

namespace zelbor::work {

ZelborDataListCSV::ZelborDataListCSV(const QString& workDatabase, const WorkCsvScope& shown,
                                     QWidget* owner)
    : OutputFileDialog({QStringLiteral("ZelborDataListCSV"),
                        QStringLiteral("変換ﾜｰｸﾃﾞｰﾀﾘｽﾄCSV出力"),
                        QStringLiteral("CSVﾌｧｲﾙ(*.csv)"),
                        true,
                        {QStringLiteral("全明細出力"), QStringLiteral("工種別出力")},
                        false,
                        programFolderOr(data::session().hostTopPath)},
                       owner),
      shown_(shown) {
    setPath(DefaultWorkCsvPath(workDatabase));
    // Choice 1 ("工種別出力") is greyed out when the editor shows level 0, so only the full list can be
    // asked for there.
    setChoiceEnabled(1, shown.level != 0);
}

void ZelborDataListCSV::Display(const QString& workDatabase, const WorkCsvScope& shown,
                                QWidget* owner) {
    ZelborDataListCSV window(workDatabase, shown, owner);
    window.adjustSize();
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.exec();
}

bool ZelborDataListCSV::output() {
    WorkCsvScope scope = shown_;
    // Only the by-level flag comes from this dialog; the level and path numbers stay as the editor
    // passed them.
    scope.byLevel = choice() == 1;
    ui::BusyCursor busy;
    // Any outcome other than Stayed counts as done.
    return OutputWorkCsv(path(), programFolder(), scope, ui::messages()) !=
           text::CsvOutputOutcome::Stayed;
}

} // namespace zelbor::work
