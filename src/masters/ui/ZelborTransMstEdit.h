#pragma once

#include "masters/ConversionCommands.h"
#include "masters/ConversionRecords.h"
#include "masters/NameMasters.h"
#include "masters/ui/ConversionGridSheet.h"
#include "masters/ui/ZelborMstViewMei.h"

#include <QMainWindow>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QKeyEvent;
class QMenu;
class QProgressBar;

namespace zelbor::ui {
class HeaderBand;
class SpreadGrid;
} // namespace zelbor::ui

namespace zelbor::masters {

// "複合単価名称ﾏｽﾀｰ編集": the conversion rows of one name master, one classification at a time,
// three grid rows a record. The classification shown is held by this user's status-71 record;
// the records are saved before another classification is shown, before the list output and
// when the window closes. Codes are picked in the master reference window, which writes them
// into the record of the active cell.
class ZelborTransMstEdit : public QMainWindow, public MasterPickTarget {
    Q_OBJECT
public:
    // Opens the editor, maximised, on the name master the chooser chose (also the one entry of
    // the session's chosenNameMasters). No classification is shown yet and no record is held.
    // The window deletes itself when it closes.
    static ZelborTransMstEdit* Display(qint16 masterCode);

    // Shades the records from the one holding `firstRow` to `lastRow` by their codes.
    void SetSpBackColor(int firstRow, int lastRow);

    // The classification whose records the grid shows.
    std::optional<qint32> loadedClassification() const;

    // What the master reference window reads and writes.
    QString activeCellText() const override;
    QList<qint32> nameMasterCodes() const override;
    void applyPickedEntry(const std::optional<work::PickedEntry>& entry) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit ZelborTransMstEdit(qint16 masterCode);

    // The editing commands, once in the menu bar with their shortcuts and once in the pop-up.
    struct EditActions {
        QAction* cut;
        QAction* copy;
        QAction* paste;
        QAction* insertBlank;
        QAction* insertCopied;
        QAction* clear;
        QAction* remove;
        QAction* add;
    };
    enum class Saved { Nothing, Written, Failed };

    void buildGrid();
    void buildMenus();
    EditActions addEditActions(QMenu& menu, bool withShortcuts);
    void setDefaultColumnWidths();
    void fillClassifications();

    void chooseClassification(int index);
    void showClassification(int index);
    void loadRecords();
    Saved saveRecords();
    EditedClassification edited() const;
    void showFailingRecord(int row);

    bool canEdit() const;
    work::CellRange selectionRange() const;
    void widenSelection();
    void enableEditActions(const EditActions& actions, bool popup);
    void enableAll(const EditActions& actions);
    void showPopup(const QPoint& position);

    void cut();
    void copy();
    void paste();
    void insertBlankRecords();
    void insertCopiedRecords();
    void clear();
    void deleteRecords();
    void addRecords();
    void selectRecordAt(int firstRow);

    void takeKey(QKeyEvent* event);
    void moveTo(const CellPosition& cell);
    void startCellEdit(int row, int column);
    void finishCellEdit(int row, int column);

    void outputList();
    void openReferenceWindow();

    qint16 master_;
    QList<Classification> classifications_;
    int loadedIndex_ = -1;
    bool restoring_ = false;
    QList<ConversionTexts> deleted_;
    CopyState copy_;
    QString textAtEditStart_;
    bool closed_ = false;

    QComboBox* combo1_ = nullptr;
    ui::SpreadGrid* vaSpread1_ = nullptr;
    ui::HeaderBand* vaSpread2_ = nullptr;
    QProgressBar* pBar1_ = nullptr;
    std::unique_ptr<ConversionGridSheet> sheet_;
    QMenu* popup_ = nullptr;
    EditActions menuActions_{};
    EditActions popupActions_{};
};

} // namespace zelbor::masters
