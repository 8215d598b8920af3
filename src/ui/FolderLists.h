#pragma once

#include <QChar>
#include <QComboBox>
#include <QTreeWidget>

// The drive list and folder list controls of the host: drive letters of the drive map, and the
// folders of one path (its ancestors opened, its subfolders below). Paths are in Windows form
// ("C:\ZTK3\UN"); a native absolute path ("/home/…") works too.
namespace zelbor::ui {

class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);

    // Fills the list from the drive map again.
    void refresh();

    // The chosen drive's letter in upper case; a null QChar when none is chosen.
    QChar drive() const;
    // Chooses the drive, raising no signal; false when the drive map has no such drive.
    bool setDrive(QChar letter);

Q_SIGNALS:
    // The person chose a drive.
    void driveChosen(QChar letter);
};

class DirectoryList : public QTreeWidget {
    Q_OBJECT
public:
    explicit DirectoryList(QWidget* parent = nullptr);

    // Shows the folder; false (and nothing changes) when it cannot be read.
    bool setPath(const QString& path);
    QString path() const { return path_; }

    // The selected folder's full path; the shown folder when nothing else is selected.
    QString selectedPath() const;

Q_SIGNALS:
    // The person selected a folder (click) or opened one (double click).
    void folderSelected(const QString& path);
    void folderOpened(const QString& path);

private:
    QString path_;
};

} // namespace zelbor::ui
