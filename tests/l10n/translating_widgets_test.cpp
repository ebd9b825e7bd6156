// The translating label, tooltip and buttons follow the interface language.
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "l10n/tooltip.h"
#include "localization_scope_guard.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace zembra;

using TranslatingWidgets = LocalizationTest;

// Builds each translating widget once from an English text, switches the language through the
// fixture and reads the same widget again, so a text translated only at construction would fail.
// The widgets keep the English text as their source: a new text or tooltip is given in English
// even while Russian is on, and switching back restores it. Composed texts are checked for
// translating their fixed parts only. The last test turns to texts that Qt supplies itself, and
// builds fresh Qt widgets after each switch.
TEST_F(TranslatingWidgets, labelRetranslatesWhenTheLanguageChanges)
{
    LocalizedText label(QStringLiteral("Skip"));
    EXPECT_EQ(label.text(), QStringLiteral("Skip"));
    useRussian();
    EXPECT_EQ(label.text(), QStringLiteral("Пропустить"));
    // The new text is given in English while Russian is on; text() answers the translation and
    // englishText() the source, which the switch back to English needs.
    label.setEnglishText(QStringLiteral("Back"));
    EXPECT_EQ(label.text(), QStringLiteral("Назад"));
    EXPECT_EQ(label.englishText(), QStringLiteral("Back"));
    useEnglish();
    EXPECT_EQ(label.text(), QStringLiteral("Back"));

    LocalizedText empty;
    EXPECT_TRUE(empty.text().isEmpty());
    useRussian();
    EXPECT_TRUE(empty.text().isEmpty());
}

TEST_F(TranslatingWidgets, elidedLabelCutsItsTranslationToTheWidth)
{
    LocalizedText label(QStringLiteral("Create an article collection"));
    label.setElided(true);
    // Far wider than the text in either language, so nothing is cut yet.
    label.resize(1000, 30);
    label.show();
    EXPECT_EQ(label.text(), QStringLiteral("Create an article collection"));
    // The width is measured with the label's own font, so the cut happens whatever font the
    // machine has. The checks below ask only for the start and the ellipsis, as the exact cut
    // point may vary.
    label.resize(label.fontMetrics().horizontalAdvance(QStringLiteral("Create an…")), 30);
    EXPECT_TRUE(label.text().endsWith(QStringLiteral("…"))) << label.text().toStdString();
    EXPECT_TRUE(label.text().startsWith(QStringLiteral("Cr"))) << label.text().toStdString();
    // The preferred size stays that of the whole text, so layouts can grow it.
    EXPECT_GE(label.sizeHint().width(),
              label.fontMetrics().horizontalAdvance(QStringLiteral("Create an article collection")));
    // No resize here: the switch alone must translate the whole text and cut it again to the
    // narrow width.
    useRussian();
    EXPECT_TRUE(label.text().startsWith(QStringLiteral("Со"))) << label.text().toStdString();
    EXPECT_TRUE(label.text().endsWith(QStringLiteral("…")));
    label.resize(1000, 30);
    EXPECT_EQ(label.text(), QStringLiteral("Создать сборник статей"));
}

TEST_F(TranslatingWidgets, tooltipIsTranslatedReplacedAndRemoved)
{
    QWidget widget;
    Tooltip::attach(&widget, QStringLiteral("Close"));
    EXPECT_EQ(widget.toolTip(), QStringLiteral("Close"));
    useRussian();
    EXPECT_EQ(widget.toolTip(), QStringLiteral("Закрыть"));
    // A second attach replaces the message instead of adding another Tooltip child, which the
    // count of one below confirms.
    Tooltip::attach(&widget, QStringLiteral("Save"));
    EXPECT_EQ(widget.toolTip(), QStringLiteral("Сохранить"));
    EXPECT_EQ(Tooltip::englishMessage(&widget), QStringLiteral("Save"));
    EXPECT_EQ(widget.findChildren<Tooltip *>().size(), 1);
    // An empty message removes the tooltip, and the language switch after it must not bring the
    // old text back.
    Tooltip::attach(&widget, {});
    EXPECT_TRUE(widget.toolTip().isEmpty());
    useEnglish();
    EXPECT_TRUE(widget.toolTip().isEmpty());
    EXPECT_TRUE(Tooltip::englishMessage(&widget).isEmpty());
}

