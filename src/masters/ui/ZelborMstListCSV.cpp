/*
 * Writes the name master list to a CSV file, either every entry (choice 0) or those of one
 * classification (choice 1). The constructor starts on the default CSV path and disables choice 1
 * when the classification is -1. output builds the scope from the current choice and counts every
 * outcome except Stayed as done.
 */
#include "masters/ui/ZelborMstListCSV.h"

#include "data/Session.h"
#include "masters/MasterCsvList.h"
#include "ui/BusyCursor.h"
#include "ui/Messages.h"

#include <QScreen>

namespace zelbor::masters {

ZelborMstListCSV::ZelborMstListCSV(qint32 classification, QWidget* owner)
    : OutputFileDialog({QStringLiteral("ZelborMstListCSV"),
                        QStringLiteral("複合単価名称ﾏｽﾀｰﾘｽﾄCSV出力"),
                        QStringLiteral("CSVﾌｧｲﾙ(*.csv)"),
                        true,
                        {QStringLiteral("全明細出力"), QStringLiteral("分類別出力")},
                        false,
                        programFolderOr(data::session().hostTopPath)},
                       owner),
      classification_(classification) {
    setPath(DefaultMasterCsvPath());
    setChoiceEnabled(1, classification != -1);
}

void ZelborMstListCSV::Display(qint32 classification, QWidget* owner) {
    ZelborMstListCSV window(classification, owner);
    window.adjustSize();
    // Centres the dialog by moving its centre onto the centre of the screen's available area.
    // Nothing is moved when the dialog has no screen.
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.exec();
}

bool ZelborMstListCSV::output() {
    const MasterCsvScope scope{choice() == 1, classification_};
    ui::BusyCursor busy;
    // Returns false only when the outcome is Stayed.
    return OutputMasterCsv(path(), programFolder(), scope, ui::messages()) !=
           text::CsvOutputOutcome::Stayed;
}

} // namespace zelbor::masters
