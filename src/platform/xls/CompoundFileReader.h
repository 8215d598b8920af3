#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

// Reads streams below the root of an OLE2 compound file that may be damaged or built to harm:
// every sector number, chain and size is checked against the file, chains that run in a loop
// are refused, and the directory is walked without recursion. (libgsf, which the template writer
// uses on our own template, recurses once per directory entry and overflows the stack on a
// crafted file of a few megabytes.)
namespace zelbor::platform::xls {

class CompoundFileReader {
public:
    enum class Result { Found, Missing, Damaged };

    // nullopt when the bytes are no compound file (no signature, impossible header).
    static std::optional<CompoundFileReader> open(QByteArrayView file);

    // The stream directly below the root whose name equals `name` without regard to case. A
    // stream whose sectors follow one another shares the file's bytes, which must outlive it.
    Result readRootStream(QStringView name, QByteArray& data) const;

private:
    struct Entry {
        QString name;
        quint8 type = 0;
        quint32 left = 0;
        quint32 right = 0;
        quint32 child = 0;
        quint32 start = 0;
        quint64 size = 0;
    };

    explicit CompoundFileReader(QByteArrayView file) : file_(file) {}
    bool readHeader();
    bool readFatSectors();
    bool readDirectory();
    void readMiniStreamPlace();
    std::optional<quint32> tableEntry(const QList<quint32>& tableSectors, quint32 index) const;
    std::optional<QList<quint32>> chain(quint32 start, qsizetype maxLength) const;
    std::optional<Entry> entry(quint32 index) const;
    bool readRegular(quint32 start, quint64 size, QByteArray& data) const;
    bool readMini(quint32 start, quint64 size, QByteArray& data) const;
    QByteArrayView sector(quint32 index) const;

    QByteArrayView file_;
    int sectorShift_ = 9;
    int miniSectorShift_ = 6;
    quint32 sectorCount_ = 0; // whole sectors after the header
    quint32 miniStreamCutoff_ = 4096;
    quint32 firstDirectorySector_ = 0;
    quint32 firstMiniFatSector_ = 0;
    QList<quint32> fatSectors_;
    QList<quint32> directorySectors_;
    quint32 entryCount_ = 0;
    Entry root_;
    QList<quint32> miniFatSectors_;
    QList<quint32> miniStreamSectors_;
    quint64 miniStreamSize_ = 0;
};

} // namespace zelbor::platform::xls
