#pragma once

#include "features/editor/version_text_diff.h"

#include <QFrame>

class QLabel;
class QTextBrowser;

namespace zembra {

// One side of a comparison: a bordered box with a title and the selectable
// text, each span drawn in its kind's style (added words marked green,
// removed ones red and struck through, placeholders blank on a tinted
// ground). Without spans it shows "(empty)".
class VersionDiffTextPanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int radius = 8;
    static constexpr double lineHeight = 1.45;
    static constexpr double baseFontSize = 14;

    VersionDiffTextPanel(const QString &title, const std::vector<VersionDiffSpan> &spans, double textScale,
                         QWidget *parent = nullptr);
    void setContent(const QString &title, const std::vector<VersionDiffSpan> &spans, double textScale);

    // Changes the title alone, the text staying as it is.
    void setTitle(const QString &title);

    QString titleText() const;
    QTextBrowser *textView() const { return _text; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elideTitle();
    // The box and every span of the text in the theme in force; the text,
    // its selection and its scroll stay as they are.
    void applyColours();

    QString _fullTitle;
    QLabel *_title;
    QTextBrowser *_text;
};

} // namespace zembra
