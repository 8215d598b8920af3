#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QLineEdit;
class QProgressBar;
class QRadioButton;

namespace zelbor::ui {

// What the output windows share (the exchange workbook, the work data and master CSV lists):
// the output path in "出力ﾌｧｲﾙ名" with "参照", an optional choice of what to write under
// "出力明細", an optional progress bar, "OK" and "ｷｬﾝｾﾙ". A window says what "OK" does.
class OutputFileDialog : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString objectName;
        QString title;
        QString fileTypes;     // the file dialog's filter, e.g. "CSVﾌｧｲﾙ(*.csv)"
        bool filterTypedKeys;  // the path box drops what the CSV windows' box drops
        QStringList choices;   // "出力明細": the options, the first one chosen; none: no choice
        bool showsProgress;    // a bar that shows while the output runs
        QString programFolder; // Windows form: the file dialog starts on its drive
    };

    QString path() const;
    void setPath(const QString& path);

    // The chosen option, from 0.
    int choice() const;
    void setChoiceEnabled(int index, bool enabled);

    // The program's folder in Windows form, or `otherwise` when no drive of the host holds it.
    static QString programFolderOr(const QString& otherwise);

protected:
    OutputFileDialog(const Setup& setup, QWidget* parent);

    // "OK"; true when the window closes.
    virtual bool output() = 0;

    QProgressBar* progressBar() const { return pgBar_; }
    const QString& programFolder() const { return programFolder_; }

private:
    void browse();
    void dropForbiddenKeys(const QString& text);

    QString fileTypes_;
    QString programFolder_;
    QLineEdit* imText1_;
    QList<QRadioButton*> options_;
    QProgressBar* pgBar_ = nullptr;
};

} // namespace zelbor::ui
