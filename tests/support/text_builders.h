// Builders of long and deeply nested texts for the tests and benchmarks that
// feed hostile input to the evaluator, the line pass and the window.

#pragma once

#include <QString>
#include <QStringList>

namespace quillix::testing {

// `piece` written `times` times.
inline QString repeated(const QString& piece, int times)
{
    QString text;
    text.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// `open` (such as "(" or "abs(") nested `depth` deep around a 1.
inline QString nested(const QString& open, int depth)
{
    return repeated(open, depth) + u'1' + repeated(QStringLiteral(")"), depth);
}

// `term` joined by `op` into a text of `count` terms.
inline QString joined(const QString& term, const QString& op, int count)
{
    return term + repeated(op + term, count - 1);
}

// A sum of `term` that grows to at least `chars` characters.
inline QString line_of_size(const QString& term, qsizetype chars)
{
    QString line = term;
    const QString piece = u'+' + term;
    line.reserve(chars + piece.size());
    while (line.size() < chars)
        line += piece;
    return line;
}

// A document of `lines` lines taking `samples` in turn, joined by "\n".
inline QString sheet_of(const QStringList& samples, int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i) {
        if (i > 0)
            text += u'\n';
        text += samples[i % samples.size()];
    }
    return text;
}

// Lines of results as a day's work leaves them, each with a chain behind its
// first "=", so that an edit before that "=" recomputes every later result.
inline QString chained_results_sheet(int lines)
{
    static const QStringList SAMPLES = {
        QStringLiteral("1,234.5×3=3,703.5+17=3,720.5"),
        QStringLiteral("12+3=15×2=30"),
        QStringLiteral("250÷4=62.5-0.5=62"),
        QStringLiteral("1,000,000×1.05=1,050,000+2,500=1,052,500"),
    };
    return sheet_of(SAMPLES, lines);
}

}  // namespace quillix::testing
