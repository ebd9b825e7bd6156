// A dialog that takes typed input keeps it when the program ends while it is
// open: it runs through execKeepingInput, whose flush answers what the fields
// hold as the dialog's Save button would. A bare exec() (or open() or show())
// loses what was typed. This test finds every run of a dialog and fails on a
// bare run of one with a text field, and on a dialog with a text field none
// of whose runs it finds (run in a way it does not know).
//
// What it reads: the classes of src/ and host/ that derive from QDialog (also
// through our own dialog bases), their member functions and inline bodies;
// a dialog has a text field when that code (or its dialog base's) makes a
// line edit, a text edit or one of our classes derived from them. A QDialog
// put together inside a function has one when that function makes one. The
// type of the object run is read from its declaration in the same function
// (a local, a smart pointer, auto with new or a maker, a parameter); a dialog
// handed to a function as a parameter is followed to that function's callers
// and their arguments. A template's type parameter is not followed.
#include "code_text.h"
#include "source_tree.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

using zembra::test::codeOnly;

// Dialogs with a text field that need not keep it, each with its reason.
const QHash<QString, QString> &exempt()
{
    static const QHash<QString, QString> dialogs{
        // Its values are kept nowhere: they only recalculate the report shown,
        // so nothing typed is lost when the program ends.
        {QStringLiteral("AnalyticsSettingsDialog"), QStringLiteral("recalculates the report, stores nothing")},
        // Search fields: what they hold filters a list and is no input of the book.
        {QStringLiteral("BoardFilterPickerDialog"), QStringLiteral("search field of a picker")},
        {QStringLiteral("PlanningLinksPickerDialog"), QStringLiteral("search field of a picker")},
        {QStringLiteral("CollectionNodesDialog"), QStringLiteral("search field of a picker")},
        {QStringLiteral("FindReplaceDialog"), QStringLiteral("search and replacement terms")},
        // Their confirming button sends a request to the AI service (or hands
        // the answer on to a comparison the author confirms), which cannot
        // happen once the program ends; nothing of theirs is stored.
        {QStringLiteral("AiRevisionDialog"), QStringLiteral("starts an AI request")},
        {QStringLiteral("AiArticleGenerationDialog"), QStringLiteral("starts an AI request")},
        {QStringLiteral("AiClipboardExportDialog"), QStringLiteral("copies a request to the clipboard")},
        {QStringLiteral("AiClipboardImportDialog"), QStringLiteral("answer goes on to a comparison")},
        {QStringLiteral("AudienceAnalysisDialog"), QStringLiteral("starts an AI request")},
        // Its Save writes to the system credential store and waits for it,
        // which cannot finish within the program's end.
        {QStringLiteral("AiSettingsDialog"), QStringLiteral("saves through the credential store")},
        // A full-window editor that saves its sections through a flush of its own.
        {QStringLiteral("ContinuousEditorScreen"), QStringLiteral("saves its sections itself")},
    };
    return dialogs;
}

const QStringList textWidgets{QStringLiteral("QLineEdit"), QStringLiteral("QTextEdit"),
                              QStringLiteral("QPlainTextEdit")};

// How a run treats what was typed: execKeepingInput keeps it; exec(), open()
// and show() leave it to the dialog, which loses it when the program ends.
enum class RunKind { bare, kept };

struct RunSite
{
    QString place;
    QString type;
    RunKind kind = RunKind::bare;
    bool textField = false; // of a QDialog put together in a function
};

// A function definition: its name, its parameters and its body.
struct Function
{
    QString name;
    QStringList parameters;
    QString body;
};

struct Tree
{
    QHash<QString, QString> base;        // class -> its first base
    QHash<QString, QString> code;        // class -> its body and its member bodies
    QHash<QString, QString> constructor; // class -> its constructors' bodies
    QHash<QString, QString> made;        // function name -> the bodies of its definitions
    std::vector<RunSite> runs;
};

