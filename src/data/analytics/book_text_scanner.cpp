#include "data/analytics/book_text_scanner.h"

#include "data/util/ecma_whitespace.h"

namespace zembra {

BookTextScanner::Figures BookTextScanner::scan(QStringView text)
{
    Figures f;
    f.characters = text.size();

    // Whitespace words: a word starts at a non-space after a space (or at 0).
    bool previousSpace = true;
    // Line feeds in the white-space run that ends at the current character;
    // a run with two or more of them is one paragraph break.
    int lineFeedsInRun = 0;
    qint64 paragraphWords = 0;
    bool paragraphIsDialogue = false;
    // A sentence starts at a character other than a mark that follows a mark
    // (or stands at 0) and runs up to the next such character.
    bool inSentence = false;
    bool sentenceBlank = true;
    bool sentencePreviousSpace = true;
    qint64 sentenceWords = 0;
    bool previousMark = false;
    int spaces = 0;
    int exclamations = 0;
    int dots = 0;

    const auto finishParagraph = [&] {
        if (paragraphWords > 0) {
            ++f.paragraphs;
            if (paragraphWords > longParagraphWords)
                ++f.longParagraphs;
            if (paragraphIsDialogue)
                f.dialogueWords += paragraphWords;
        }
        paragraphWords = 0;
        paragraphIsDialogue = false;
    };
    const auto finishSentence = [&] {
        if (inSentence && !sentenceBlank) {
            ++f.sentences;
            if (sentenceWords > longSentenceWords)
                ++f.longSentences;
        }
    };

    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool space = ecma::isWhiteSpace(c);
        const bool mark = isSentenceMark(c);

        // A run of marks ends a sentence when white space follows it.
        if (!mark && previousMark && space)
            ++f.sentenceEnds;
        if (!mark && (i == 0 || previousMark)) {
            finishSentence();
            inSentence = true;
            sentenceBlank = true;
            sentencePreviousSpace = true;
            sentenceWords = 0;
        }

        if (space) {
            ++f.whiteSpace;
            if (c == u'\n')
                ++lineFeedsInRun;
        } else {
            if (previousSpace) {
                if (lineFeedsInRun >= 2) {
                    ++f.paragraphBreaks;
                    finishParagraph();
                }
                lineFeedsInRun = 0;
                ++f.words;
                if (paragraphWords == 0)
                    paragraphIsDialogue = isDialogueMark(c);
                ++paragraphWords;
            }
            if (inSentence) {
                sentenceBlank = false;
                if (sentencePreviousSpace)
                    ++sentenceWords;
            }
        }
        if (inSentence)
            sentencePreviousSpace = space;
        previousSpace = space;
        previousMark = mark;

        spaces = c == u' ' ? spaces + 1 : 0;
        exclamations = c == u'!' || c == u'?' ? exclamations + 1 : 0;
        dots = c == u'.' ? dots + 1 : 0;
        if (spaces >= 2 || exclamations >= 3 || dots >= 4)
            f.repeatedCharacters = true;
    }

    if (previousMark)
        ++f.sentenceEnds; // a run of marks at the end of the text
    finishSentence();
    if (previousSpace && lineFeedsInRun >= 2)
        ++f.paragraphBreaks; // the text ends inside a break: an empty last piece
    finishParagraph();
    return f;
}

qint64 BookTextScanner::wordCount(QStringView text)
{
    qint64 words = 0;
    bool previousSpace = true;
    for (const QChar c : text) {
        const bool space = ecma::isWhiteSpace(c);
        if (!space && previousSpace)
            ++words;
        previousSpace = space;
    }
    return words;
}

} // namespace zembra
