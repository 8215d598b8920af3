#pragma once

#include "import/ProjectSelection.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace zelbor::ui {
class SpreadGrid;
}

namespace zelbor::import {

// "QUELMAR物件選択": the host's projects of a data location, with their update dates and what
// the host is doing with them; returns the chosen project's name. The chosen data location
// becomes the session's serverDataFolder.
class dlgCpDataSelect : public QDialog {
    Q_OBJECT
public:
    explicit dlgCpDataSelect(QWidget* parent = nullptr);

    // Shows the window modally: the chosen project's name, or an empty text when cancelled.
    static QString Display(QWidget* parent = nullptr);

    const QString& chosenName() const { return chosenName_; }

private:
    void buildControls();
    void fillDataLocations();
    void chooseDataLocation(int index);
    void refreshProjectList();
    void sortByOption();
    void sortByHeader(int column);
    void showActiveRowName();
    void choose();

    QComboBox* imCombo_;
    QLabel* lblDataFullPath_;
    QLineEdit* txtName_;
    QRadioButton* optSortName_;
    QRadioButton* optSortDate_;
    ui::SpreadGrid* vaSpread1_;
    QList<DataLocation> locations_;
    int shownLocation_ = -1;
    int loaderVersion_ = 0;
    int sortStates_[3] = {1, 2, 1}; // 1 ascending, 2 descending: what a header click reverses
    QString chosenName_;
};

} // namespace zelbor::import
