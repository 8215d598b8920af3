// libgsf before Qt: GLib headers use names that Qt defines as macros.
#include "platform/xls/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <memory>

namespace zelbor::platform::xls {
namespace {

// Drops a GObject reference when a GsfPtr goes out of scope. A null pointer, which a failed libgsf
// call returns, is passed over.
struct GObjectUnref {
    void operator()(void* object) const {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GsfPtr = std::unique_ptr<T, GObjectUnref>;

constexpr int classIdSize = 16;

// Copies an entry and everything below it into `entry`, depth first; any child that cannot be
// opened or read fails the whole read. An input counts as a storage only when it is an infile that
// reports a non-negative child count. Otherwise its bytes are read as a stream.
bool readEntry(GsfInput* input, CompoundFile::Entry& entry) {
    if (GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0) {
        GsfInfile* storage = GSF_INFILE(input);
        entry.isStorage = true;
        if (GSF_IS_INFILE_MSOLE(input)) {
            guint8 classId[classIdSize];
            // The class id stays empty when libgsf reports none, and writeChildren and serialize
            // then write none back.
            if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(input), classId))
                entry.classId = QByteArray(reinterpret_cast<const char*>(classId), classIdSize);
        }
        const int count = gsf_infile_num_children(storage);
        for (int i = 0; i < count; ++i) {
            GsfPtr<GsfInput> child(gsf_infile_child_by_index(storage, i));
            if (!child)
                return false;
            CompoundFile::Entry childEntry;
            childEntry.name = gsf_infile_name_by_index(storage, i);
            if (!readEntry(child.get(), childEntry))
                return false;
            entry.children.append(std::move(childEntry));
        }
        return true;
    }
    const gsf_off_t size = gsf_input_size(input);
    // The whole stream comes in one read, and an empty stream needs none.
    entry.data.resize(qsizetype(size));
    return size == 0 ||
           gsf_input_read(input, size, reinterpret_cast<guint8*>(entry.data.data())) != nullptr;
}

// Recreates the children of `entry` below `storage` in their stored order. Each child is closed
// even after a failed write, and a failed close also counts as a failure.
bool writeChildren(GsfOutfile* storage, const CompoundFile::Entry& entry) {
    for (const CompoundFile::Entry& child : entry.children) {
        GsfPtr<GsfOutput> output(
            gsf_outfile_new_child(storage, child.name.constData(), child.isStorage));
        if (!output)
            return false;
        bool written = true;
        if (child.isStorage) {
            if (child.classId.size() == classIdSize)
                gsf_outfile_msole_set_class_id(
                    GSF_OUTFILE_MSOLE(output.get()),
                    reinterpret_cast<const guint8*>(child.classId.constData()));
            written = writeChildren(GSF_OUTFILE(output.get()), child);
        } else if (!child.data.isEmpty()) {
            written = gsf_output_write(output.get(), child.data.size(),
                                       reinterpret_cast<const guint8*>(child.data.constData()));
        }
        if (!gsf_output_close(output.get()) || !written)
            return false;
    }
    return true;
}

} // namespace

std::optional<CompoundFile> CompoundFile::parse(const QByteArray& bytes) {
    // FALSE leaves the bytes owned by the caller. readEntry copies them into the entries before
    // the input is released at the end of parse.
    GsfPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.constData()),
                                                bytes.size(), FALSE));
    GError* error = nullptr;
    GsfPtr<GsfInfile> infile(gsf_infile_msole_new(input.get(), &error));
    // Failure is judged by a null infile, so the error is only freed.
    if (error)
        g_error_free(error);
    CompoundFile file;
    if (!infile || !readEntry(GSF_INPUT(infile.get()), file.root_))
        return std::nullopt;
    return file;
}

QByteArray* CompoundFile::rootStream(const QByteArray& name) {
    for (Entry& child : root_.children) {
        // Storages with the same name are passed over. The pointer stays valid only while this
        // CompoundFile is neither changed nor destroyed.
        if (!child.isStorage && child.name == name)
            return &child.data;
    }
    return nullptr;
}

bool CompoundFile::serialize(const std::function<void(const QByteArray&)>& consume) const {
    GsfPtr<GsfOutput> sink(gsf_output_memory_new());
    GsfPtr<GsfOutfile> outfile(gsf_outfile_msole_new(sink.get()));
    if (!outfile)
        return false;
    if (root_.classId.size() == classIdSize)
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(outfile.get()),
                                       reinterpret_cast<const guint8*>(root_.classId.constData()));
    const bool written = writeChildren(outfile.get(), root_);
    // Closing the outfile completes the file in the memory sink, so its bytes are taken only after
    // a successful close. `sink` still owns them while consume runs.
    if (!gsf_output_close(GSF_OUTPUT(outfile.get())) || !written)
        return false;
    // The workbook may take megabytes: lend libgsf's buffer instead of copying it.
    consume(QByteArray::fromRawData(
        reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()))),
        qsizetype(gsf_output_size(sink.get()))));
    return true;
}

} // namespace zelbor::platform::xls