void readClasses(const QString &code, Tree &tree)
{
    static const QRegularExpression definition(QStringLiteral(
        R"(\b(?:class|struct)\s+(?:[A-Z_]+_EXPORT\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?:\s*(?:public\s+)?((?:\w+::)*\w+)[^;{]*\{)"));
    for (auto it = definition.globalMatch(code); it.hasNext();) {
        const auto match = it.next();
        tree.base.insert(match.captured(1), match.captured(2).section(QStringLiteral("::"), -1));
        tree.code[match.captured(1)] += zembra::test::bracesFrom(code, match.capturedEnd() - 1);
    }
    // A definition starts a line (a call inside a function is indented).
    static const QRegularExpression member(
        QStringLiteral(R"(^(?:[^\s(#][^\n(]*?[\s*&])?([A-Za-z_]\w*)::(~?\w+)\s*\([^;{]*\{)"),
        QRegularExpression::MultilineOption);
    for (auto it = member.globalMatch(code); it.hasNext();) {
        const auto match = it.next();
        const QString body = zembra::test::bracesFrom(code, match.capturedEnd() - 1);
        tree.code[match.captured(1)] += body;
        if (match.captured(2) == match.captured(1))
            tree.constructor[match.captured(1)] += body;
    }
}

// The arguments (or parameters) of the parentheses opening at `open`, split
// at the commas between them.
QStringList argumentsFrom(const QString &code, qsizetype open)
{
    QStringList arguments;
    int depth = 0;
    qsizetype start = open + 1;
    for (qsizetype i = open; i < code.size(); ++i) {
        const QChar c = code[i];
        if (zembra::test::isOpen(c) || c == u'<') {
            ++depth;
        } else if (zembra::test::isClose(c) || (c == u'>' && code[i - 1] != u'-')) {
            if (--depth == 0) {
                arguments << code.mid(start, i - start).trimmed();
                break;
            }
        } else if (c == u',' && depth == 1) {
            arguments << code.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    if (arguments.size() == 1 && arguments.front().isEmpty())
        arguments.clear();
    return arguments;
}

// The function that reaches `at`: it begins after the end of the previous
// top-level block (a closing brace at the start of a line) or declaration,
// and its body opens with a brace at the start of a line.
Function enclosingFunction(const QString &code, qsizetype at)
{
    const qsizetype end = code.lastIndexOf(QStringLiteral("\n}"), at);
    const qsizetype from = end < 0 ? 0 : end + 2;
    Function function;
    function.body = code.mid(from, at - from);
    const qsizetype bodyOpen = function.body.indexOf(QStringLiteral("\n{"));
    if (bodyOpen < 0)
        return function;
    const QString header = function.body.left(bodyOpen);
    const qsizetype headerStart = std::max(header.lastIndexOf(u';'), header.lastIndexOf(u'{')) + 1;
    static const QRegularExpression name(QStringLiteral(R"((~?[A-Za-z_]\w*)\s*\()"));
    const auto match = name.match(header, headerStart);
    if (match.hasMatch()) {
        function.name = match.captured(1);
        function.parameters = argumentsFrom(header, match.capturedEnd() - 1);
    }
    return function;
}

// The definitions of free and member functions, by name, for what a dialog
// handed on as a call's result is made of.
void readFunctions(const QString &code, Tree &tree)
{
    static const QRegularExpression definition(
        QStringLiteral(R"(^(?:[^\s(#][^\n(]*?[\s*&])?(?:\w+::)?(~?[A-Za-z_]\w*)\s*\([^;{]*\n\{)"),
        QRegularExpression::MultilineOption);
    for (auto it = definition.globalMatch(code); it.hasNext();) {
        const auto match = it.next();
        tree.made[match.captured(1)] += zembra::test::bracesFrom(code, match.capturedEnd() - 1);
    }
}

// What a name is declared as in a function (its parameters included): the
// class of the object, and whether it is one of the function's parameters.
struct Declared
{
    QString type;
    int parameter = -1;
};

Declared declaredType(const Function &function, const QString &variable)
{
    const QString escaped = QRegularExpression::escape(variable);
    const QRegularExpression named(QStringLiteral(R"(\b)") + escaped + QStringLiteral(R"(\s*(?:=[^,]*)?$)"));
    for (int i = 0; i < function.parameters.size(); ++i) {
        if (!function.parameters[i].contains(named))
            continue;
        static const QRegularExpression type(QStringLiteral(R"((\w+)\s*[*&]*\s*\w+\s*(?:=[^,]*)?$)"));
        const auto match = type.match(function.parameters[i]);
        return {match.hasMatch() ? match.captured(1) : QString(), i};
    }
    const QRegularExpression declaration(
        QStringLiteral(R"(\b(?:(?:QPointer|QScopedPointer|std::unique_ptr|std::shared_ptr)\s*<\s*(\w+)\s*>|(\w+)\s*[*&]?)\s*)")
        + escaped + QStringLiteral(R"(\s*[({;=,)])"));
    static const QStringList notTypes{QStringLiteral("return"), QStringLiteral("co_return"), QStringLiteral("delete"),
                                      QStringLiteral("new"),    QStringLiteral("const"),     QStringLiteral("else")};
    // The first declaration of the name in the function.
    for (auto found = declaration.globalMatch(function.body); found.hasNext();) {
        const auto d = found.next();
        const QString type = d.captured(1).isEmpty() ? d.captured(2) : d.captured(1);
        if (type == QStringLiteral("auto")) {
            // Made by new or by a smart pointer's maker.
            static const QRegularExpression made(QStringLiteral(
                R"(^=\s*(?:new\s+(\w+)|std::make_(?:unique|shared)\s*<\s*(\w+)\s*>|QPointer\s*<\s*(\w+)\s*>))"));
            const auto m = made.match(function.body.mid(d.capturedEnd() - 1));
            if (m.hasMatch())
                return {m.captured(1) + m.captured(2) + m.captured(3)};
        } else if (!notTypes.contains(type)) {
            return {type};
        }
    }
    return {};
}

struct Source
{
    QString path;
    QString code;
};

// The runs of the dialog named `variable` in the function at `at`. A dialog
// handed in as a parameter is run for each caller, with the type the caller
// gives it (followed a few calls up).
void addRuns(const std::vector<Source> &files, const Source &file, qsizetype at, const QString &variable, RunKind kind,
             const QString &through, const std::function<bool(const QString &)> &makesTextField, Tree &tree,
             int depth = 0)
{
    const Function function = enclosingFunction(file.code, at);
    const QString place = file.path + u':' + QString::number(file.code.left(at).count(u'\n') + 1) + through;
    const Declared declared = declaredType(function, variable);
    if (declared.parameter < 0 || function.name.isEmpty()) {
        if (declared.type.isEmpty())
            return;
        RunSite run{place, declared.type, kind, false};
        // A dialog put together in the function: its text fields are made there.
        if (declared.type == QStringLiteral("QDialog"))
            run.textField = makesTextField(function.body);
        tree.runs.push_back(run);
        return;
    }
    if (depth >= 4)
        return;
    const QRegularExpression call(QStringLiteral(R"((?<![\w~])(?:\w+::)?)") + QRegularExpression::escape(function.name)
                                  + QStringLiteral(R"(\s*\()"));
    static const QRegularExpression object(QStringLiteral(R"(^[*&]?\s*(\w+)$)"));
    static const QRegularExpression made(QStringLiteral(R"(^(\w+)\s*\()"));
    for (const Source &caller : files) {
        for (auto it = call.globalMatch(caller.code); it.hasNext();) {
            const auto match = it.next();
            const QStringList arguments = argumentsFrom(caller.code, match.capturedEnd() - 1);
            if (declared.parameter >= arguments.size())
                continue;
            const QString argument = arguments[declared.parameter];
            const QString onward = QStringLiteral(" through ") + function.name + u'(' + u')';
            if (const auto o = object.match(argument); o.hasMatch()) {
                addRuns(files, caller, match.capturedStart(), o.captured(1), kind, onward, makesTextField, tree,
                        depth + 1);
            } else if (const auto m = made.match(argument); m.hasMatch()) {
                // Made by the function called in the argument.
                tree.runs.push_back({caller.path + u':' + QString::number(caller.code.left(match.capturedStart()).count(u'\n') + 1)
                                         + onward,
                                     QStringLiteral("QDialog"), kind, makesTextField(tree.made.value(m.captured(1)))});
            }
        }
    }
}

void readRuns(const std::vector<Source> &files, const Source &file,
              const std::function<bool(const QString &)> &makesTextField, Tree &tree)
{
    static const QRegularExpression bare(QStringLiteral(R"(\b([A-Za-z_]\w*)\s*(?:\.|->)\s*(?:exec|open|show)\s*\(\s*\))"));
    for (auto it = bare.globalMatch(file.code); it.hasNext();) {
        const auto match = it.next();
        addRuns(files, file, match.capturedStart(), match.captured(1), RunKind::bare, QString(), makesTextField, tree);
    }
    static const QRegularExpression kept(QStringLiteral(R"(\bexecKeepingInput\s*\(\s*\*?\s*([A-Za-z_]\w*)\b)"));
    for (auto it = kept.globalMatch(file.code); it.hasNext();) {
        const auto match = it.next();
        addRuns(files, file, match.capturedStart(), match.captured(1), RunKind::kept, QString(), makesTextField, tree);
    }
}

// Whether the class derives from `root` (directly or through classes of ours).
bool derivesFrom(const Tree &tree, QString name, const QString &root)
{
    for (int depth = 0; depth < 16 && tree.base.contains(name); ++depth) {
        name = tree.base.value(name);
        if (name == root)
            return true;
    }
    return false;
}

struct Findings
{
    QStringList bare;   // run sites losing typed input
    QStringList kept;   // dialogs with a text field, every run of them through the keeper
    QStringList unseen; // dialogs with a text field (none a base of another) no run of which was found
    QStringList staleExemptions;
};

Findings scan(const std::vector<Source> &files)
{
    Tree tree;
    for (const Source &file : files) {
        readClasses(file.code, tree);
        readFunctions(file.code, tree);
    }

    // The names that make a text field: Qt's text widgets, our classes
    // derived from them and our other widgets that hold one.
    QStringList fields = textWidgets;
    for (auto it = tree.base.cbegin(); it != tree.base.cend(); ++it) {
        for (const QString &widget : textWidgets) {
            if (derivesFrom(tree, it.key(), widget))
                fields << it.key();
        }
    }
    QRegularExpression fieldName;
    const auto nameFields = [&]() {
        fieldName.setPattern(QStringLiteral(R"(\b(?:)") + fields.join(u'|') + QStringLiteral(R"()\b)"));
    };
    nameFields();
    const auto makesTextField = [&fieldName](const QString &code) { return code.contains(fieldName); };
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = tree.base.cbegin(); it != tree.base.cend(); ++it) {
            if (fields.contains(it.key()) || derivesFrom(tree, it.key(), QStringLiteral("QDialog"))
                || !derivesFrom(tree, it.key(), QStringLiteral("QWidget")) || !makesTextField(tree.code.value(it.key())))
                continue;
            fields << it.key();
            nameFields();
            grew = true;
        }
    }
    QSet<QString> withField;
    QSet<QString> bases;
    for (auto it = tree.base.cbegin(); it != tree.base.cend(); ++it) {
        if (!derivesFrom(tree, it.key(), QStringLiteral("QDialog")))
            continue;
        bases.insert(it.value());
        // Its own code, or what its dialog bases' constructors make (a base's
        // helper that makes a field counts only where the dialog calls it).
        bool field = makesTextField(tree.code.value(it.key()));
        for (QString name = tree.base.value(it.key()); !field && !name.isEmpty() && name != QStringLiteral("QDialog");
             name = tree.base.value(name))
            field = makesTextField(tree.constructor.value(name));
        if (field)
            withField.insert(it.key());
    }

    for (const Source &file : files)
        readRuns(files, file, makesTextField, tree);

    Findings findings;
    QSet<QString> ran;
    QSet<QString> ranBare;
    QSet<QString> ranKept;
    for (const RunSite &run : tree.runs) {
        const bool field = run.type == QStringLiteral("QDialog") ? run.textField : withField.contains(run.type);
        if (!field || exempt().contains(run.type))
            continue;
        ran.insert(run.type);
        if (run.kind == RunKind::kept) {
            ranKept.insert(run.type);
        } else {
            findings.bare << run.type + QStringLiteral(" at ") + run.place;
            ranBare.insert(run.type);
        }
    }
    for (const QString &name : ranKept) {
        if (name != QStringLiteral("QDialog") && !ranBare.contains(name))
            findings.kept << name;
    }
    for (const QString &name : withField) {
        if (!exempt().contains(name) && !ran.contains(name) && !bases.contains(name))
            findings.unseen << name;
    }
    for (auto it = exempt().cbegin(); it != exempt().cend(); ++it) {
        if (!withField.contains(it.key()))
            findings.staleExemptions << it.key();
    }
    findings.bare.removeDuplicates();
    findings.bare.sort();
    findings.kept.sort();
    findings.unseen.sort();
    findings.staleExemptions.sort();
    return findings;
}