TEST_F(TranslatingWidgets, iconButtonWithoutHandlerIsDisabledAndWithoutTooltipHasNone)
{
    IconButton bare(QStringLiteral("close"), {}, {});
    EXPECT_FALSE(bare.isEnabled());
    EXPECT_TRUE(bare.toolTip().isEmpty());
    EXPECT_FALSE(bare.icon().isNull());

    // The handler holds a reference to this counter, so it is declared before the button and
    // outlives it.
    int presses = 0;
    IconButton button(QStringLiteral("close"), QStringLiteral("Close"), [&presses] { ++presses; });
    button.show();
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.toolTip(), QStringLiteral("Close"));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    useRussian();
    EXPECT_EQ(button.toolTip(), QStringLiteral("Закрыть"));
    // Taking the handler away disables the button again, so the second click leaves the counter at
    // 1.
    button.setOnPressed({});
    EXPECT_FALSE(button.isEnabled());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

TEST_F(TranslatingWidgets, pushButtonCaptionFollowsTheLanguage)
{
    LocalizedButton button(QStringLiteral("Apply"), ButtonKind::filled);
    QSignalSpy clicked(&button, &QPushButton::clicked);
    EXPECT_EQ(button.text(), QStringLiteral("Apply"));
    EXPECT_EQ(button.property("buttonKind").toString(), QStringLiteral("filled"));
    useRussian();
    EXPECT_EQ(button.text(), QStringLiteral("Применить"));
    button.setKind(ButtonKind::outlined);
    EXPECT_EQ(button.property("buttonKind").toString(), QStringLiteral("outlined"));
    button.setIconName(QStringLiteral("save"));
    EXPECT_FALSE(button.icon().isNull());
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(TranslatingWidgets, composedTextTranslatesItsFixedPartsAndKeepsItsValues)
{
    // A value that happens to be an interface text stays as it is.
    const UiText text = UiText("Save failed: ") + QStringLiteral("Back");
    // Only the UiText part is translated. "Back" is also a key of the table ("Назад"), but joined
    // as a plain string it stays as it is in Russian.
    EXPECT_EQ(text.english(), QStringLiteral("Save failed: Back"));
    LocalizedText label(text);
    EXPECT_EQ(label.text(), QStringLiteral("Save failed: Back"));
    useRussian();
    EXPECT_EQ(label.text(), QStringLiteral("Не удалось сохранить: Back"));
    // The second part goes through the number rule: 3 takes the few form, "элемента".
    EXPECT_EQ((UiText("Imported ") + UiText(QStringLiteral("3 structure items"))).translated(),
              QStringLiteral("Импортировано: 3 элемента структуры"));
    EXPECT_EQ(UiText::verbatim(QStringLiteral("Back")).translated(), QStringLiteral("Back"));
    useEnglish();
    EXPECT_EQ(label.text(), QStringLiteral("Save failed: Back"));
}

// Qt's own texts follow the interface language: a field's context menu, the
// file panel and the standard buttons.
TEST_F(TranslatingWidgets, qtsOwnTextsFollowTheInterfaceLanguage)
{
    // A new field and menu are made on each call, so the texts come from the language set at that
    // moment.
    const auto contextMenuTexts = []() {
        QLineEdit field;
        field.setText(QStringLiteral("text"));
        // The caller owns the menu that createStandardContextMenu returns, hence the unique_ptr.
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList texts;
        for (const QAction *action : menu->actions()) {
            // An action's text may carry its shortcut after a tab; only the part before it is
            // kept.
            if (!action->isSeparator())
                texts << action->text().section(QLatin1Char('\t'), 0, 0);
        }
        return texts;
    };
    const auto fileDialogLabels = []() {
        QFileDialog panel;
        // The platform's native panel would not show Qt's own labels, so Qt's dialog is asked for.
        panel.setOption(QFileDialog::DontUseNativeDialog);
        return panel.labelText(QFileDialog::LookIn) + QLatin1Char('|') + panel.labelText(QFileDialog::Reject);
    };
    const QStringList english = contextMenuTexts();
    // The check under Russian is that this entry is gone, which would prove nothing if it had not
    // been there in English.
    ASSERT_TRUE(english.contains(QStringLiteral("&Undo")));
    const QString englishPanel = fileDialogLabels();

    useRussian();
    const QStringList russian = contextMenuTexts();
    EXPECT_FALSE(russian.contains(QStringLiteral("&Undo")));
    EXPECT_TRUE(russian.join(QString()).contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))))
        << russian.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(fileDialogLabels().contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))))
        << fileDialogLabels().toStdString();
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    EXPECT_TRUE(buttons.button(QDialogButtonBox::Cancel)->text().contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))))
        << buttons.button(QDialogButtonBox::Cancel)->text().toStdString();

    // Both lists must equal the first ones, so no Russian text may linger after the switch back.
    useEnglish();
    EXPECT_EQ(contextMenuTexts(), english);
    EXPECT_EQ(fileDialogLabels(), englishPanel);
}
