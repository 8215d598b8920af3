/*
 * Fills a drive combo box from the drive map, and a folder tree that shows one path's chain of
 * ancestors, each level nested under the previous one and opened, with the path's subfolders as
 * closed leaves below. Helper functions split and join paths with a backslash or a slash chosen
 * from the path's form, so Windows and native paths share the same code. Each tree item stores its
 * full path under pathRole. Clicks report that path, and double clicks rebuild the tree at it
 * through setPath.
 */
#include "ui/FolderLists.h"

#include "platform/DriveMap.h"
#include "platform/FileServices.h"

#include <QHeaderView>
#include <QStyle>

namespace zelbor::ui {

namespace files = platform::files;

namespace {

constexpr int pathRole = Qt::UserRole;

QChar separatorOf(const QString& path) {
    // Only a path starting with a single '/' is native; "//" and drive paths take the backslash.
    return path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1String("//"))
               ? QLatin1Char('/')
               : QLatin1Char('\\');
}

QString childPath(const QString& folder, const QString& name) {
    const QChar separator = separatorOf(folder);
    // This check avoids a doubled separator when the folder is a root such as "C:\" or "/".
    return folder.endsWith(separator) ? folder + name : folder + separator + name;
}

// How many leading components make the root: "C:", "\\server\share", or none for "/".
int rootComponents(const QString& path) {
    if (path.startsWith(QLatin1String("\\\\")))
        return 2;
    return separatorOf(path) == QLatin1Char('/') ? 0 : 1;
}

// The folders of a path from its root: "C:\ZTK3\UN" gives "C:\", "C:\ZTK3", "C:\ZTK3\UN".
QStringList folderChain(const QString& path) {
    const QChar separator = separatorOf(path);
    const QStringList parts = path.split(separator, Qt::SkipEmptyParts);
    const int rootParts = rootComponents(path);
    // A UNC path without a share gives an empty chain, and setPath then fails.
    if (parts.size() < rootParts)
        return {};
    // Trace: "C:\ZTK3" splits into "C:" and "ZTK3", giving root "C:\" and then "C:\ZTK3". For
    // "/home/a" the root is "/" with no components, followed by "/home" and "/home/a".
    QString root = separator == QLatin1Char('/') ? QStringLiteral("/") : QString();
    if (path.startsWith(QLatin1String("\\\\")))
        root = QStringLiteral("\\\\");
    for (int i = 0; i < rootParts; ++i)
        root += parts[i] + separator;
    QStringList chain{root};
    for (qsizetype i = rootParts; i < parts.size(); ++i)
        chain.append(childPath(chain.last(), parts[i]));
    return chain;
}

} // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    refresh();
    // activated comes only from the person's choice, so setDrive's direct index change raises no
    // driveChosen.
    connect(this, &QComboBox::activated, this, [this](int) { Q_EMIT driveChosen(drive()); });
}

void DriveList::refresh() {
    // The chosen letter is read before clear() so the same drive can be chosen again if the map
    // still has it.
    const QChar chosen = drive();
    clear();
    for (const platform::DriveInfo& info : platform::DriveMap::drives())
        addItem(QString(info.letter.toLower()) + QLatin1Char(':'), QVariant(info.letter));
    if (!chosen.isNull())
        setDrive(chosen);
}

QChar DriveList::drive() const {
    return currentIndex() < 0 ? QChar() : currentData().toChar();
}

bool DriveList::setDrive(QChar letter) {
    const int index = findData(QVariant(letter.toUpper()));
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

DirectoryList::DirectoryList(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(12);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    // Every level shown is open; nothing here folds, so no branch marks.
    setStyleSheet(QStringLiteral("QTreeView::branch { image: none; border-image: none; }"));
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        Q_EMIT folderSelected(item->data(0, pathRole).toString());
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString folder = item->data(0, pathRole).toString();
        // folderOpened is emitted only when the folder could be read and the tree was rebuilt.
        if (setPath(folder))
            Q_EMIT folderOpened(folder);
    });
}

bool DirectoryList::setPath(const QString& path) {
    const QStringList chain = folderChain(path.trimmed());
    // Both checks run before clear(), so a failing path leaves the tree and path_ as they were.
    if (chain.isEmpty() || !files::isDirectory(chain.last()))
        return false;
    const files::Listing children =
        files::list(childPath(chain.last(), QStringLiteral("*")), files::DirectoriesOnly);
    if (children.error != platform::FileError::None)
        return false;

    clear();
    const QIcon opened = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirIcon);
    QTreeWidgetItem* parent = nullptr;
    for (const QString& folder : chain) {
        // The root item shows the whole root text; deeper items show only their last component.
        const QString name = parent ? folder.section(separatorOf(folder), -1) : folder;
        auto* item =
            parent ? new QTreeWidgetItem(parent, {name}) : new QTreeWidgetItem(this, {name});
        item->setIcon(0, opened);
        item->setData(0, pathRole, folder);
        item->setExpanded(true);
        parent = item;
    }
    for (const QString& name : children.names) {
        auto* item = new QTreeWidgetItem(parent, {name});
        item->setIcon(0, closed);
        item->setData(0, pathRole, childPath(chain.last(), name));
    }
    expandAll();
    // The shown folder itself becomes current, so selectedPath returns it until the person picks
    // another item.
    setCurrentItem(parent);
    path_ = chain.last();
    return true;
}

QString DirectoryList::selectedPath() const {
    const QTreeWidgetItem* item = currentItem();
    return item ? item->data(0, pathRole).toString() : path_;
}

} // namespace zelbor::ui
