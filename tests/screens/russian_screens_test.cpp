// Every screen of scripts/screens, as a Russian user meets it: every text a
// widget holds (labels, buttons, fields and their hints, window titles, tabs,
// menus, tooltips, the rows of lists, trees, tables and drop-downs) and every
// text a widget paints itself is read from the built screen. A Latin word in
// them fails unless it is a name written alike in every language, the book's
// own text (the sample data the screens are built from), or a text the
// interface keeps English on purpose (the list beside the translation table).
#include "painted_texts.h"
#include "screen_registry.h"
#include "screen_scope_restore.h"
#include "support/source_path.h"

#include "l10n/app_localizations.h"
#include "l10n/plural.h"
#include "l10n/translation_table.h"
#include "theme/app_theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace zembra;
using namespace zembra::screens;

namespace {

// A text as the screen holds it, with the object and class names of the
// widget that holds it and of its parents (where a text kept English is
// allowed).
struct ShownText {
    QString text;
    QStringList owners;
    const char *kind;
};

QStringList ownersOf(const QObject *object)
{
    QStringList names;
    for (; object; object = object->parent()) {
        if (!object->objectName().isEmpty())
            names << object->objectName();
        names << QString::fromLatin1(object->metaObject()->className()).section(QStringLiteral("::"), -1);
    }
    return names;
}

class TextReader
{
public:
    explicit TextReader(QWidget &root) : _root(root) {}

    std::vector<ShownText> read()
    {
        readWidget(_root);
        const QList<QWidget *> children = _root.findChildren<QWidget *>();
        for (QWidget *child : children) {
            if (child->isVisibleTo(&_root))
                readWidget(*child);
        }
        return std::move(_texts);
    }

private:
    void add(const QString &text, const QObject *owner, const char *kind)
    {
        if (!text.trimmed().isEmpty())
            _texts.push_back({text, ownersOf(owner), kind});
    }

    void readWidget(QWidget &widget)
    {
        if (widget.isWindow())
            add(widget.windowTitle(), &widget, "window title");
        add(widget.toolTip(), &widget, "tooltip");
        for (QAction *action : widget.actions())
            readAction(*action, widget);
        if (auto *label = qobject_cast<QLabel *>(&widget)) {
            const QString text = label->text();
            const bool rich = label->textFormat() == Qt::RichText
                              || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
            add(rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text, label, "label");
        }
        if (auto *button = qobject_cast<QAbstractButton *>(&widget)) {
            add(withoutMnemonics(button->text()), button, "button");
            if (auto *tool = qobject_cast<QToolButton *>(button); tool && tool->menu())
                readMenu(*tool->menu(), widget);
        }
        if (auto *box = qobject_cast<QGroupBox *>(&widget))
            add(box->title(), box, "group title");
        if (auto *field = qobject_cast<QLineEdit *>(&widget)) {
            add(field->placeholderText(), field, "placeholder");
            add(field->text(), field, "field");
        }
        if (auto *edit = qobject_cast<QTextEdit *>(&widget)) {
            add(edit->placeholderText(), edit, "placeholder");
            add(edit->toPlainText(), edit, "text");
        }
        if (auto *edit = qobject_cast<QPlainTextEdit *>(&widget)) {
            add(edit->placeholderText(), edit, "placeholder");
            add(edit->toPlainText(), edit, "text");
        }
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(&widget))
            add(spin->specialValueText(), spin, "spin box");
        if (auto *combo = qobject_cast<QComboBox *>(&widget)) {
            for (int i = 0; i < combo->count(); ++i) {
                add(combo->itemText(i), combo, "drop-down entry");
                add(combo->itemData(i, Qt::ToolTipRole).toString(), combo, "drop-down tooltip");
            }
        }
        if (auto *tabs = qobject_cast<QTabBar *>(&widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add(withoutMnemonics(tabs->tabText(i)), tabs, "tab");
                add(tabs->tabToolTip(i), tabs, "tab tooltip");
            }
        }
        // A drop-down's list is read from the drop-down itself.
        if (auto *view = qobject_cast<QAbstractItemView *>(&widget);
            view && view->model() && !view->inherits("QComboBoxListView")
            && !ownersOf(view).contains(QStringLiteral("QComboBoxPrivateContainer")))
            readItems(*view);
    }