std::vector<Source> sampleTree(const QString &header, const QString &code)
{
    return {{QStringLiteral("a.h"), header}, {QStringLiteral("a.cpp"), code}};
}

TEST(DialogInputKeeper, FindsABareRunOfADialogWithATextField)
{
    const Findings findings = scan(sampleTree(
        QStringLiteral("class NameDialog : public QDialog\n{\n    QLineEdit *_field;\n};\n"
                       "class AnswerField : public QPlainTextEdit\n{\n};\n"
                       "class NoteDialog final : public QDialog\n{\n};\n"
                       "class ChoiceDialog : public QDialog\n{\n};\n"),
        QStringLiteral("NoteDialog::NoteDialog(QWidget *parent)\n{\n    new AnswerField(this);\n}\n"
                       "ChoiceDialog::ChoiceDialog(QWidget *parent)\n{\n    new QPushButton(this);\n}\n"
                       "void askName()\n{\n    NameDialog dialog(parent);\n    dialog.exec();\n}\n"
                       "void askNote()\n{\n    NoteDialog dialog(parent);\n"
                       "    execKeepingInput(dialog, saves, [&dialog]() { dialog.accept(); });\n}\n"
                       "void askChoice()\n{\n    ChoiceDialog dialog(parent);\n    dialog.exec();\n}\n"
                       "void askLink()\n{\n    auto *dialog = new QDialog(parent);\n"
                       "    new QLineEdit(dialog);\n    dialog->exec();\n}\n"
                       "void confirm()\n{\n    QDialog dialog(parent);\n    dialog.exec();\n}\n")));
    EXPECT_EQ(findings.bare,
              (QStringList{QStringLiteral("NameDialog at a.cpp:12"), QStringLiteral("QDialog at a.cpp:28")}));
    EXPECT_EQ(findings.kept, QStringList{QStringLiteral("NoteDialog")});
    EXPECT_TRUE(findings.unseen.isEmpty()) << findings.unseen.join(u' ').toStdString();
}

