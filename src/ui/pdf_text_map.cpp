/*
 * Reads and rewrites the names that a PDF's uncompressed ToUnicode maps give to glyphs.
 * text_map_names walks each map declaring the UCS ordering, tokenizing with MapTokens and reading
 * bfchar and bfrange sections in read_map, and records every four-digit name with its byte offset.
 * drawn_look_alikes pairs each named character that was never drawn with a drawn character the
 * same font draws with the same glyph. name_drawn_characters hands those pairs to
 * rename_in_text_maps, which overwrites the digits in place.
 */
#include "ui/pdf_text_map.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>

#include <algorithm>
#include <optional>

namespace quillix {

namespace {

// Where Qt's ToUnicode maps begin and end; a compressed map would not show
// these words, and is left alone.
const QByteArray MAP_START = QByteArrayLiteral("/CIDInit /ProcSet findresource begin");
// The end marker is searched from each map's start; a map without one stops the scan of the rest
// of the file.
const QByteArray MAP_END = QByteArrayLiteral("endcmap");
const QByteArray UNICODE_ORDERING = QByteArrayLiteral("/Ordering (UCS)");

// Only names of four hex digits, one UTF-16 unit, are read or written. Writing the same number of
// bytes keeps every recorded offset valid.
constexpr int NAME_DIGITS = 4;

// For a hex token, start points past the '<' and length counts only the digits, so the digits can
// be replaced where they stand.
struct Token {
    enum class Kind { Hex, Open, Close, Word } kind = Kind::Word;
    qsizetype start = 0;  // of the hex digits, or of the word
    qsizetype length = 0;
};

bool is_space(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// Reads the map's tokens from `pos` on, up to `end`.
class MapTokens {
public:
    MapTokens(const QByteArray& pdf, qsizetype pos, qsizetype end) : pdf_(pdf), pos_(pos), end_(end) { }

    std::optional<Token> next()
    {
        while (pos_ < end_ && is_space(pdf_[pos_]))
            ++pos_;
        if (pos_ >= end_)
            return std::nullopt;
        const qsizetype start = pos_;
        const char c = pdf_[pos_];
        // A hex string ends at the next '>'; one not closed before `end` ends the tokens.
        if (c == '<') {
            const qsizetype close = pdf_.indexOf('>', start);
            if (close < 0 || close >= end_)
                return std::nullopt;
            pos_ = close + 1;
            return Token{Token::Kind::Hex, start + 1, close - start - 1};
        }
        if (c == '[' || c == ']') {
            ++pos_;
            return Token{c == '[' ? Token::Kind::Open : Token::Kind::Close, start, 1};
        }
        while (pos_ < end_ && !is_space(pdf_[pos_]) && pdf_[pos_] != '<' && pdf_[pos_] != '[')
            ++pos_;
        return Token{Token::Kind::Word, start, pos_ - start};
    }

    [[nodiscard]] bool is_word(const Token& token, const char* word) const
    {
        return token.kind == Token::Kind::Word && pdf_.mid(token.start, token.length) == word;
    }

private:
    const QByteArray& pdf_;
    qsizetype pos_;
    qsizetype end_;
};

std::optional<char16_t> hex_code(const QByteArray& pdf, const Token& token)
{
    // Rejects anything but a hex string of exactly four digits, one that does not parse, and a
    // surrogate value; "<00E9>" gives 0xE9.
    if (token.kind != Token::Kind::Hex || token.length != NAME_DIGITS)
        return std::nullopt;
    bool ok = false;
    const uint code = pdf.mid(token.start, NAME_DIGITS).toUInt(&ok, 16);
    if (!ok || QChar::isSurrogate(code))
        return std::nullopt;
    return static_cast<char16_t>(code);
}

void add_name(QList<TextMapName>& names, const QByteArray& pdf, const Token& token)
{
    // The offset kept is that of the digits, which rename_in_text_maps overwrites.
    if (const auto code = hex_code(pdf, token))
        names.append({token.start, *code});
}

// The names of one map, between `pos` and `end`: "beginbfchar" sections of
// code-name pairs, "beginbfrange" sections of ranges with a start name or
// an array of names.
void read_map(const QByteArray& pdf, qsizetype pos, qsizetype end, QList<TextMapName>& names)
{
    MapTokens tokens(pdf, pos, end);
    enum class Section { None, Chars, Ranges } section = Section::None;
    while (const auto token = tokens.next()) {
        if (tokens.is_word(*token, "beginbfchar")) {
            section = Section::Chars;
        } else if (tokens.is_word(*token, "beginbfrange")) {
            section = Section::Ranges;
        } else if (token->kind == Token::Kind::Word) {
            section = Section::None;
        } else if (section == Section::Chars && token->kind == Token::Kind::Hex) {
            const auto name = tokens.next();
            if (!name)
                return;
            add_name(names, pdf, *name);
        } else if (section == Section::Ranges && token->kind == Token::Kind::Hex) {
            const auto high = tokens.next();
            const auto target = high ? tokens.next() : std::nullopt;
            if (!target)
                return;
            if (target->kind == Token::Kind::Open) {
                // Every hex name in the array is kept; the loop also consumes the closing bracket.
                for (auto name = tokens.next(); name && name->kind == Token::Kind::Hex; name = tokens.next())
                    add_name(names, pdf, *name);
            } else if (high->kind == Token::Kind::Hex &&
                       pdf.mid(token->start, token->length) == pdf.mid(high->start, high->length)) {
                // A range of one glyph; a longer one names its glyphs by
                // counting on from its start, which one name cannot change.
                add_name(names, pdf, *target);
            }
        }
    }
}

// The glyph `font` draws `character` with, and the font that draws it:
// `font` itself or the one it falls back to.
std::optional<std::pair<QRawFont, quint32>> glyph_of(const QString& character, const QFont& font)
{
    QTextLayout layout(character, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs.first().glyphIndexes().size() != 1)
        return std::nullopt;
    return std::pair{runs.first().rawFont(), runs.first().glyphIndexes().first()};
}

}  // namespace

QList<TextMapName> text_map_names(const QByteArray& pdf)
{
    QList<TextMapName> names;
    // Each search resumes past the previous map's end marker, so maps are taken in file order and
    // none twice.
    for (qsizetype start = pdf.indexOf(MAP_START); start >= 0; start = pdf.indexOf(MAP_START, start + 1)) {
        const qsizetype end = pdf.indexOf(MAP_END, start);
        if (end < 0)
            break;
        const qsizetype ordering = pdf.indexOf(UNICODE_ORDERING, start);
        if (ordering >= 0 && ordering < end)
            read_map(pdf, start + MAP_START.size(), end, names);
        start = end;
    }
    return names;
}

int rename_in_text_maps(QByteArray& pdf, const QHash<char16_t, char16_t>& replacements)
{
    int renamed = 0;
    // All names and offsets are read before any rewrite; each rewrite keeps the length, so later
    // offsets still point at their digits.
    for (const TextMapName& name : text_map_names(pdf)) {
        const auto found = replacements.constFind(name.code);
        if (found == replacements.constEnd())
            continue;
        // Written as four upper-case hex digits, zero-padded: 0x41 becomes "0041".
        const QByteArray digits = QByteArray::number(uint(*found), 16).toUpper().rightJustified(NAME_DIGITS, '0');
        pdf.replace(name.offset, NAME_DIGITS, digits);
        ++renamed;
    }
    return renamed;
}

QHash<char16_t, char16_t> drawn_look_alikes(const QList<char16_t>& named, const QString& drawn, const QFont& font)
{
    QSet<char16_t> drawn_codes;
    for (const QChar c : drawn)
        drawn_codes.insert(c.unicode());
    QList<char16_t> strangers;
    for (const char16_t code : named) {
        // Strangers are named codes that were never drawn, each taken once; code 0 is left out.
        if (code != 0 && !drawn_codes.contains(code) && !strangers.contains(code))
            strangers.append(code);
    }
    QHash<char16_t, char16_t> look_alikes;
    if (strangers.isEmpty())
        return look_alikes;

    // The engine names a glyph by the lowest code point that has it, so only
    // a character above a stranger can have been named by it.
    const char16_t lowest = *std::min_element(strangers.cbegin(), strangers.cend());
    QList<QRawFont> fonts;
    QList<QHash<quint32, char16_t>> drawn_glyphs;  // of each font, the character each glyph was drawn for
    for (const char16_t code : std::as_const(drawn_codes)) {
        // Characters at or below the lowest stranger are skipped, as are surrogate halves.
        if (code <= lowest || QChar::isSurrogate(code))
            continue;
        const auto glyph = glyph_of(QString(QChar(code)), font);
        // Glyph 0 is the font's missing-glyph mark, which many characters share, so it proves no
        // likeness.
        if (!glyph || glyph->second == 0)
            continue;
        // Glyphs are grouped per font, as one index names different shapes in the main font and in
        // a fallback.
        qsizetype index = fonts.indexOf(glyph->first);
        if (index < 0) {
            index = fonts.size();
            fonts.append(glyph->first);
            drawn_glyphs.append(QHash<quint32, char16_t>());
        }
        drawn_glyphs[index].insert(glyph->second, code);
    }
    for (const char16_t stranger : std::as_const(strangers)) {
        const QString text(QChar{stranger});
        for (qsizetype i = 0; i < fonts.size(); ++i) {
            // A stranger takes the first drawn character that the same font draws with the same
            // glyph. If both map to glyph 7 in one font, the stranger is renamed to that
            // character.
            const QList<quint32> glyphs = fonts[i].glyphIndexesForString(text);
            if (glyphs.size() != 1 || glyphs.first() == 0)
                continue;
            const auto found = drawn_glyphs[i].constFind(glyphs.first());
            if (found != drawn_glyphs[i].constEnd()) {
                look_alikes.insert(stranger, *found);
                break;
            }
        }
    }
    return look_alikes;
}

int name_drawn_characters(QByteArray& pdf, const QString& drawn, const QFont& font)
{
    // Returns how many names were rewritten; it is zero when nothing matched.
    const QList<TextMapName> names = text_map_names(pdf);
    QList<char16_t> codes;
    codes.reserve(names.size());
    for (const TextMapName& name : names)
        codes.append(name.code);
    return rename_in_text_maps(pdf, drawn_look_alikes(codes, drawn, font));
}

}  // namespace quillix
