#pragma once

#include <QDialog>

class QLineEdit;

namespace zelbor::ui {
class DirectoryList;
class DriveList;
} // namespace zelbor::ui

namespace zelbor::shell {

// The folder settings window: the user's output folder of the breakdown exchange workbook,
// chosen from the drive and folder lists or typed. It belongs to the user logged in when it
// opened.
class dlgFolder : public QDialog {
    Q_OBJECT
public:
    explicit dlgFolder(QWidget* parent = nullptr);

private:
    bool showFolder(const QString& folder);
    void setPathText(const QString& text);
    void limitTyping(const QString& text);
    void chooseDrive(QChar letter);
    void save();

    qint32 userNumber_;
    QLineEdit* text1_;
    ui::DriveList* drive1_;
    ui::DirectoryList* dir1_;
    QString acceptedText_;
};

} // namespace zelbor::shell
