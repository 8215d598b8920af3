#pragma once

#include "archive/MasterArchive.h"

#include <QDialog>
#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;

namespace zelbor::ui {
class DriveList;
class SpreadGrid;
} // namespace zelbor::ui

namespace zelbor::archive {

// What the master save and load windows share: a drive list, a grid of files with their dates,
// the button that runs the operation and "ｷｬﾝｾﾙ". The window closes after every attempt the
// operation did not refuse before it started, and ignores close requests while one runs.
class MasterDiskWindow : public QDialog {
    Q_OBJECT
protected:
    MasterDiskWindow(const QString& objectName, const QString& caption, const QString& okText,
                     const QString& driveLabel, QWidget* parent);

    ui::DriveList* driveList() const { return drive1_; }
    // The chosen drive as "A:"; empty when none is chosen.
    QString chosenDrive() const;
    // Column 1 of the active row; empty when the grid has no rows.
    QString activeName() const;
    // Empties the grid and fills it with the listing's rows; a failed listing is told in the
    // file services' words.
    void showListing(const ArchiveFileListing& listing);
    // Where a window puts controls of its own below the grid (row 2 of the layout).
    QGridLayout* layout() const { return layout_; }

    // Runs the button's operation with the buttons and the drive list held and the busy pointer.
    void runOperation(const std::function<ArchiveOutcome(MasterArchiveContext&)>& operation,
                      const Progress& status);

    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    virtual void onOk() = 0;
    void setWorking(bool working);

    ui::DriveList* drive1_;
    ui::SpreadGrid* vaSpread1_;
    QPushButton* cmdOK_;
    QPushButton* cmdCancel_;
    QGridLayout* layout_;
    bool working_ = false;
};

} // namespace zelbor::archive