    static QString withoutMnemonics(QString text)
    {
        text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
        text.remove(u'&');
        text.replace(u'\x01', u'&');
        return text;
    }

    void readAction(QAction &action, const QWidget &owner)
    {
        if (action.isSeparator() || !action.isVisible())
            return;
        add(withoutMnemonics(action.text()), &owner, "action");
        if (action.toolTip() != withoutMnemonics(action.text()))
            add(action.toolTip(), &owner, "action tooltip");
        if (action.menu())
            readMenu(*action.menu(), owner);
    }

    void readMenu(QMenu &menu, const QWidget &owner)
    {
        if (_menusRead.contains(&menu))
            return;
        _menusRead.insert(&menu);
        add(withoutMnemonics(menu.title()), &owner, "menu title");
        for (QAction *action : menu.actions())
            readAction(*action, owner);
    }

    void readItems(QAbstractItemView &view)
    {
        const QAbstractItemModel &model = *view.model();
        const auto readHeader = [&](QHeaderView *header, Qt::Orientation orientation) {
            if (!header || header->isHidden())
                return;
            for (int i = 0; i < header->count(); ++i)
                add(model.headerData(i, orientation, Qt::DisplayRole).toString(), &view, "header");
        };
        if (auto *tree = qobject_cast<QTreeView *>(&view))
            readHeader(tree->header(), Qt::Horizontal);
        if (auto *table = qobject_cast<QTableView *>(&view)) {
            readHeader(table->horizontalHeader(), Qt::Horizontal);
            readHeader(table->verticalHeader(), Qt::Vertical);
        }
        readRows(view, model, view.rootIndex(), 0);
    }

    void readRows(QAbstractItemView &view, const QAbstractItemModel &model, const QModelIndex &parent, int depth)
    {
        constexpr int rowLimit = 400;
        constexpr int depthLimit = 6;
        const int rows = std::min(model.rowCount(parent), rowLimit);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < model.columnCount(parent); ++column) {
                const QModelIndex index = model.index(row, column, parent);
                const QVariant display = model.data(index, Qt::DisplayRole);
                if (display.typeId() == QMetaType::QString)
                    add(display.toString(), &view, "item");
                add(model.data(index, Qt::ToolTipRole).toString(), &view, "item tooltip");
                if (column == 0 && depth < depthLimit && model.hasChildren(index))
                    readRows(view, model, index, depth + 1);
            }
        }
    }

    QWidget &_root;
    std::vector<ShownText> _texts;
    QSet<const QMenu *> _menusRead;
};

