#pragma once

#include "masters/NameMasters.h"

#include <QMainWindow>
#include <QPointer>

class QPushButton;

namespace zelbor::ui {
class RowEditMenu;
class SpreadGrid;
} // namespace zelbor::ui

namespace zelbor::masters {

class ZelborMstGroupSettei;

// "分類ﾏｽﾀｰ": the list of classifications, read in reference mode (where "OK" gives the current
// classification to the lines selected in the classification settings) and edited in edit mode.
// It stays on top and belongs to the settings window that opened it.
class ZelborGroupSet : public QMainWindow {
    Q_OBJECT
public:
    // Loads the classifications in reference mode. Deletes itself when it closes.
    explicit ZelborGroupSet(ZelborMstGroupSettei* settings);

    bool isEditing() const { return editing_; }

    // "編集" (and Esc): the rows become editable.
    void startEditing();
    // "参照": check, save and read again, back in reference mode; false when kept in edit mode.
    bool finishEditing();
    // "OK" and a double click in reference mode.
    void assignToSettings();
    // "ｷｬﾝｾﾙ": closes after the check, saving nothing.
    void cancel();

signals:
    // The list was saved: names of classifications may have changed.
    void saved();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void load();
    void showMode();
    QList<Classification> rows() const;
    std::optional<QList<Classification>> check();
    bool save();

    QPointer<ZelborMstGroupSettei> settings_;
    ui::SpreadGrid* grid_;
    ui::RowEditMenu* rowMenu_;
    QPushButton* cmdEdit_;
    QPushButton* cmdReference_;
    QPushButton* cmdOK_;
    bool editing_ = false;
    bool cancelling_ = false;
};

} // namespace zelbor::masters
