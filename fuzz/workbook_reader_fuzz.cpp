// libFuzzer target for the workbook readers: the input read as an .xls and as an .xlsx, and
// every sheet of it selected and its cells shown. Built and run by `./run fuzz`.
#include "platform/xls/XlsReader.h"
#include "platform/xls/XlsxReader.h"

#include <cstdint>

namespace {

// Enough of a sheet to show every kind of cell the input can make, few enough to stay fast.
constexpr int shownRows = 2000;
constexpr int shownColumns = 16;

template <typename Reader> void readEverySheet(const QByteArray& file) {
    Reader reader;
    if (!reader.read(file).ok())
        return;
    for (int sheet = 0; sheet < reader.sheetNames().size(); ++sheet) {
        if (!reader.selectSheet(sheet).ok())
            continue;
        for (int row = 0; row < qMin(reader.rowCount(), shownRows); ++row) {
            for (int column = 0; column < qMin(reader.columnCount(), shownColumns); ++column)
                reader.cellText(row, column);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    readEverySheet<zelbor::platform::xls::XlsReader>(file);
    readEverySheet<zelbor::platform::xls::XlsxReader>(file);
    return 0;
}
