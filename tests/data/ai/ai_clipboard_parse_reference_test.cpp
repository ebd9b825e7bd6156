// The answer reader against a reference made of the marker patterns
// themselves (regular expressions, slow on hostile answers but plainly
// right): the same packages and the same messages on edge cases and on
// random answers, and linear time on answers built to be slow.
#include "data/ai/ai_clipboard_exchange_service.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"

#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include <cstdio>
#include <ctime>

using namespace zembra;
using namespace Qt::StringLiterals;

namespace {

// The reading as the patterns define it: header, sections with the shortest
// body up to the next closing marker, and the counts of all markers.
AiClipboardPackage referenceParse(const QString &response)
{
    const auto options = QRegularExpression::CaseInsensitiveOption;
    static const QRegularExpression header =
        ecma::regex(u"<!--\\s*ZEMBRA-AI\\s+v1\\s+project=([A-Za-z0-9_-]+)\\s*-->", options);
    static const QRegularExpression section =
        ecma::regex(u"<!--\\s*ZEMBRA-SECTION\\s+([A-Za-z0-9_-]+)\\s*-->\\s*\\n?([\\s\\S]*?)\\n?"
                    u"<!--\\s*/ZEMBRA-SECTION\\s+([A-Za-z0-9_-]+)\\s*-->",
                    options);
    static const QRegularExpression opening = ecma::regex(u"<!--\\s*ZEMBRA-SECTION\\s+[A-Za-z0-9_-]+\\s*-->", options);
    static const QRegularExpression closing = ecma::regex(u"<!--\\s*/ZEMBRA-SECTION\\s+[A-Za-z0-9_-]+\\s*-->", options);
    static const QRegularExpression fence =
        ecma::regex(u"\\A```(?:markdown|md|text)?\\s*\\n([\\s\\S]*?)\\n```\\z", options);
    const auto count = [](const QRegularExpression &pattern, const QString &text) {
        qsizetype n = 0;
        for (auto it = pattern.globalMatch(text); it.hasNext(); it.next())
            ++n;
        return n;
    };
    const auto invalid = [] { throw FormatError(u"The Zembra section markers are invalid."_s); };

    QString text = ecma::trim(response);
    if (const QRegularExpressionMatch match = fence.match(text); match.hasMatch())
        text = ecma::trim(match.capturedView(1));
    if (text.isEmpty())
        throw FormatError(u"The AI response is empty."_s);
    AiClipboardPackage package;
    if (const QRegularExpressionMatch match = header.match(text); match.hasMatch())
        package.projectId = match.captured(1);
    QSet<QString> seen;
    for (auto it = section.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString id = match.captured(1);
        if (id != match.capturedView(3) || seen.contains(id))
            invalid();
        seen.insert(id);
        package.sections.push_back({id, ecma::trim(match.capturedView(2))});
    }
    const auto sections = qsizetype(package.sections.size());
    if (count(opening, text) != sections || count(closing, text) != sections)
        invalid();
    if (package.sections.empty())
        package.plainText = text;
    return package;
}

// Processor time of this thread in milliseconds: other programs running at
// the same time barely change it.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

// The package, or the message of the format error, as one comparable text.
template<typename Parse>
QString outcome(Parse parse, const QString &answer)
{
    try {
        const AiClipboardPackage package = parse(answer);
        QString text = u"project "_s + package.projectId.value_or(u"(none)"_s) + u"\n"_s;
        for (const AiClipboardSection &s : package.sections)
            text += u"section ["_s + s.id + u"] ["_s + s.text + u"]\n"_s;
        if (package.plainText)
            text += u"plain ["_s + *package.plainText + u"]"_s;
        return text;
    } catch (const FormatError &error) {
        return u"error "_s + QString::fromUtf8(error.what());
    }
}

void expectSameAsReference(const QString &answer)
{
    EXPECT_EQ(outcome(AiClipboardExchangeService::parseResponse, answer), outcome(referenceParse, answer))
        << "answer: " << answer.toStdString();
}

TEST(AiClipboardParseReference, edgeCasesReadAsThePatternsRead)
{
    const QString cases[] = {
        u"<!-- ZEMBRA-SECTION a-->x<!-- /ZEMBRA-SECTION a-->"_s,
        u"<!-- ZEMBRA-SECTION a--->x<!-- /ZEMBRA-SECTION a- -->"_s,
        u"<!-- ZEMBRA-SECTION a-- -->x<!-- /ZEMBRA-SECTION a-->"_s,
        u"<!-- ZEMBRA-SECTION -->x<!-- /ZEMBRA-SECTION -->"_s,
        u"<!-- ZEMBRA-SECTION --->x<!-- /ZEMBRA-SECTION --->"_s,
        u"<!-- ZEMBRA-SECTIONa -->x<!-- /ZEMBRA-SECTION a -->"_s,
        u"<!-- ZEMBRA-SECTION a b -->x<!-- /ZEMBRA-SECTION a -->"_s,
        u"<!-- / ZEMBRA-SECTION a -->"_s,
        u"<!--\u00A0ZEMBRA-SECTION\u3000a\uFEFF-->x<!--\u2028/ZEMBRA-SECTION\ta\n-->"_s,
        u"<!-- ZEMBRA-\u017FECTION \u212A -->x<!-- /zembra-section \u212A -->"_s,
        u"<!-- ZEMBRA-SECTION a -->1<!-- ZEMBRA-SECTION a -->2<!-- /ZEMBRA-SECTION a -->"_s,
        u"<!-- ZEMBRA-SECTION a -->1<!-- /ZEMBRA-SECTION a --><!-- /ZEMBRA-SECTION a -->"_s,
        u"<!-- ZEMBRA-SECTION a <!-- ZEMBRA-SECTION b -->x<!-- /ZEMBRA-SECTION b -->"_s,
        u"<!--<!-- ZEMBRA-SECTION a -->x<!-- /ZEMBRA-SECTION a -->-->"_s,
        u"<!-- ZEMBRA-AI v1 project=p1 --><!-- ZEMBRA-AI v1 project=p2 -->text"_s,
        u"<!-- ZEMBRA-AI  V1\nPROJECT=p-- -->text<!-- zembra-ai v1 project=q-->"_s,
        u"<!-- ZEMBRA-AI v1 project= p -->text"_s,
        u"<!-- ZEMBRA-AI v1project=p -->text"_s,
        u"<!-- /ZEMBRA-AI v1 project=p -->text"_s,
        u"```\n```"_s,
        u"```\n\n```"_s,
        u"```md \t\n  body\n```"_s,
        u"```md body\n```"_s,
        u"```mar\u212Adown\nbody\n```"_s,
        u"```TEXT\r\nbody\n```"_s,
        u"```json\nbody\n```"_s,
        u"```\nbody```"_s,
        u"````\nbody\n````"_s,
        u"```\n<!-- ZEMBRA-SECTION a -->\nA\n<!-- /ZEMBRA-SECTION a -->\n```"_s,
        u"<!-- ZEMBRA-SECTION a -->\n\n  A  \n\n<!-- /ZEMBRA-SECTION a -->"_s,
        u"<!-- ZEMBRA-SECTION a -->\r\n<!-- /ZEMBRA-SECTION a -->"_s,
    };
    for (const QString &answer : cases)
        expectSameAsReference(answer);
}

TEST(AiClipboardParseReference, randomAnswersReadAsThePatternsRead)
{
    const QString pieces[] = {
        u"<!--"_s, u"-->"_s, u"--"_s, u"-"_s, u">"_s, u"<"_s, u"/"_s, u" "_s, u"\n"_s, u"\t"_s, u"\u00A0"_s,
        u"\r\n"_s, u"ZEMBRA-SECTION"_s, u"zembra-section"_s, u"ZEMBRA-\u017FECTION"_s, u"ZEMBRA-AI"_s, u"v1"_s,
        u"project="_s, u"ZEMBRA-CONTEXT"_s, u"a"_s, u"b"_s, u"A"_s, u"_7"_s, u"\u212A"_s, u"x y"_s, u"```"_s,
        u"```md"_s, u"markdown"_s, u"text"_s, u"<!-- ZEMBRA-SECTION a -->"_s, u"<!-- /ZEMBRA-SECTION a -->"_s,
        u"<!-- ZEMBRA-SECTION b -->"_s, u"<!-- /ZEMBRA-SECTION b -->"_s, u"<!-- ZEMBRA-AI v1 project=p -->"_s,
        u"<!--ZEMBRA-SECTION "_s, u"<!-- /ZEMBRA-SECTION "_s,
    };
    QRandomGenerator random(120);
    for (int round = 0; round < 20000; ++round) {
        QString answer;
        const int length = 1 + int(random.bounded(24));
        for (int i = 0; i < length; ++i)
            answer += pieces[random.bounded(int(std::size(pieces)))];
        expectSameAsReference(answer);
        if (::testing::Test::HasFailure())
            break;
    }
}

// Answers that made the pattern reading scan to the end from every opening
// marker are read in time proportional to their length. The check of time is
// a guard against that scan only, at many times the usual figure (a few
// hundred milliseconds of processor time under the sanitizers for the
// slowest case).
TEST(AiClipboardParseReference, hostileAnswersAreReadInLinearTime)
{
    const auto repeated = [](const QString &piece, qsizetype bytes) {
        QString text;
        while (text.size() * 2 < bytes) // UTF-16: two bytes a character
            text += piece;
        return text;
    };
    const struct {
        const char *label;
        QString answer;
        QString expected;
    } cases[] = {
        {"openings without closings", repeated(u"<!-- ZEMBRA-SECTION a -->\nSome text of the section.\n"_s, 4 << 20),
         u"error The Zembra section markers are invalid."_s},
        {"closings without openings", repeated(u"<!-- /ZEMBRA-SECTION a -->\n"_s, 4 << 20),
         u"error The Zembra section markers are invalid."_s},
        {"broken markers", repeated(u"<!-- ZEMBRA-SECTION a - <!-- ZEMBRA-AI v1 project=\t"_s, 4 << 20), QString()},
        {"a fence that never closes", u"```\n"_s + repeated(u" \n"_s, 4 << 20) + u"text"_s, QString()},
    };
    // Processor time of this thread, which other programs barely change.
    const auto spentOn = [](const auto &work) {
        const double start = threadMs();
        work();
        return threadMs() - start;
    };
    constexpr double guardMs = 10'000;
    for (const auto &c : cases) {
        QString result;
        const double spent = spentOn([&] { result = outcome(AiClipboardExchangeService::parseResponse, c.answer); });
        std::printf("%s: %.0f ms\n", c.label, spent);
        EXPECT_LT(spent, guardMs) << c.label << ": usually a few hundred milliseconds";
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(result, c.expected) << c.label;
        }
    }
    // A whole book of 4 MB in 2,000 sections reads every one of them.
    const QString paragraph = repeated(u"Words of the section, one after another. "_s, 2000);
    QString book;
    for (int i = 0; i < 2000; ++i)
        book += u"<!-- ZEMBRA-SECTION s%1 -->\n"_s.arg(i) + paragraph + u"%1\n<!-- /ZEMBRA-SECTION s%1 -->\n"_s.arg(i);
    ASSERT_GE(book.size() * 2, 4 << 20);
    AiClipboardPackage package;
    const double spent = spentOn([&] { package = AiClipboardExchangeService::parseResponse(book); });
    std::printf("a book of 2,000 sections: %.0f ms\n", spent);
    EXPECT_LT(spent, guardMs) << "usually a few hundred milliseconds";
    ASSERT_EQ(package.sections.size(), 2000u);
    EXPECT_TRUE(package.sections.back().text.endsWith(u"another. 1999"_s));
}

} // namespace
