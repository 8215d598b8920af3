/*
 * Takes a picture of each window of the masters menu in turn, filling its controls through their
 * object names as a person would and handing each window to the caller's save function. Windows
 * made with new are closed through closeNow, which also runs the deletions that closing queued, so
 * each one is gone before the next opens. Windows made on the stack end with their scope instead.
 * The conversion editor opens the reference window from its own menu, and puts back every row it
 * changed before it closes.
 */
#include "MasterWindows.h"

#include "masters/ui/ZelborConvMstMain.h"
#include "masters/ui/ZelborGroupSet.h"
#include "masters/ui/ZelborMstGroupDelete.h"
#include "masters/ui/ZelborMstGroupSet.h"
#include "masters/ui/ZelborMstGroupSettei.h"
#include "masters/ui/ZelborMstListCSV.h"
#include "masters/ui/ZelborMstViewMei.h"
#include "masters/ui/ZelborTaniMstEdit.h"
#include "masters/ui/ZelborTankaMstRendo.h"
#include "masters/ui/ZelborTransMstEdit.h"
#include "ui/SpreadGrid.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace zelbor::screenshots {

namespace {

// Returns null when no child of that type has that object name; every caller uses the result
// directly, so each name looked up here must exist in its window.
template <typename Control> Control* find(QWidget& window, const char* name) {
    return window.findChild<Control*>(QLatin1String(name));
}

// Windows that delete themselves go through their close, which gives their records back.
void closeNow(QWidget* window) {
    window->close();
    // The program takes its pictures without running an event loop, so deleteLater requests queued
    // by close would otherwise never run; flushing them here destroys the window at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void shootImport(const SaveShot& save) {
    auto* window = new masters::ZelborConvMstMain;
    find<QLineEdit>(*window, "ImText1")
        ->setText(QStringLiteral("C:\\ZTK3\\UN\\TEMP\\ribc-codes-small.csv"));
    find<QLineEdit>(*window, "Text1")->setText(QStringLiteral("RIBC追加分"));
    save(*window, QStringLiteral("ZelborConvMstMain"));
    closeNow(window);
}

// The chooser is only shown: closing it in mode 2 would write the names.
void shootChooser(const SaveShot& save) {
    {
        // Scoped so the classification chooser is destroyed before the renaming chooser is built;
        // neither is ever closed, only destroyed.
        masters::ZelborMstGroupSet chooser(masters::ChooserMode::Classification);
        find<ui::SpreadGrid>(chooser, "vaSpread1")->setActiveCell(1, 2);
        save(chooser, QStringLiteral("ZelborMstGroupSet"));
    }
    masters::ZelborMstGroupSet renaming(masters::ChooserMode::Renaming);
    find<ui::SpreadGrid>(renaming, "vaSpread1")->setActiveCell(2, 2);
    save(renaming, QStringLiteral("ZelborMstGroupSet-rename"));
}

void shootClassifications(const SaveShot& save) {
    auto* settings = new masters::ZelborMstGroupSettei(1);
    settings->show();
    auto* lines = find<ui::SpreadGrid>(*settings, "vaSpread1");
    lines->setSelection(ui::CellBlock::rows(6, 8));
    save(*settings, QStringLiteral("ZelborMstGroupSettei"));
    // The classification list comes from the settings window and is never closed on its own;
    // closing the settings window is the only close in this shot.
    masters::ZelborGroupSet* list = settings->openClassificationList();
    find<ui::SpreadGrid>(*list, "vaSpread1")->setActiveCell(4, 2);
    save(*list, QStringLiteral("ZelborGroupSet"));
    closeNow(settings);
}

void shootLinkage(const SaveShot& save) {
    auto* window = new masters::ZelborTankaMstRendo;
    find<QComboBox>(*window, "Combo1")->setCurrentIndex(0);
    find<QComboBox>(*window, "Combo2")->setCurrentIndex(1);
    save(*window, QStringLiteral("ZelborTankaMstRendo"));
    closeNow(window);
}

void shootDeletion(const SaveShot& save) {
    auto* window = new masters::ZelborMstGroupDelete;
    find<ui::SpreadGrid>(*window, "vaSpread1")->setActiveCell(2, 1);
    save(*window, QStringLiteral("ZelborMstGroupDelete"));
    closeNow(window);
}

void shootUnits(const SaveShot& save) {
    auto* window = masters::ZelborTaniMstEdit::Display();
    // When Display gives no window, no picture is taken and the run goes on without marking a
    // failure.
    if (!window)
        return;
    find<ui::SpreadGrid>(*window, "vaSpread1")->setActiveCell(3, 1);
    save(*window, QStringLiteral("ZelborTaniMstEdit"));
    closeNow(window);
}

// The work data editor as the reference window sees it in its first mode: no name master is
// left out, and nothing is picked while the picture is taken.
class PictureEditor : public QWidget, public masters::MasterPickTarget {
public:
    // Fixed text that the reference window reads as the active cell, the same word its text search
    // looks for.
    QString activeCellText() const override { return QStringLiteral("鉄筋"); }
    // An empty list leaves no name master out of the reference window.
    QList<qint32> nameMasterCodes() const override { return {}; }
    void applyPickedEntry(const std::optional<work::PickedEntry>&) override {}
};

// Shared by both reference window pictures, so the two come out the same size.
constexpr int referenceWidth = 560;
constexpr int referenceHeight = 720;

// The text search for "鉄筋" in both demo masters, the first name's two variants listed.
void shootReferenceWindow(const SaveShot& save) {
    // The editor is passed for both parameters and stays on the stack until after the window is
    // closed.
    PictureEditor editor;
    auto* window = masters::ZelborMstViewMei::Display(masters::ZelborMstViewMei::WorkDataEditor,
                                                      editor, editor);
    window->resize(referenceWidth, referenceHeight);
    find<QTabWidget>(*window, "SSTab1")->setCurrentIndex(masters::ZelborMstViewMei::TextTab);
    // Command4 is clicked before Command2; the picture depends on that order.
    find<QPushButton>(*window, "Command4")->click();
    find<QPushButton>(*window, "Command2")->click();
    find<ui::SpreadGrid>(*window, "vaSpread4")->setActiveCell(4, 1);
    save(*window, QStringLiteral("ZelborMstViewMei"));
    closeNow(window);
}

// Opened from the conversion master editor on its classification 型枠工事, 普通型枠 clicked.
void shootReferenceFromEditor(masters::ZelborTransMstEdit& editor, const SaveShot& save) {
    find<QAction>(editor, "mnuNameMaster")->trigger();
    // The menu action opens the window, and openWindow then fetches it; when it gives null, no
    // picture is taken.
    auto* window = masters::ZelborMstViewMei::openWindow();
    if (!window)
        return;
    window->resize(referenceWidth, referenceHeight);
    auto* combo = find<QComboBox>(*window, "Combo1");
    combo->setCurrentIndex(combo->findText(QStringLiteral("型枠工事")));
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // signal is sent by hand to make the window react as it would to a click.
    emit combo->activated(combo->currentIndex());
    auto* names = find<ui::SpreadGrid>(*window, "vaSpread1");
    names->setActiveCell(4, 1);
    // Emitted by hand for the same reason as activated above, so the window acts as if row 4 had
    // been clicked.
    emit names->clicked(4, 1);
    find<ui::SpreadGrid>(*window, "vaSpread4")->setActiveCell(1, 1);
    save(*window, QStringLiteral("ZelborMstViewMei-mode1"));
    closeNow(window);
}

// One classification of the first name master with a record changed and ten added, one of them
// typed in; both are put back before the editor closes (and saves), so the demo stays as it was.
void shootConversionEditor(const SaveShot& save) {
    auto* editor = masters::ZelborTransMstEdit::Display(1);
    editor->showNormal();
    editor->resize(1180, 720);
    find<QComboBox>(*editor, "Combo1")->setCurrentIndex(1);
    auto* grid = find<ui::SpreadGrid>(*editor, "vaSpread1");
    // Taken before any row is added. The new row's number and the count of rows removed at the end
    // both come from it: with 120 rows loaded, the typed row is 121, and the removal takes away
    // every row past 120.
    const int loadedRows = grid->rowCount();
    constexpr int changedRow = 4;
    // The original specification text, kept so it can be written back before the editor closes and
    // saves.
    const QString specification = grid->text(changedRow, 4);
    grid->setText(changedRow, 4, QStringLiteral("Ｆｃ＝２４"));
    find<QAction>(*editor, "mnuAdd")->trigger();
    const int added = loadedRows + 1;
    grid->setText(added, 2, QStringLiteral("基礎"));
    grid->setText(added, 3, QStringLiteral("捨てコンクリート"));
    grid->setText(added, 4, QStringLiteral("Ｆｃ＝１８"));
    grid->setText(added, 5, QStringLiteral("ｍ3"));
    grid->setActiveCell(added, 3);
    // Scrolls so the typed row sits 18 rows below the top. For example, row 121 gives top row 103.
    // The max keeps the top row at 1 or more when the grid is short.
    grid->setTopRow(std::max(1, added - 18));
    save(*editor, QStringLiteral("ZelborTransMstEdit"));
    {
        // When no classification is loaded, -1 is passed.
        masters::ZelborMstListCSV list(editor->loadedClassification().value_or(-1), editor);
        save(list, QStringLiteral("ZelborMstListCSV"));
    }
    // Runs while the edited and added rows are still in the grid, so the reference window opens
    // over the editor as it is pictured.
    shootReferenceFromEditor(*editor, save);
    // The rows are put back before closeNow, because closing the editor saves it.
    grid->removeRows(added, grid->rowCount() - loadedRows);
    grid->setText(changedRow, 4, specification);
    closeNow(editor);
}

} // namespace

// Takes the pictures in a fixed order, so the output files always come out in the same sequence.
void shootMasterWindows(const SaveShot& save) {
    shootImport(save);
    shootChooser(save);
    shootClassifications(save);
    shootLinkage(save);
    shootDeletion(save);
    shootUnits(save);
    shootConversionEditor(save);
    shootReferenceWindow(save);
}

} // namespace zelbor::screenshots
