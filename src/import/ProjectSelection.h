#pragma once

#include "platform/Interaction.h"

#include <QList>
#include <QString>
#include <optional>

// What the project selection window shows: the host's data locations, its projects with what
// the host is doing with each, and the host loader's version that decides whether the list
// follows the data location.
namespace zelbor::import {

// The text of a LOCKTBL 使用状況 of the host system (0 to 63); empty for any other code.
QString hostStatusText(int code);

// The minor version of the host's loader (TABLOAD3.exe, or TABLOAD4.exe for Ver.4) in
// "\UN\SYSTEM" of the host's top folder, when the host's program (QUELMAR3.EXE or QUELMAR4.EXE)
// there has version information. 0 after the message when either cannot be read.
int hostLoaderVersion(Prompter& prompter);

// From this version on the host keeps projects per data location, and the list shows only
// those of the chosen one.
constexpr int loaderVersionWithFolders = 2;

// One entry of the data location list: the root "DATA" (indent 0) and each folder below it.
struct DataLocation {
    QString key; // the folder's full path, ending in "\"
    QString text;
    int indent = 0;
};

// The root entry, then every folder below the data folder of serverRoot in code order. Only the
// root when the tree holds more than 30000 folders.
QList<DataLocation> readDataLocations();

// The entry to select at load: the one for serverRoot & serverDataFolder, else the first.
qsizetype currentDataLocation(const QList<DataLocation>& locations);

// Makes the location's folder the session's serverDataFolder.
void applyDataLocation(const DataLocation& location);

struct ProjectListEntry {
    QString name;    // 物件名, trimmed
    QString updated; // 更新日付 as yyyy/MM/dd
    QString status;  // the host's text for the last lock record on the project's database
};

// The projects of DATATBL in the order read; with a loader of version 2 or later only those of
// serverDataFolder. nullopt after the message when the lock records or the projects cannot be
// read.
std::optional<QList<ProjectListEntry>> readProjectList(int loaderVersion, Prompter& prompter);

// A name that can stand for a project: its database name is one the server accepts.
bool isValidProjectName(const QString& projectName);

} // namespace zelbor::import
