// Reads a code table of 5,000 records written by LibreOffice with our .xls reader and with
// FreeXL, each as the code-table import reads it: the first sheet, columns A to I of every row,
// every value as text.
#include "FreeXlReader.h"
#include "platform/xls/XlsReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

using namespace zelbor;

namespace {

constexpr int runs = 15;
constexpr int columns = 9;

// The values read and their characters, so that both readers are seen to read the same.
struct Read {
    qint64 values = 0;
    qint64 characters = 0;

    bool operator==(const Read&) const = default;
};

template <typename Reader> Read readTable(const QString& path) {
    Reader reader;
    if (!reader.open(path).ok())
        return {};
    Read read;
    for (int row = 0; row < reader.rowCount(); ++row) {
        for (int column = 0; column < columns; ++column) {
            if (const std::optional<QString> text = reader.cellText(row, column)) {
                ++read.values;
                read.characters += text->size();
            }
        }
    }
    return read;
}

template <typename Reader> double timed(const QString& path, Read& read) {
    QElapsedTimer timer;
    timer.start();
    read = readTable<Reader>(path);
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    const QString path = QStringLiteral(ZELBOR_FIXTURES_DIR "/xls/codes-5000.xls");
    Read ours;
    Read peer;
    double oursTime = 1e9;
    double freexlTime = 1e9;
    // Turn about, so that both meet the same load of the shared machine.
    for (int i = 0; i < runs; ++i) {
        oursTime = std::min(oursTime, timed<platform::xls::XlsReader>(path, ours));
        freexlTime = std::min(freexlTime, timed<test::FreeXlReader>(path, peer));
    }
    out << "Reading a code table of 5000 records (.xls by LibreOffice), best of " << runs
        << Qt::endl;
    out << QStringLiteral("  ours:    %1 ms (%2 values, %3 characters)")
               .arg(oursTime * 1e3, 0, 'f', 1)
               .arg(ours.values)
               .arg(ours.characters)
        << Qt::endl;
    out << QStringLiteral("  FreeXL:  %1 ms (%2 values, %3 characters)")
               .arg(freexlTime * 1e3, 0, 'f', 1)
               .arg(peer.values)
               .arg(peer.characters)
        << Qt::endl;
    out << QStringLiteral("  ratio ours / FreeXL: %1 (target at most 1.0)")
               .arg(oursTime / freexlTime, 0, 'f', 2)
        << Qt::endl;
    return ours == peer && ours.values > 0 ? 0 : 1;
}
