// A backslash the author wrote right before a comment marker stays text: the
// marker's stand-in token must not be escapable by it.
#include "data/text/manuscript_formatting.h"
#include "data/text/word_count.h"
#include "text/manuscript_text_describe.h"

#include <gtest/gtest.h>

using namespace zembra;
using zembra::testing_support::describe;

namespace {

// One stored text with the two readings expected of it: blocks in the form describe() writes, and
// the content text with the colour and background markers gone.
struct BackslashCase
{
    const char *name;
    const char16_t *stored;
    const char16_t *blocks;
    const char16_t *contentText;
};

// Backslashes are doubled once more by the C++ literals. In threeBackslashes the six written are
// three stored: the first two are an escaped backslash and give one, the third stands before the
// marker and stays, so two remain. In beforeAlignment the alignment marker itself stays text,
// together with its backslash.
const BackslashCase kCases[] = {
    {"beforeColourStart", u"\\<!-- zembra-color:#FF0000 -->x", u"paragraph: \"\\\" + \"x\"[color=#FF0000]",
     u"\\x"},
    {"beforeColourEnd", u"<!-- zembra-color:#FF0000 -->C:\\<!-- /zembra-color -->y",
     u"paragraph: \"C:\\\"[color=#FF0000] + \"y\"", u"C:\\y"},
    {"beforeEndWithoutStart", u"C:\\<!-- /zembra-color -->y", u"paragraph: \"C:\\y\"", u"C:\\y"},
    {"escapedBackslashBeforeMarker", u"a\\\\<!-- zembra-color:#FF0000 -->x",
     u"paragraph: \"a\\\" + \"x\"[color=#FF0000]", u"a\\x"},
    {"threeBackslashes", u"a\\\\\\<!-- zembra-background:#FFF59D -->x",
     u"paragraph: \"a\\\\\" + \"x\"[bg=#FFF59D]", u"a\\\\x"},
    {"beforeAlignment", u"\\<!-- zembra-align:center -->x", u"paragraph: \"\\<!-- zembra-align:center -->x\"",
     u"\\<!-- zembra-align:center -->x"},
    {"insideCodeSpan", u"`C:\\<!-- zembra-color:#ABCDEF -->x`", u"paragraph: \"C:\\\"[c] + \"x\"[c color=#ABCDEF]",
     u"C:\\x"},
    {"escapedPunctuationStillEscapes", u"\\*not emphasis\\* <!-- zembra-color:#FF0000 -->x",
     u"paragraph: \"*not emphasis* \" + \"x\"[color=#FF0000]", u"*not emphasis* x"},
};

class MarkerBackslashTest : public ::testing::TestWithParam<BackslashCase> {};

TEST_P(MarkerBackslashTest, backslashBeforeMarkerStaysText)
{
    const BackslashCase &c = GetParam();
    // fromUtf16() without a length reads up to the terminating zero, which each literal has.
    const QString stored = QString::fromUtf16(c.stored);
    EXPECT_EQ(describe(ManuscriptFormatting::parse(stored)).toStdString(), QString::fromUtf16(c.blocks).toStdString());
    const QString content = ManuscriptFormatting::toContentText(stored);
    EXPECT_EQ(content.toStdString(), QString::fromUtf16(c.contentText).toStdString());
    EXPECT_EQ(wordCount(content), wordCount(QString::fromUtf16(c.contentText)));
}

// The case name becomes part of the test name, so it must be unique and made of ASCII letters,
// digits or underscores; GoogleTest rejects spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(StoredText, MarkerBackslashTest, ::testing::ValuesIn(kCases),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

} // namespace