// Every way this code runs a dialog: made by a smart pointer's maker, handed
// to a function through a reference or a pointer (also made by a function
// called in the argument), run by open() or show(); and the record lists only
// dialogs that are run, not their bases.
TEST(DialogInputKeeper, SeesEveryWayADialogIsRun)
{
    const Findings findings = scan(sampleTree(
        QStringLiteral("class CommentBodyDialog : public QDialog\n{\n    QPlainTextEdit *_body;\n};\n"
                       "class FrameDialog : public QDialog\n{\n};\n"
                       "class GoalDialog : public FrameDialog\n{\n};\n"
                       "class PlanDialog : public FrameDialog\n{\n};\n"
                       "class SettingsDialog : public QDialog\n{\n    QLineEdit *_field;\n};\n"
                       "class HiddenDialog : public QDialog\n{\n    QLineEdit *_field;\n};\n"),
        QStringLiteral("FrameDialog::FrameDialog(QWidget *parent)\n{\n    new QLineEdit(this);\n}\n"
                       "void askComment()\n{\n    auto dialog = std::make_unique<CommentBodyDialog>(parent);\n"
                       "    dialog->exec();\n}\n"
                       "void Prompts::run(QDialog &dialog)\n{\n    dialog.exec();\n}\n"
                       "void askGoal()\n{\n    GoalDialog dialog(parent);\n    _prompts.run(dialog);\n}\n"
                       "void editSettings()\n{\n    auto *dialog = new SettingsDialog(this);\n    dialog->open();\n}\n"
                       "void keep(QDialog *dialog, Saves *saves)\n{\n    execKeepingInput(*dialog, saves, {});\n}\n"
                       "void askPlan()\n{\n    QPointer<PlanDialog> plan = new PlanDialog;\n"
                       "    keep(plan, nullptr);\n}\n"
                       "QDialog *makeLinkDialog(QWidget *parent)\n{\n    auto *dialog = new QDialog(parent);\n"
                       "    new QLineEdit(dialog);\n    return dialog;\n}\n"
                       "void show(QDialog *dialog)\n{\n    dialog->show();\n}\n"
                       "void askLink()\n{\n    show(makeLinkDialog(parent));\n}\n")));
    EXPECT_EQ(findings.bare, (QStringList{QStringLiteral("CommentBodyDialog at a.cpp:8"),
                                          QStringLiteral("GoalDialog at a.cpp:17 through run()"),
                                          QStringLiteral("QDialog at a.cpp:45 through show()"),
                                          QStringLiteral("SettingsDialog at a.cpp:22")}));
    EXPECT_EQ(findings.kept, QStringList{QStringLiteral("PlanDialog")});
    EXPECT_EQ(findings.unseen, QStringList{QStringLiteral("HiddenDialog")});
}

