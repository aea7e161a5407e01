#pragma once

// The text layer of the PDFs Qt writes. Its PDF engine names each glyph of
// an embedded font by the lowest code point the font draws with that glyph,
// and the CJK fonts draw many ideographs with the glyph of a look-alike
// radical or rarer ideograph: 用 (U+7528) is named U+2F64 «⽤», 页 U+2EDA,
// 胶 U+3B35. Searching the file or copying out of it then finds other
// characters than those written. Qt writes each font's map (its ToUnicode
// CMap) uncompressed, one glyph's name as four hex digits, so a name can be
// corrected in place: the file keeps its length and every offset.

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>

namespace quillix {

// One glyph's name in a ToUnicode map of `pdf`: the four hex digits at
// `offset` that write the UTF-16 code unit `code`. Names of other lengths
// (pairs of surrogates, ligatures) and ranges that give several glyphs one
// start are left out: they cannot change in place.
struct TextMapName {
    qsizetype offset = 0;
    char16_t code = 0;
};
[[nodiscard]] QList<TextMapName> text_map_names(const QByteArray& pdf);

// Rewrites each name of `pdf` that `replacements` holds by its replacement;
// the number of names rewritten.
int rename_in_text_maps(QByteArray& pdf, const QHash<char16_t, char16_t>& replacements);

// For each code of `named` that the text `drawn` does not hold, a character
// of `drawn` that `font` (or the font it falls back to for that character)
// draws with the same glyph; codes with none are left out.
[[nodiscard]] QHash<char16_t, char16_t> drawn_look_alikes(const QList<char16_t>& named, const QString& drawn,
                                                          const QFont& font);

// Names every glyph of `pdf`'s text layer by the character of `drawn` it
// was drawn for, where the engine named a look-alike instead; the number of
// names rewritten. `drawn` is all the text painted in `font`.
int name_drawn_characters(QByteArray& pdf, const QString& drawn, const QFont& font);

}  // namespace quillix
