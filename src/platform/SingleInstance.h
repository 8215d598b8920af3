#pragma once

#include <QFileSystemWatcher>
#include <QLockFile>
#include <QObject>
#include <memory>

namespace zelbor::platform {

// One running copy of a program per $ZTK_HOME. The first start holds a lock file; a later start
// leaves a request beside it, which the first notices and answers by raising its main window.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& programName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first; it then watches for activation requests.
    bool acquire();

    // From a later start: asks the first to come to the front. False when none runs.
    bool requestActivation();

Q_SIGNALS:
    void activationRequested();

private:
    void checkRequest();

    QString lockPath_;
    QString requestPath_;
    std::unique_ptr<QLockFile> lock_;
    QFileSystemWatcher watcher_;
};

} // namespace zelbor::platform
