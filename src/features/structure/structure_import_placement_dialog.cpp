/*
 * Builds the modal dialog that shows an imported document's title and item count, offers a
 * destination for its branch and keeps the answer. The constructor lays everything out once; texts
 * put together here are set in followLanguage() callbacks, so that they can be made again. The
 * combo box carries the placement enum as item data, and the Import button turns that data back
 * into the enum before it accepts. Cancelling leaves the placement empty, which is how a caller
 * tells the two endings apart.
 */
#include "features/structure/structure_import_placement_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_items.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"
#include "l10n/plural.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int kWidth = 460;
constexpr int kMargin = 24;
// The column inside the margins is 460 - 2 * 24 = 412 pixels wide, so an entry cut at 380 leaves
// 32 for the combo box's own frame and arrow.
constexpr int kEntryWidth = 380;
constexpr int kTitleLines = 2;

// The document title wrapped at word boundaries into at most two lines, the
// last one cut with an ellipsis when the title goes on.
QString titleLines(const QString &title, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    QStringList lines;
    QTextLayout layout(title, font);
    QTextOption option;
    // A single word wider than the line is broken inside the word instead of running past the
    // width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < kTitleLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where this line ends, so it has to be set before textLength() is read
        // and before the next createLine() continues from that end.
        line.setLineWidth(width);
        // The last permitted line takes the whole rest of the title, not just the part the layout
        // fitted, so that elidedText() sees the overflow and adds the ellipsis. A rest that fits
        // stays as it is.
        if (lines.size() == kTitleLines - 1)
            lines << metrics.elidedText(title.mid(line.textStart()), Qt::ElideRight, width);
        else
            lines << title.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

StructureImportPlacement StructureImportPlacementDialog::defaultPlacement(const std::optional<BookNode> &selectedNode)
{
    if (!selectedNode)
        return StructureImportPlacement::root;
    // The kinds listed take the branch as children. Any other kind, a note for example, gets it as
    // its next sibling.
    switch (selectedNode->nodeType) {
    case BookNodeType::book:
    case BookNodeType::folder:
    case BookNodeType::part:
    case BookNodeType::section:
        return StructureImportPlacement::insideSelected;
    default:
        return StructureImportPlacement::afterSelected;
    }
}

StructureImportPlacementDialog::StructureImportPlacementDialog(int sectionCount,
                                                               const std::optional<BookNode> &selectedNode,
                                                               const QString &documentTitle, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("StructureImportPlacementDialog"));
    setModal(true);
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, 16);
    auto *heading = new LocalizedText(QStringLiteral("Import chapter"), this);
    applyTextStyle(heading, AppTextStyle::headlineSmall);
    followLanguage(heading, [this, heading]() { setWindowTitle(heading->text()); });
    column->addWidget(heading);

    // The document's title and the count are shown as they are.
    auto *title = new QLabel(this);
    applyTextStyle(title, AppTextStyle::titleMedium);
    title->setObjectName(QStringLiteral("ImportDocumentTitle"));
    // The title comes from the document. As plain text, characters that look like markup are shown
    // literally, where QLabel's default would detect and render them.
    title->setTextFormat(Qt::PlainText);
    // The wrap is measured with the label's own font, so the text style is applied first. The
    // tooltip keeps the full title for when the lines are cut.
    title->setText(titleLines(documentTitle, title->font(), kWidth - 2 * kMargin));
    title->setToolTip(documentTitle);
    column->addWidget(title);
    auto *count = new QLabel(this);
    followLanguage(count, [count, sectionCount]() {
        count->setText(countedText(sectionCount, QStringLiteral("{count} structure item"),
                                   QStringLiteral("{count} structure items")));
    });
    setThemeForeground(count, ColorRole::onSurfaceVariant);
    column->addWidget(count);
    column->addSpacing(8);
    column->addWidget(new LocalizedText(QStringLiteral("Destination"), this));
    _destination = new QComboBox(this);
    _destination->setObjectName(QStringLiteral("ImportDestination"));
    addLocalizedItem(_destination, QStringLiteral("At book root"), int(StructureImportPlacement::root));
    if (selectedNode) {
        // Both entries start without text and get it in the callback below, which finds them by
        // their data and so doesn't depend on their row.
        _destination->addItem(QString(), int(StructureImportPlacement::insideSelected));
        _destination->addItem(QString(), int(StructureImportPlacement::afterSelected));
        // The entries naming the selected item are put together here, so
        // they are made again in a new interface language.
        followLanguage(_destination, [combo = _destination, selected = selectedNode->title]() {
            // The callback holds its own copy of the title, because the constructor's selectedNode
            // may be gone when it runs again.
            const QFontMetrics metrics(combo->font());
            const std::initializer_list<std::pair<QString, QString>> quoted{{QStringLiteral("title"), selected}};
            const auto entry = [&](StructureImportPlacement placement, const QString &english) {
                combo->setItemText(combo->findData(int(placement)),
                                   metrics.elidedText(uiTemplate(english, quoted), Qt::ElideRight, kEntryWidth));
            };
            entry(StructureImportPlacement::insideSelected, QStringLiteral("Inside \"{title}\""));
            entry(StructureImportPlacement::afterSelected, QStringLiteral("After \"{title}\""));
        });
    }
    // A row is found in each case: without a selection the proposal is the root, and with one it
    // is one of the two entries just added.
    _destination->setCurrentIndex(_destination->findData(int(defaultPlacement(selectedNode))));
    column->addWidget(_destination);
    column->addSpacing(16);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text, this);
    cancel->setObjectName(QStringLiteral("ImportPlacementCancel"));
    _import = new LocalizedButton(QStringLiteral("Import"), ButtonKind::filled, this);
    _import->setObjectName(QStringLiteral("ImportPlacementImport"));
    _import->setIconName(QStringLiteral("download"));
    buttons->addWidget(cancel);
    buttons->addWidget(_import);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_import, &QPushButton::clicked, this, [this]() {
        // The answer is stored before accept(), so it is already there for whoever reacts to the
        // dialog closing.
        _placement = StructureImportPlacement(_destination->currentData().toInt());
        accept();
    });
}

} // namespace zembra
