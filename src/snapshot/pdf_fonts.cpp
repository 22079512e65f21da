/*
 * Shrinks a PDF by cutting its embedded TrueType fonts down to the glyphs its pages show. reduce()
 * first walks each page's content with TextGlyphs, which collects glyph ids per font object, then
 * groups the fonts by identical font file, subsets each distinct file once through HarfBuzz and
 * points the descriptors at the result. All pages must be walked before any subsetting, because a
 * glyph missed there would vanish from the shared copy. subset() wraps this and turns exceptions
 * into error text.
 */
#include "snapshot/pdf_fonts.h"

#include <hb-subset.h>

#include <map>
#include <memory>
#include <set>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace snapshot::pdf_fonts {
namespace {

// The glyph ids each composite font of the page draws, by the font's object.
using GlyphUse = std::map<QPDFObjGen, std::set<unsigned>>;

// Only this encoding is read as plain two-byte ids; fonts of another kind never enter the use map
// and so keep their files.
bool identity_font(QPDFObjectHandle font) {
    return font.isDictionary() && font.getKey("/Subtype").isNameAndEquals("/Type0") &&
           font.getKey("/Encoding").isNameAndEquals("/Identity-H");
}

// Walks a content stream: text shown with a composite font is two bytes per glyph id.
class TextGlyphs : public QPDFObjectHandle::ParserCallbacks {
public:
    TextGlyphs(QPDFObjectHandle resources, GlyphUse& use, int depth) : resources_(resources), use_(use), depth_(depth) {}

