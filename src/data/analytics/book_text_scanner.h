#pragma once

#include <QString>
#include <QStringView>

namespace zembra {

// The text rules of the book analytics, each written as a single linear scan
// instead of a regular expression, with exactly the matches the expressions
// below would give under ECMAScript semantics (white space is ECMAScript
// white space, `$` is the end of the text, UTF-16 code units throughout):
//
//   words             \S+                    one per maximal run of non-space
//   paragraph break   \n\s*\n                one per run of white space holding
//                                            two or more line feeds; it spans
//                                            from its first to its last one
//   sentence end      [.!?]+(?:\s+|$)        one per run of marks followed by
//                                            white space or the end
//   sentence          [^.!?]+[.!?]*          a run of other characters with the
//                                            marks after it; trimmed, blank
//                                            ones dropped (marks at the very
//                                            start belong to no sentence)
//   repeated spaces   " {2,}"
//   repeated marks    [!?]{3,}|\.{4,}
class BookTextScanner
{
public:
    static constexpr int longSentenceWords = 35;
    static constexpr int longParagraphWords = 120;

    // Everything the statistics and the section rules need of one text.
    struct Figures
    {
        qint64 words = 0;
        qint64 characters = 0;
        qint64 whiteSpace = 0;
        qint64 paragraphBreaks = 0;
        qint64 sentenceEnds = 0;
        // Sentences that are not blank, and those of more than 35 words.
        qint64 sentences = 0;
        qint64 longSentences = 0;
        // Paragraph pieces that are not blank, and those of more than 120 words.
        qint64 paragraphs = 0;
        qint64 longParagraphs = 0;
        // Whitespace words of the paragraphs that begin with a dialogue mark.
        qint64 dialogueWords = 0;
        bool repeatedCharacters = false;
    };

    static Figures scan(QStringView text);

    static bool isSentenceMark(char16_t c) { return c == u'.' || c == u'!' || c == u'?'; }
    // The marks that open a line of dialogue: em dash, en dash, hyphen-minus,
    // straight double quote, left guillemet and left curly double quote.
    static bool isDialogueMark(char16_t c)
    {
        return c == u'\u2014' || c == u'\u2013' || c == u'-' || c == u'"' || c == u'\u00AB' || c == u'\u201C';
    }

    // Whitespace words of a piece.
    static qint64 wordCount(QStringView text);
};

} // namespace zembra
