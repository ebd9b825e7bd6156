// Texts parsed on several threads at once read exactly as when parsed one
// after another (the Markdown parser keeps process-wide state while parsing).
#include "data/text/manuscript_formatting.h"
#include "data/util/parallel_for.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace zembra;

TEST(ParallelParseTest, SeveralThreadsReadEveryTextAsOneThreadDoes)
{
    QStringList texts;
    for (int i = 0; i < 400; ++i) {
        texts << QStringLiteral("Para %1 with ~~struck~~ and **bold** words, www.example.com/%1 and a@b.io.\n\n"
                                "| a | b |\n|---|---|\n| %1 | ~x~ |\n\n- [x] task %1\n- plain *item*")
                     .arg(i);
    }
    std::vector<QString> expected;
    for (const QString &text : texts)
        expected.push_back(ManuscriptFormatting::toContentText(text));

    for (int round = 0; round < 5; ++round) {
        std::vector<QString> parallel(size_t(texts.size()));
        parallelFor(parallel.size(), [&](size_t i) { parallel[i] = ManuscriptFormatting::toContentText(texts[qsizetype(i)]); });
        for (size_t i = 0; i < parallel.size(); ++i)
            ASSERT_EQ(parallel[i].toStdString(), expected[i].toStdString()) << "text " << i << " in round " << round;
    }
}
