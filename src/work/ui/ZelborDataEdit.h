#pragma once

#include <QMainWindow>

namespace zelbor::ui {
class SpreadGrid;
}

namespace zelbor::work {

// The work data editor "変換ﾜｰｸﾃﾞｰﾀ編集" on one work database. For now a read-only list of its
// lines, which holds the handed-over record while it is open.
class ZelborDataEdit : public QMainWindow {
    Q_OBJECT
public:
    // Opens the editor on a work database whose status-65 record this user already holds (the
    // import or the selection took it and hands it over). The window is shown, deletes itself
    // when it closes and then gives back this user's status-65 records on the database; whoever
    // opened the chain of working windows (the main menu) follows it from then on. When the
    // database cannot be opened, says why, gives the record back and returns nullptr: nothing
    // is left open and no record is left behind.
    static ZelborDataEdit* Display(const QString& workDatabaseName);

    const QString& workDatabaseName() const { return workDatabase_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit ZelborDataEdit(const QString& workDatabaseName);
    void fillGrid();

    QString workDatabase_;
    ui::SpreadGrid* vaSpread1_;
    bool closed_ = false;
};

} // namespace zelbor::work