    // In a content stream operands come before their operator, so they are gathered until the
    // operator arrives and dropped once it is handled.
    void handleObject(QPDFObjectHandle object) override {
        if (!object.isOperator()) {
            operands_.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        if (op == "Tf" && !operands_.empty() && operands_[0].isName()) {
            // A missing font leaves a null handle, which add() ignores, so text is not credited to
            // the font set before.
            auto fonts = resources_.isDictionary() ? resources_.getKey("/Font") : QPDFObjectHandle::newNull();
            font_ = fonts.isDictionary() ? fonts.getKey(operands_[0].getName()) : QPDFObjectHandle::newNull();
        } else if (op == "Tj" || op == "'" || op == "\"" || op == "TJ") {
            // One loop serves all four operators: TJ passes an array mixing strings with spacing
            // numbers, and the double quote operator puts two numbers before its string. Whatever
            // is not a string is skipped.
            for (auto& operand : operands_) {
                if (operand.isString()) add(operand.getStringValue());
                if (operand.isArray())
                    for (auto& part : operand.aitems())
                        if (part.isString()) add(part.getStringValue());
            }
        } else if (op == "Do" && !operands_.empty() && operands_[0].isName() && depth_ < 8) {
            auto xobjects = resources_.isDictionary() ? resources_.getKey("/XObject") : QPDFObjectHandle::newNull();
            auto form = xobjects.isDictionary() ? xobjects.getKey(operands_[0].getName()) : QPDFObjectHandle::newNull();
            if (form.isStream() && form.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
                auto inner = form.getDict().getKey("/Resources");
                // A form without resources is read with those of the content around it. The depth
                // limit of 8 ends the walk for forms that draw each other in a circle.
                TextGlyphs nested(inner.isDictionary() ? inner : resources_, use_, depth_ + 1);
                form.parseAsContents(&nested);
            }
        }
        operands_.clear();
    }
    void handleEOF() override {}

private:
    void add(const std::string& text) {
        if (!identity_font(font_)) return;
        auto& glyphs = use_[font_.getObjGen()];
        // The high byte comes first: 01 2C is glyph 300. An odd byte at the end is left out.
        for (std::size_t i = 0; i + 1 < text.size(); i += 2)
            glyphs.insert((unsigned(static_cast<unsigned char>(text[i])) << 8) | static_cast<unsigned char>(text[i + 1]));
    }

    QPDFObjectHandle resources_;
    // Shared with nested walkers, so glyphs drawn inside forms land in the same map as the page's.
    GlyphUse& use_;
    int depth_;
    QPDFObjectHandle font_ = QPDFObjectHandle::newNull();
    std::vector<QPDFObjectHandle> operands_;
};

// The font program reduced to the glyphs, every glyph keeping its id; empty when HarfBuzz cannot.
std::string subset_program(const std::string& program, const std::set<unsigned>& glyphs) {
    // Read-only mode lets HarfBuzz use the string's memory without a copy, so program must outlive
    // the face.
    hb_blob_t* blob = hb_blob_create(program.data(), static_cast<unsigned>(program.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    // The face holds its own reference to the blob, so ours can go at once.
    hb_blob_destroy(blob);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    std::string out;
    if (input) {
        hb_set_t* keep = hb_subset_input_glyph_set(input);
        // Glyph 0 is the font's fallback for missing characters and is kept even when no text
        // draws it.
        hb_set_add(keep, 0);
        for (unsigned glyph : glyphs) hb_set_add(keep, glyph);
        // Without this flag HarfBuzz would renumber the glyphs, and the ids in the untouched page
        // text would select wrong shapes.
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
        if (hb_face_t* reduced = hb_subset_or_fail(face, input)) {
            hb_blob_t* bytes = hb_face_reference_blob(reduced);
            unsigned length = 0;
            const char* data = hb_blob_get_data(bytes, &length);
            if (data && length) out.assign(data, length);
            hb_blob_destroy(bytes);
            hb_face_destroy(reduced);
        }
        hb_subset_input_destroy(input);
    }
    hb_face_destroy(face);
    return out;
}

// One distinct font file: the union of glyphs drawn by its fonts, and the descriptors to redirect
// to the reduced copy.
struct Program {
    std::set<unsigned> glyphs;
    std::vector<QPDFObjectHandle> descriptors;
};

std::vector<std::uint8_t> reduce(const std::vector<std::uint8_t>& bytes) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // qpdf reads from this memory without copying it, so bytes must stay alive until the writer is
    // done.
    pdf.processMemoryFile("frame.pdf", reinterpret_cast<const char*>(bytes.data()), bytes.size());
    GlyphUse use;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        TextGlyphs walker(page.getAttribute("/Resources", false), use, 0);
        page.parseContents(&walker);
    }
    // Fonts that embedded the same file share one reduced copy holding all their glyphs.
    std::map<std::string, Program> programs;
    for (auto& [id, glyphs] : use) {
        auto font = pdf.getObject(id);
        auto descendants = font.getKey("/DescendantFonts");
        // Fonts without exactly one descendant or without a FontFile2 stream are left as they are.
        if (!descendants.isArray() || descendants.getArrayNItems() != 1) continue;
        auto descriptor = descendants.getArrayItem(0).getKey("/FontDescriptor");
        auto file = descriptor.isDictionary() ? descriptor.getKey("/FontFile2") : QPDFObjectHandle::newNull();
        if (!file.isStream()) continue;
        auto data = file.getStreamData(qpdf_dl_generalized);
        // The decoded file itself is the key, so separate streams with equal content meet in one
        // entry. Fonts drawing {3, 7} and {7, 9} from it give {3, 7, 9}.
        auto& program = programs[std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize())];
        program.glyphs.insert(glyphs.begin(), glyphs.end());
        program.descriptors.push_back(descriptor);
    }
    for (auto& [original, program] : programs) {
        std::string reduced = subset_program(original, program.glyphs);
        // If subsetting fails or saves nothing, the descriptors keep their original streams.
        if (reduced.empty() || reduced.size() >= original.size()) continue;
        auto file = QPDFObjectHandle::newStream(&pdf, reduced);
        // Length1 is the size of the font program before compression, which the writer applies
        // later.
        file.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(reduced.size())));
        for (auto& descriptor : program.descriptors) descriptor.replaceKey("/FontFile2", file);
    }
    // The writer follows references from the trailer, so font streams that no descriptor points to
    // any longer are not written.
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setStreamDataMode(qpdf_s_compress);
    writer.setObjectStreamMode(qpdf_o_generate);
    // The file ID is derived from the content instead of the time, so equal input gives equal
    // output.
    writer.setDeterministicID(true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    const auto* start = buffer->getBuffer();
    return std::vector<std::uint8_t>(start, start + buffer->getSize());
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> subset(const std::vector<std::uint8_t>& pdf) {
    // qpdf reports a damaged file by throwing; the export names it in a sentence instead.
    try {
        return reduce(pdf);
    } catch (const std::exception& error) {
        return std::unexpected("Could not reduce the fonts of the PDF: " + std::string(error.what()));
    }
}

}  // namespace snapshot::pdf_fonts
