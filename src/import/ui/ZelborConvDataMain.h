#pragma once

#include "import/ImportProject.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zelbor::ui {
class SpreadGrid;
}

namespace zelbor::import {

// "QUELMARﾃﾞｰﾀ取込": the project to import, the new work database's name, the name masters in
// the order of their priority with those to match against ticked, the quantity set and the
// rounding. OK runs the import; after a finished one the work data editor takes over.
class ZelborConvDataMain : public QDialog {
    Q_OBJECT
public:
    explicit ZelborConvDataMain(QWidget* parent = nullptr);

    // Opens the window (not modal; it deletes itself when closed) and returns it.
    static ZelborConvDataMain* Display();

    // What OK hands to the import.
    ImportRequest request() const;

    // While the import runs, the window takes no input and cannot be closed.
    bool isRunning() const { return running_; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void fillMasterList();
    void chooseProject();
    void moveMaster(int step);
    void editNameSettings();
    void runImport();
    void setRunning(bool running);

    QWidget* controls_;
    QWidget* buttonRow_;
    QLineEdit* imText1_;
    QLineEdit* imText2_;
    QButtonGroup* optselunit1_;
    QButtonGroup* optselSuu1_;
    ui::SpreadGrid* sprd_;
    QLabel* pgMsg_;
    QProgressBar* pgBar_;
    bool running_ = false;
};

} // namespace zelbor::import
