#pragma once

#include <QMainWindow>
#include <QPointer>

class QMenu;

namespace zelbor::ui {
class HeaderSort;
class SpreadGrid;
} // namespace zelbor::ui

namespace zelbor::masters {

class ZelborGroupSet;

// "複合単価名称ﾏｽﾀｰ分類設定": one line per code prefix of the chosen name master with its
// classification. Holds status 69 on the name master while open, and owns the classification
// list window (ZelborGroupSet) that assigns classifications to its selected lines.
class ZelborMstGroupSettei : public QMainWindow {
    Q_OBJECT
public:
    // Loads the window on the name master: takes its record, sizes itself, reads the lines.
    // Deletes itself when it closes.
    explicit ZelborMstGroupSettei(qint16 masterCode, QWidget* parent = nullptr);
    ~ZelborMstGroupSettei() override;

    static ZelborMstGroupSettei* Display(qint16 masterCode);

    qint16 masterCode() const { return masterCode_; }

    // "分類ｸﾘｱ": the selected lines go back to classification 9999.
    void clearClassification();
    // The classification list's "OK": the selected lines take the classification.
    void assignClassification(qint16 code, const QString& name);
    // "分類ﾏｽﾀｰ" and "ﾏｽﾀ参照": the classification list, on top, without the focus.
    ZelborGroupSet* openClassificationList();
    ZelborGroupSet* classificationList() const;

    // Reads the lines again (after the classification list was saved), in the order shown.
    void loadLines();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QStringList selectedPrefixes(QList<int>& rows) const;
    void showClassificationName(const QList<int>& rows, const QString& name);

    qint16 masterCode_;
    ui::SpreadGrid* grid_;
    ui::HeaderSort* sort_;
    QMenu* popup_;
    QPointer<ZelborGroupSet> list_;
    bool unloaded_ = false;
};

} // namespace zelbor::masters
