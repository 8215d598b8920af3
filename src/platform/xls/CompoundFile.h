#pragma once

#include <QByteArray>
#include <QList>
#include <functional>
#include <optional>

// An OLE2 compound file held in memory: its storages and streams as read through libgsf, so
// that one stream can be replaced and every other one written back unchanged.
namespace zelbor::platform::xls {

class CompoundFile {
public:
    // nullopt when the bytes are not a compound file.
    static std::optional<CompoundFile> parse(const QByteArray& bytes);

    // A stream directly below the root, found by its exact name; null when there is none.
    QByteArray* rootStream(const QByteArray& name);

    // Builds the whole file and hands it to `consume` (the bytes live only during the call);
    // false when libgsf fails to build it.
    bool serialize(const std::function<void(const QByteArray&)>& consume) const;

    struct Entry {
        QByteArray name; // UTF-8, as libgsf gives it
        bool isStorage = false;
        QByteArray classId; // 16 bytes for a storage, empty when unknown
        QByteArray data;    // a stream's contents
        QList<Entry> children;
    };

private:
    Entry root_;
};

} // namespace zelbor::platform::xls