QString repositoryRoot()
{
    // This file lies in tests/screens/ of the repository.
    return QFileInfo(zembra::testing::sourceFilePath(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../.."));
}

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The string literals of a C++ source (escapes read, adjacent literals apart).
QStringList literalsOf(const QString &source)
{
    QStringList found;
    for (qsizetype at = 0; at < source.size(); ++at) {
        const QChar c = source[at];
        if (c == u'/' && source.mid(at, 2) == QLatin1String("//")) {
            at = source.indexOf(u'\n', at);
            if (at < 0)
                break;
        } else if (c == u'\'') {
            at += at + 1 < source.size() && source[at + 1] == u'\\' ? 3 : 2;
        } else if (c == u'"') {
            QString text;
            for (++at; at < source.size() && source[at] != u'"'; ++at) {
                if (source[at] == u'\\' && at + 1 < source.size())
                    ++at;
                text += source[at];
            }
            found << text;
        }
    }
    return found;
}

// The book's own text: what the screens' sample data is made of (the texts
// of the screen recipes that are not interface texts, the built-in books'
// sources and the generator of large books). The English user guide is left
// out: it names the interface's own words.
struct SampleText {
    QSet<QString> pieces;
    // Pieces with numbers filled in ("Part %1").
    std::vector<QRegularExpression> patterns;
    QString joined;
};

const SampleText &sampleText()
{
    static const SampleText sample = [] {
        QSet<QString> interfaceTexts;
        for (const TranslationRow &row : translationTable())
            interfaceTexts << QString::fromUtf8(row.english);
        for (const PluralRow &row : pluralTable())
            interfaceTexts << QString::fromUtf8(row.englishOne) << QString::fromUtf8(row.englishOther);
        const QString root = repositoryRoot();
        QStringList files{root + QStringLiteral("/bench/book_generator.cpp")};
        QDirIterator recipes(root + QStringLiteral("/tools/screens"), {QStringLiteral("*.cpp")}, QDir::Files);
        while (recipes.hasNext())
            files << recipes.next();
        SampleText built;
        for (const QString &file : files) {
            for (const QString &literal : literalsOf(readFile(file))) {
                if (!interfaceTexts.contains(literal))
                    built.pieces << literal.trimmed();
            }
        }
        QDirIterator books(root + QStringLiteral("/assets/samples"), {QStringLiteral("*.json"), QStringLiteral("*.md")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (books.hasNext()) {
            const QString path = books.next();
            if (path.contains(QLatin1String("/zembra_user_guide_en/")))
                continue;
            const QString text = readFile(path);
            // A JSON file's strings; a Markdown file's lines.
            const QStringList parts = path.endsWith(QLatin1String(".json")) ? literalsOf(text) : text.split(u'\n');
            for (const QString &part : parts)
                built.pieces << part.trimmed();
        }
        static const QRegularExpression number(QStringLiteral("\\\\%[0-9]"));
        for (const QString &piece : built.pieces) {
            // A piece that is little but numbers ("%1 / %2") would match anything.
            if (piece.contains(QRegularExpression(QStringLiteral("%[0-9]")))
                && QString(piece).remove(QRegularExpression(QStringLiteral("%[0-9]"))).contains(
                    QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))))
                built.patterns.emplace_back(QStringLiteral("\\A%1\\z").arg(
                    QRegularExpression::escape(piece).replace(number, QStringLiteral(".+?"))));
        }
        built.joined = QStringList(built.pieces.begin(), built.pieces.end()).join(u'\n');
        return built;
    }();
    return sample;
}

bool isLatinLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whether the sample text holds `run` as whole words; a run the screen cut
// with an ellipsis may end inside a word. A lone word that is a word of the
// interface ("Chapter") or is lower-case is the book's only when a piece is
// that text alone: prose holds most words of the interface.
bool inSampleText(const QString &run, bool cut)
{
    const SampleText &sample = sampleText();
    if (sample.pieces.contains(run))
        return true;
    for (const QRegularExpression &pattern : sample.patterns) {
        if (pattern.match(run).hasMatch())
            return true;
    }
    if (!run.contains(u' ') && (run.front().isLower() || russianTranslation(run)))
        return false;
    const QString &joined = sample.joined;
    for (qsizetype at = joined.indexOf(run); at >= 0; at = joined.indexOf(run, at + 1)) {
        const qsizetype end = at + run.size();
        const bool startsWord = at == 0 || !isLatinLetter(joined[at - 1]);
        const bool endsWord = cut || end >= joined.size() || !isLatinLetter(joined[end]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// The Latin words of a text that are neither a name nor part of an
// identifier (a model's name, an address, a file name, extension or path).
QStringList englishWords(const QString &shown)
{
    static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://\\S*"));
    static const QRegularExpression token(QStringLiteral("[^\\s·,;:()«»\"“”„]+"));
    static const QRegularExpression identifier(QStringLiteral("[0-9@/\\\\_]|[A-Za-z]\\.[A-Za-z]|\\A\\.[A-Za-z]"));
    const QString text = QString(shown).remove(address);
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char *name : namesInEveryLanguage())
            set << QString::fromUtf8(name);
        return set;
    }();
    QStringList words;
    for (auto tokens = token.globalMatch(text); tokens.hasNext();) {
        const QString found = tokens.next().captured();
        if (found.contains(identifier))
            continue;
        for (auto it = word.globalMatch(found); it.hasNext();) {
            const QString w = it.next().captured();
            if (!names.contains(w))
                words << w;
        }
    }
    return words;
}

// The runs of Latin words in a text ("The keeper's letter" in "Глава 1. The
// keeper's letter").
std::vector<std::pair<QString, bool>> latinRuns(const QString &text)
{
    static const QRegularExpression run(
        QStringLiteral("[A-Za-z][A-Za-z0-9'’\\-]*(?:[ ,.:;!?'’\"()&/\\-–—]+[A-Za-z][A-Za-z0-9'’\\-]*)*"));
    std::vector<std::pair<QString, bool>> runs;
    for (auto it = run.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        runs.emplace_back(match.captured(), text.mid(match.capturedEnd(), 1) == QStringLiteral("…"));
    }
    return runs;
}

// A text as it reads: without the invisible marks that steer its line
// breaks (the message bar's, in a path).
QString withoutInvisibleMarks(QString text)
{
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    return text;
}

// Why a text shown on a Russian screen is English, or nothing when it may be.
std::optional<QString> englishIn(const ShownText &shown)
{
    const QString text = withoutInvisibleMarks(shown.text.trimmed());
    const QStringList inText = englishWords(text);
    if (inText.isEmpty() || isKeptEnglish(text, shown.owners) || inSampleText(text, false))
        return std::nullopt;
    QStringList left;
    for (const auto &[run, cut] : latinRuns(text)) {
        const QStringList words = englishWords(run);
        if (words.isEmpty() || isKeptEnglish(run, shown.owners) || inSampleText(run, cut))
            continue;
        // A run cut out of a path or a file name ("zembra" of ".zembra")
        // is a part of that name, not a word.
        for (const QString &word : words) {
            if (inText.contains(word))
                left << word;
        }
    }
    if (left.isEmpty())
        return std::nullopt;
    return left.join(u' ');
}

// The painted texts that no widget holds as a text: what delegates and
// widgets of their own draw (an elided text is the start of one held), each
// with the widget it lands on.
std::vector<ShownText> paintedOnly(QWidget &widget, const std::vector<ShownText> &held)
{
    std::vector<ShownText> texts;
    for (const test::PaintedText &painted : test::paintedTexts(widget)) {
        QString text = painted.text.trimmed();
        if (text.endsWith(QStringLiteral("…")))
            text.chop(1);
        if (text.isEmpty())
            continue;
        const bool isHeld = std::any_of(held.begin(), held.end(), [&](const ShownText &shown) {
            return shown.text.contains(text);
        });
        if (isHeld)
            continue;
        const QWidget *under = widget.childAt(painted.rect.center().toPoint());
        texts.push_back({painted.text, ownersOf(under ? under : &widget), "painted"});
    }
    return texts;
}

// The screens in a few shards, so that ctest runs them side by side.
constexpr int shardCount = 6;

class RussianScreensTest : public test::RestoresScreenScope<::testing::TestWithParam<int>>
{
};

TEST_P(RussianScreensTest, showNoEnglishWordTheInterfaceTranslates)
{
    const std::vector<ScreenRecipe> &screens = registeredScreens();
    ASSERT_GT(screens.size(), 150u);
    QStringList found;
    int read = 0;
    for (std::size_t i = std::size_t(GetParam()); i < screens.size(); i += shardCount) {
        const ScreenRecipe &screen = screens[i];
        QTemporaryDir work;
        QString failure;
        const std::unique_ptr<QWidget> widget =
            showScreen(screen, {work.path(), AppThemePalette::graphite, Brightness::light, true, std::nullopt}, &failure);
        EXPECT_TRUE(widget != nullptr) << screen.name.toStdString() << ": " << failure.toStdString();
        if (!widget)
            continue;
        ++read;
        const std::vector<ShownText> texts = TextReader(*widget).read();
        for (const ShownText &shown : texts) {
            if (const auto english = englishIn(shown))
                found << QStringLiteral("%1 (%2 of %3): \"%4\" shows %5")
                             .arg(screen.name, QString::fromLatin1(shown.kind), shown.owners.value(0), shown.text,
                                  *english);
        }
        for (const ShownText &painted : paintedOnly(*widget, texts)) {
            if (const auto english = englishIn(painted))
                found << QStringLiteral("%1 (painted on %2): \"%3\" shows %4")
                             .arg(screen.name, painted.owners.value(0), painted.text, *english);
        }
    }
    EXPECT_GT(read, 0);
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << "English on Russian screens:\n" << found.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shards, RussianScreensTest, ::testing::Range(0, shardCount));

TEST(RussianScreenTexts, englishIsFoundWhereverTheScreenHoldsIt)
{
    // A translated text, a name, a sample title and a kept text pass.
    EXPECT_FALSE(englishIn({QStringLiteral("Экспорт DOCX"), {}, "label"}).has_value());
    EXPECT_FALSE(englishIn({QStringLiteral("Глава 1. The keeper's letter"), {}, "item"}).has_value());
    EXPECT_FALSE(englishIn({QStringLiteral("The keeper's le…"), {}, "painted"}).has_value());
    EXPECT_FALSE(englishIn({QStringLiteral("Search manuscript"), {}, "placeholder"}).has_value());
    EXPECT_FALSE(englishIn({QStringLiteral("Модель gpt-5.1-mini, файл planning.zembra"), {}, "label"}).has_value());
    EXPECT_FALSE(englishIn({QStringLiteral("Файлы .zembra, адрес https://api.example.com/v1/responses"), {}, "label"})
                     .has_value());
    // A text kept English is kept only where it is kept.
    EXPECT_FALSE(englishIn({QStringLiteral("Structure"), {QStringLiteral("ideaMapProjectItemsTabs")}, "tab"}).has_value());
    EXPECT_EQ(englishIn({QStringLiteral("Structure"), {QStringLiteral("bookStructurePane")}, "tab"}).value_or(QString()),
              QStringLiteral("Structure"));
    // English interface words fail, also beside Russian ones.
    EXPECT_EQ(englishIn({QStringLiteral("Open comments"), {}, "label"}).value_or(QString()), QStringLiteral("Open comments"));
    EXPECT_EQ(englishIn({QStringLiteral("3 versions, 5 вхождений"), {}, "label"}).value_or(QString()), QStringLiteral("versions"));
    EXPECT_EQ(englishIn({QStringLiteral("1 words"), {}, "label"}).value_or(QString()), QStringLiteral("words"));

    // The reader finds texts in every place a widget keeps one.
    QWidget root;
    root.setWindowTitle(QStringLiteral("Window title"));
    auto *field = new QLineEdit(&root);
    field->setPlaceholderText(QStringLiteral("Hint"));
    auto *combo = new QComboBox(&root);
    combo->addItem(QStringLiteral("Entry"));
    auto *tabs = new QTabBar(&root);
    tabs->addTab(QStringLiteral("&Tab"));
    auto *tool = new QToolButton(&root);
    tool->setToolTip(QStringLiteral("Tip"));
    auto *menu = new QMenu(tool);
    menu->addAction(QStringLiteral("Menu entry"));
    tool->setMenu(menu);
    auto *hidden = new QLabel(QStringLiteral("Hidden"), &root);
    hidden->hide();
    root.show();
    QStringList texts;
    for (const ShownText &shown : TextReader(root).read())
        texts << shown.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Window title"), QStringLiteral("Hint"), QStringLiteral("Entry"),
                                  QStringLiteral("Tab"), QStringLiteral("Tip"), QStringLiteral("Menu entry")}));
}

} // namespace