TEST(DialogInputKeeper, EveryDialogWithATextFieldKeepsItsInput)
{
    std::vector<Source> files;
    zembra::test::forEachSourceFile([&files](const QString &path, const QString &text) {
        // The keeper itself runs the dialog it is given.
        if ((path.startsWith(QStringLiteral("src/")) || path.startsWith(QStringLiteral("host/")))
            && !path.endsWith(QStringLiteral("ui_kit/dialog_input_keeper.cpp")))
            files.push_back({path, codeOnly(text)});
    });
    const Findings findings = scan(files);
    // For the record of what is covered.
    std::printf("dialogs with a text field, each run through the keeper: %s\n",
                qPrintable(findings.kept.join(QStringLiteral(", "))));
    EXPECT_GE(findings.kept.size(), 18);
    EXPECT_TRUE(findings.bare.isEmpty()) << "dialogs with a text field run without the keeper:\n"
                                         << findings.bare.join(u'\n').toStdString();
    EXPECT_TRUE(findings.unseen.isEmpty()) << "dialogs with a text field run in a way this scan does not see:\n"
                                           << findings.unseen.join(u'\n').toStdString();
    EXPECT_TRUE(findings.staleExemptions.isEmpty()) << "exempted, but no dialog with a text field:\n"
                                                    << findings.staleExemptions.join(u'\n').toStdString();
}

} // namespace
