#pragma once

#include "data/Breakdown.h"
#include "masters/ui/ZelborMstViewMei.h"
#include "suggest/MasterIndexes.h"
#include "work/WorkLevels.h"

#include <QMainWindow>
#include <array>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QKeyEvent;
class QMenu;
class QProgressBar;
class QPushButton;

namespace zelbor::ui {
class HeaderBand;
class SpreadGrid;
} // namespace zelbor::ui

namespace zelbor::masters {
class ConversionGridSheet;
}

namespace zelbor::work {

// "変換ﾜｰｸﾃﾞｰﾀ編集": the detail lines of one work database, level by level, with the RIBC code
// given to each. The codes change only through the master reference window and "複合単価ｺｰﾄﾞｸﾘｱ";
// changes are saved before every other view, before each output and when the window closes.
// The level shown is held by this user's status-65 record on the work database.
class ZelborDataEdit : public QMainWindow, public masters::MasterPickTarget {
    Q_OBJECT
public:
    // Opens the editor, maximised, on a work database whose status-65 record this user already
    // holds (the import or the selection took it and hands it over). The window deletes itself
    // when it closes and then gives back this user's status-65 records on the database;
    // whoever opened the chain of working windows (the main menu) follows it from then on. When
    // the database cannot be opened, says why, gives the record back and returns nullptr:
    // nothing is left open and no record is left behind.
    static ZelborDataEdit* Display(const QString& workDatabaseName);
    ~ZelborDataEdit() override;

    const QString& workDatabaseName() const { return workDatabase_; }
    bool showsBreakdown() const { return breakdownShown_; }

    // What the master reference window reads and gives back.
    QString activeCellText() const override;
    QList<qint32> nameMasterCodes() const override;
    void applyPickedEntry(const std::optional<PickedEntry>& entry) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit ZelborDataEdit(const QString& workDatabaseName);

    void buildLevelView();
    void buildGrid();
    void buildBreakdownView();
    void buildMenus();
    void setDefaultColumnWidths();
    void syncHeaderBands();

    void loadLevelLists();
    void fillLevelCombo(int level);
    void chooseLevel(int level, int index);
    void restorePositions();
    void rememberPositions();

    bool saveChanges();
    void emptyGrid();
    void loadLevelView();
    void loadBreakdownView();
    void markBreakdownParents();

    void clickCell(int row, int column);
    void openBreakdown(int row);
    void returnToLevelView();
    void showView(bool breakdown);

    bool onBreakdownParent() const;
    void showPopup(int row, int column, const QPoint& position);
    void takeKey(QKeyEvent* event);

    void clearCode();
    void openMasterReference();
    bool prepareSuggestions();
    void fillCandidates(QMenu& menu);
    void showCandidatesAtActiveCell();
    void suggestForView();
    void outputWorkbook();
    void outputList();

    QString workDatabase_;
    LevelLists levels_;
    // What each level list offers, parallel to its items.
    std::array<QList<LevelEntry>, 3> offered_;
    std::array<int, 3> positions_{-1, -1, -1};
    data::HierarchyKey breakdownKey_;
    bool breakdownShown_ = false;
    bool closed_ = false;

    QFrame* frame1_ = nullptr;
    std::array<QComboBox*, 3> combo1_{};
    ui::SpreadGrid* vaSpread1_ = nullptr;
    ui::HeaderBand* vaSpread2_ = nullptr;
    QFrame* frame2_ = nullptr;
    QPushButton* command1_ = nullptr;
    ui::SpreadGrid* vaSpread3_ = nullptr;
    QProgressBar* pBar1_ = nullptr;
    std::unique_ptr<masters::ConversionGridSheet> sheet_;
    QMenu* popup_ = nullptr;
    QAction* menuClear_ = nullptr;
    QAction* popupMaster_ = nullptr;
    QAction* popupClear_ = nullptr;
    QMenu* popupCandidates_ = nullptr;
    // The name masters the suggestions come from, read the first time they are asked for.
    std::optional<QList<suggest::ChosenMaster>> suggestionMasters_;
    // Records given a code since the last save, which the suggestions learn once it is saved.
    QList<int> pickedRows_;
};

} // namespace zelbor::work
