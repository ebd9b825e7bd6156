/*
 * Lets the user tick which manual collections hold one section. The constructor builds the
 * shortened section title, the check list and the buttons; each toggle updates _selectedIds and
 * rewrites that row's subtitle by comparing the new tick with _initial, which stays as it was
 * given. New collection and Apply both end in _close(), which fills the draft and accepts, so
 * after a cancel draft() is still empty. Nothing is written to the store here; the caller acts on
 * the draft.
 */
#include "features/collections/collection_membership_dialog.h"

#include "ui_kit/collection_check_list.h"
#include "features/collections/collection_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int titleLines = 2;

// The title cut to at most two lines of the width, with an ellipsis.
QString twoLines(const QString &title, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    // The rectangle is 1 << 20 pixels high, so only the width decides where the text wraps, and
    // the measured height tells how many lines it takes.
    if (metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, title).height()
        <= titleLines * metrics.lineSpacing())
        return title;
    QString cut = title;
    // Each pass drops a twentieth of what is left, so 200 characters lose 10 and anything under 40
    // loses one. The minimum of 1 keeps the loop moving once size / 20 is 0. The ellipsis is
    // measured with the text because it can itself push a word onto a third line.
    while (!cut.isEmpty()
           && metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, cut + QChar(0x2026)).height()
                  > titleLines * metrics.lineSpacing())
        cut.chop(std::max<qsizetype>(1, cut.size() / 20));
    return cut + QChar(0x2026);
}

} // namespace

QString CollectionMembershipDialog::subtitleFor(bool initiallyIn, bool ticked)
{
    // A row that was in reads "Already in collection" or "Will be removed"; one that was out reads
    // "Will be added" or nothing, as Apply then changes nothing for it.
    if (initiallyIn)
        return QString::fromUtf8(ticked ? uiKey("Already in collection") : uiKey("Will be removed"));
    return ticked ? QString::fromUtf8(uiKey("Will be added")) : QString();
}

CollectionMembershipDialog::CollectionMembershipDialog(const QString &sectionTitle,
                                                       const std::vector<ProjectCollection> &manual,
                                                       const std::set<qint64> &initial, QWidget *parent)
    : CollectionDialogFrame(QStringLiteral("collectionMembershipDialog"),
                            QString::fromUtf8(uiKey("Add to collection")), parent)
    , _initial(initial)
    , _selectedIds(initial)
{
    auto *title = new QLabel;
    title->setObjectName(QStringLiteral("collectionMembershipSection"));
    applyTextStyle(title, AppTextStyle::titleMedium);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    title->setFixedWidth(contentWidth);
    // Measured with the same bold font the label shows, since bold text is wider and could wrap to
    // a third line otherwise.
    title->setText(twoLines(sectionTitle, bold, contentWidth));
    content()->addWidget(title);

    // _list stays null in this branch, so list() must be checked before use.
    if (manual.empty()) {
        auto *none = new LocalizedText(QStringLiteral("There are no manual collections yet"));
        none->setObjectName(QStringLiteral("collectionMembershipNone"));
        none->setAlignment(Qt::AlignCenter);
        none->setFixedWidth(contentWidth);
        setThemeForeground(none, ColorRole::onSurfaceVariant);
        content()->addWidget(none);
    } else {
        _list = new CollectionCheckList;
        _list->setObjectName(QStringLiteral("collectionMembershipList"));
        std::vector<CollectionCheckList::Row> rows;
        for (const ProjectCollection &collection : manual) {
            // A row starts ticked exactly when the collection holds the section, so the same flag
            // serves as both arguments of subtitleFor().
            const bool in = _initial.contains(collection.id);
            rows.push_back({collection.id, QStringLiteral("add-to-collection-%1").arg(collection.id), collection.title,
                            subtitleFor(in, in), collection_look::kindIcon(ProjectCollectionKind::manual), in});
        }
        _list->setRows(rows);
        _list->setFixedWidth(contentWidth);
        // A short list takes just the height of its rows; content of 500 pixels is held to 360.
        _list->setFixedHeight(std::min(maxListHeight, _list->contentHeight()));
        connect(_list, &CollectionCheckList::toggled, this, [this](int row, bool checked) {
            // Toggles arrive by row, while both sets hold collection ids.
            const qint64 id = _list->rowId(row);
            if (checked)
                _selectedIds.insert(id);
            else
                _selectedIds.erase(id);
            _list->setSubtitle(row, subtitleFor(_initial.contains(id), checked));
        });
        content()->addWidget(_list);
    }

    addCancelButton(QStringLiteral("collectionMembershipCancel"));
    LocalizedButton *create = addButton(QStringLiteral("collectionMembershipNew"), UiText(uiKey("New collection")),
                                        ButtonKind::outlined, QStringLiteral("create_new_folder"));
    connect(create, &QPushButton::clicked, this, [this]() { _close(true); });
    LocalizedButton *apply =
        addButton(QStringLiteral("collectionMembershipApply"), UiText(uiKey("Apply")), ButtonKind::filled);
    connect(apply, &QPushButton::clicked, this, [this]() { _close(false); });
}

void CollectionMembershipDialog::_close(bool createNew)
{
    // The draft must be set before accept(), because the caller reads it as soon as exec()
    // returns. Ticks made before pressing New collection are kept in it too.
    _draft = CollectionMembershipDraft{_selectedIds, createNew};
    accept();
}

} // namespace zembra
