// The editor mode's pane beside its inspector on each of the three tabs, and
// the version comparison.
#include "features/editor/editor_details_panel.h"
#include "features/editor/editor_pane.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/version_comparison_dialog.h"
#include "inert_actions.h"
#include "screen_registry.h"

#include <QHBoxLayout>

namespace zembra::screens {

namespace {

// Fixed, so that the editor takes the rest of the row: in a 1280 wide screen, with no margins or
// spacing, 960 is left for it.
constexpr int inspectorWidth = 320;

// Three paragraphs parted by blank lines, with one bold name and one quotation. The helpers below
// repeat phrases of this text word for word, so a sentence changed here has to be changed there
// too, in both languages.
QString sampleText(bool russian)
{
    return russian ? QStringLiteral("Туман лёг на гавань ещё до рассвета. **Анна** спустилась к воде и долго смотрела, "
                                    "как лодки исчезают в белой мгле.\n\nМаяк молчал третий день. Никто в деревне не "
                                    "знал, почему смотритель не зажигает огонь.\n\n> Она решила подняться на скалу сама.")
                   : QStringLiteral("Fog settled on the harbour before dawn. **Anna** went down to the water and watched "
                                    "the boats fade into the white haze.\n\nThe lighthouse had been silent for three "
                                    "days. Nobody in the village knew why the keeper left the lamp dark.\n\n> She "
                                    "decided to climb the cliff herself.");
}

// The word count is taken as given, not counted from the content, so a new text needs a new figure
// from the caller.
NodeVersion sampleVersion(qint64 id, const QString &label, const QString &content, qint64 words, bool locked = false)
{
    NodeVersion version;
    version.id = id;
    version.label = label;
    version.content = content;
    version.wordCount = words;
    version.locked = locked;
    // The id doubles as the creation time: a higher id is a later version, and no clock is read,
    // so every run gives the same value.
    version.createdAt = id;
    return version;
}

std::vector<NodeVersion> sampleVersions(bool russian)
{
    const QString text = sampleText(russian);
    QString earlier = text;
    // QString::replace leaves the text as it is when the phrase is not found, and reports nothing:
    // a phrase that no longer matches would quietly make the versions more alike.
    earlier.replace(russian ? QStringLiteral("третий день") : QStringLiteral("for three days"),
                    russian ? QStringLiteral("уже неделю") : QStringLiteral("for a week"));
    // The space goes with the name, so that no double space is left behind.
    earlier.replace(russian ? QStringLiteral("**Анна** ") : QStringLiteral("**Anna** "), QString());
    // Newest first, and only the oldest is locked. The oldest is the start of version 2, cut at
    // the last space at or before index 120, so that no word is split. In English, index 120 falls
    // inside "lighthouse"; the search goes back to the space at 115, and the draft ends with
    // "The".
    return {sampleVersion(3, russian ? QStringLiteral("Черновик 3") : QStringLiteral("Draft 3"), text, 52),
            sampleVersion(2, russian ? QStringLiteral("После правки редактора") : QStringLiteral("After the editor's notes"),
                          earlier, 50),
            sampleVersion(1, russian ? QStringLiteral("Черновик 1") : QStringLiteral("Draft 1"), earlier.left(earlier.lastIndexOf(u' ', 120)), 21,
                          true)};
}

// One comment for each case: with a place in the text, with its quoted words but no place, and
// resolved.
std::vector<VersionComment> sampleComments(bool russian)
{
    VersionComment anchored;
    anchored.id = 1;
    anchored.body = russian ? QStringLiteral("Может, назвать смотрителя по имени?")
                            : QStringLiteral("Could the keeper have a name here?");
    anchored.anchorText = russian ? QStringLiteral("смотритель не зажигает огонь")
                                  : QStringLiteral("the keeper left the lamp dark");
    anchored.anchorStart = 140;
    anchored.anchorEnd = 170;
    // Only the quoted words are set; anchorStart and anchorEnd keep their defaults, which is what
    // sets this comment apart from the first.
    VersionComment lost;
    lost.id = 2;
    lost.body = russian ? QStringLiteral("Проверить время года.") : QStringLiteral("Check the season.");
    lost.anchorText = russian ? QStringLiteral("до рассвета") : QStringLiteral("before dawn");
    VersionComment resolved;
    resolved.id = 3;
    resolved.body = russian ? QStringLiteral("Слишком длинное предложение.") : QStringLiteral("This sentence runs long.");
    resolved.resolved = true;
    return {anchored, lost, resolved};
}

std::vector<PlanningItem> sampleLinks(bool russian)
{
    auto make = [](qint64 id, PlanningItemType type, const QString &name, const QString &summary) {
        PlanningItem item;
        item.id = id;
        item.type = type;
        item.name = name;
        // An item without a summary keeps the field's default instead of being given an empty
        // string. Only the first link has one.
        if (!summary.isEmpty())
            item.summary = summary;
        return item;
    };
    return {make(1, PlanningItemType::character, russian ? QStringLiteral("Анна") : QStringLiteral("Anna"),
                 russian ? QStringLiteral("Дочь рыбака, ищет отца") : QStringLiteral("A fisherman's daughter looking for her father")),
            make(2, PlanningItemType::character, russian ? QStringLiteral("Смотритель") : QStringLiteral("The keeper"),
                 QString()),
            make(3, PlanningItemType::plotThread, russian ? QStringLiteral("Погасший маяк") : QStringLiteral("The dark lighthouse"),
                 QString())};
}

// The three editor screens differ only in the tab. The models, the pane and the inspector are
// children of the returned window, so deleting it frees them all.
QWidget *buildEditor(const ScreenContext &context, EditorInspectorTab tab)
{
    auto *window = new QWidget;
    auto *row = new QHBoxLayout(window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *title = new EditorTextModel(window);
    auto *body = new EditorTextModel(window);
    title->setText(context.russian ? QStringLiteral("Глава 3. Маяк") : QStringLiteral("Chapter 3. The lighthouse"));
    body->setText(sampleText(context.russian));
    // The pane and the inspector get the same lists and the same current version, 3, whose content
    // is also the body's text, so the two sides agree.
    const std::vector<NodeVersion> versions = sampleVersions(context.russian);
    const std::vector<VersionComment> comments = sampleComments(context.russian);

    EditorPaneInputs pane;
    pane.titleController = title;
    pane.bodyController = body;
    pane.canEdit = true;
    pane.saved = false;
    // Calculated once from the model, so the body must have its text before this line.
    pane.metrics = EditorTextMetrics::calculate(body->text());
    pane.versions = versions;
    pane.currentVersionId = 3;
    pane.comments = comments;
    pane.textScale = 1.25;
    pane.actions = &screens::inertActions<screens::InertPaneActions>();
    pane.commands = &screens::inertPaneCommands();
    row->addWidget(new EditorPane(pane, window), 1);

    EditorInspectorInputs inspector;
    inspector.tab = tab;
    inspector.versions = versions;
    inspector.currentVersionId = 3;
    inspector.comments = comments;
    inspector.planningItems = sampleLinks(context.russian);
    inspector.actions = &screens::inertActions<screens::InertInspectorActions>();
    inspector.linksEditable = true;
    auto *side = new EditorInspector(inspector, window);
    side->setFixedWidth(inspectorWidth);
    row->addWidget(side);
    return window;
}

// Chooses neither side, so the picture shows the pair the dialog starts with.
QWidget *buildComparison(const ScreenContext &context)
{
    return new VersionComparisonDialog(3, sampleVersions(context.russian), 1.0);
}

// The first draft against the longer one after it: words were only added,
// so the removed words read zero.
QWidget *buildComparisonOnlyAdded(const ScreenContext &context)
{
    auto *dialog = new VersionComparisonDialog(3, sampleVersions(context.russian), 1.0);
    // These are version ids, not positions in the list: id 1 is its last entry. Version 1 is a
    // beginning of version 2, so the left side has no word that the right one lacks.
    dialog->chooseLeft(1);
    dialog->chooseRight(2);
    return dialog;
}

// Constructed during static initialization, before main. The lambda fixes the tab, since a
// screen's builder is given only the context.
const RegisterScreen versionsScreen{{QStringLiteral("editor_pane_versions"), {1280, 760},
                                     [](const ScreenContext &c) { return buildEditor(c, EditorInspectorTab::versions); }}};
const RegisterScreen commentsScreen{{QStringLiteral("editor_pane_comments"), {1280, 760},
                                     [](const ScreenContext &c) { return buildEditor(c, EditorInspectorTab::comments); }}};
const RegisterScreen linksScreen{{QStringLiteral("editor_pane_links"), {1280, 760},
                                  [](const ScreenContext &c) { return buildEditor(c, EditorInspectorTab::links); }}};
// The comparison builders need nothing but the context, so they are registered directly.
const RegisterScreen comparisonScreen{{QStringLiteral("version_comparison"), {1200, 720}, &buildComparison}};
const RegisterScreen comparisonOnlyAddedScreen{
    {QStringLiteral("version_comparison_only_added"), {1200, 720}, &buildComparisonOnlyAdded}};

} // namespace

} // namespace zembra::screens
