// A dialog that takes typed input keeps it when the program ends while it is
// open: it runs through execKeepingInput, whose flush answers what the fields
// hold as the dialog's Save button would. A bare exec() loses what was typed.
// This test finds every modal run of a dialog and fails on a bare exec() of
// one with a text field.
//
// What it reads: the classes of src/ and host/ that derive from QDialog (also
// through our own dialog bases), their member functions and inline bodies;
// a dialog has a text field when that code (or its dialog base's) makes a
// line edit, a text edit or one of our classes derived from them. A QDialog
// put together inside a function has one when that function makes one. The
// type of the object whose exec() is called is read from its declaration in
// the same function; a template's type parameter is not followed.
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

struct RunSite
{
    QString place;
    QString type;
    bool textField = false;
};

struct Tree
{
    QHash<QString, QString> base;        // class -> its first base
    QHash<QString, QString> code;        // class -> its body and its member bodies
    QHash<QString, QString> constructor; // class -> its constructors' bodies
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

// The code of the function that reaches `at`: from the end of the previous
// top-level block (a closing brace at the start of a line) on.
QString enclosingFunction(const QString &code, qsizetype at)
{
    const qsizetype end = code.lastIndexOf(QStringLiteral("\n}"), at);
    return code.mid(end < 0 ? 0 : end + 2, at - (end < 0 ? 0 : end + 2));
}

void readRuns(const QString &path, const QString &code, const std::function<bool(const QString &)> &makesTextField,
              Tree &tree)
{
    static const QRegularExpression exec(QStringLiteral(R"(\b([A-Za-z_]\w*)\s*(?:\.|->)\s*exec\s*\(\s*\))"));
    for (auto it = exec.globalMatch(code); it.hasNext();) {
        const auto match = it.next();
        const QString variable = match.captured(1);
        const QString function = enclosingFunction(code, match.capturedStart());
        const QString escaped = QRegularExpression::escape(variable);
        const QRegularExpression declaration(
            QStringLiteral(R"(\b(?:QPointer\s*<\s*(\w+)\s*>|(\w+)\s*\*?)\s*)") + escaped
            + QStringLiteral(R"(\s*[({;=,)])"));
        static const QStringList notTypes{QStringLiteral("return"), QStringLiteral("co_return"),
                                          QStringLiteral("delete"), QStringLiteral("new"), QStringLiteral("const"),
                                          QStringLiteral("else")};
        // The first declaration of the name in the function.
        QString type;
        for (auto found = declaration.globalMatch(function); found.hasNext() && type.isEmpty();) {
            const auto d = found.next();
            const QString named = d.captured(1).isEmpty() ? d.captured(2) : d.captured(1);
            if (named == QStringLiteral("auto")) {
                static const QRegularExpression made(QStringLiteral(R"(^\s*\*?\s*\w+\s*=\s*new\s+(\w+))"));
                const auto m = made.match(function.mid(d.capturedStart(2) + 4));
                if (m.hasMatch())
                    type = m.captured(1);
            } else if (!notTypes.contains(named)) {
                type = named;
            }
        }
        if (type.isEmpty())
            continue;
        RunSite run{path + u':' + QString::number(code.left(match.capturedStart()).count(u'\n') + 1), type, false};
        // A dialog put together in the function: its text fields are made there.
        if (type == QStringLiteral("QDialog"))
            run.textField = makesTextField(function);
        tree.runs.push_back(run);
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
    QStringList bare;           // run sites losing typed input
    QStringList kept;           // dialogs with a text field never run by a bare exec()
    QStringList staleExemptions;
};

Findings scan(const std::vector<std::pair<QString, QString>> &files)
{
    Tree tree;
    for (const auto &[path, code] : files)
        readClasses(code, tree);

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
    for (auto it = tree.base.cbegin(); it != tree.base.cend(); ++it) {
        if (!derivesFrom(tree, it.key(), QStringLiteral("QDialog")))
            continue;
        // Its own code, or what its dialog bases' constructors make (a base's
        // helper that makes a field counts only where the dialog calls it).
        bool field = makesTextField(tree.code.value(it.key()));
        for (QString name = tree.base.value(it.key()); !field && !name.isEmpty() && name != QStringLiteral("QDialog");
             name = tree.base.value(name))
            field = makesTextField(tree.constructor.value(name));
        if (field)
            withField.insert(it.key());
    }

    for (const auto &[path, code] : files)
        readRuns(path, code, makesTextField, tree);

    Findings findings;
    QSet<QString> ranBare;
    for (const RunSite &run : tree.runs) {
        const bool field = run.type == QStringLiteral("QDialog") ? run.textField : withField.contains(run.type);
        if (field && !exempt().contains(run.type)) {
            findings.bare << run.type + QStringLiteral(" at ") + run.place;
            ranBare.insert(run.type);
        }
    }
    for (const QString &name : withField) {
        if (!exempt().contains(name) && !ranBare.contains(name))
            findings.kept << name;
    }
    for (auto it = exempt().cbegin(); it != exempt().cend(); ++it) {
        if (!withField.contains(it.key()))
            findings.staleExemptions << it.key();
    }
    findings.bare.sort();
    findings.kept.sort();
    findings.staleExemptions.sort();
    return findings;
}

TEST(DialogInputKeeper, FindsABareRunOfADialogWithATextField)
{
    const std::vector<std::pair<QString, QString>> files{
        {QStringLiteral("a.h"), QStringLiteral("class NameDialog : public QDialog\n{\n    QLineEdit *_field;\n};\n"
                                               "class AnswerField : public QPlainTextEdit\n{\n};\n"
                                               "class NoteDialog final : public QDialog\n{\n};\n"
                                               "class ChoiceDialog : public QDialog\n{\n};\n")},
        {QStringLiteral("a.cpp"),
         QStringLiteral("NoteDialog::NoteDialog(QWidget *parent)\n{\n    new AnswerField(this);\n}\n"
                        "ChoiceDialog::ChoiceDialog(QWidget *parent)\n{\n    new QPushButton(this);\n}\n"
                        "void askName()\n{\n    NameDialog dialog(parent);\n    dialog.exec();\n}\n"
                        "void askNote()\n{\n    NoteDialog dialog(parent);\n"
                        "    execKeepingInput(dialog, saves, [&dialog]() { dialog.accept(); });\n}\n"
                        "void askChoice()\n{\n    ChoiceDialog dialog(parent);\n    dialog.exec();\n}\n"
                        "void askLink()\n{\n    auto *dialog = new QDialog(parent);\n"
                        "    new QLineEdit(dialog);\n    dialog->exec();\n}\n"
                        "void confirm()\n{\n    QDialog dialog(parent);\n    dialog.exec();\n}\n")},
    };
    const Findings findings = scan(files);
    EXPECT_EQ(findings.bare,
              (QStringList{QStringLiteral("NameDialog at a.cpp:12"), QStringLiteral("QDialog at a.cpp:28")}));
    EXPECT_EQ(findings.kept, QStringList{QStringLiteral("NoteDialog")});
}

TEST(DialogInputKeeper, EveryDialogWithATextFieldKeepsItsInput)
{
    std::vector<std::pair<QString, QString>> files;
    zembra::test::forEachSourceFile([&files](const QString &path, const QString &text) {
        // The keeper itself runs the dialog it is given.
        if ((path.startsWith(QStringLiteral("src/")) || path.startsWith(QStringLiteral("host/")))
            && !path.endsWith(QStringLiteral("ui_kit/dialog_input_keeper.cpp")))
            files.emplace_back(path, codeOnly(text));
    });
    const Findings findings = scan(files);
    // For the record of what is covered.
    std::printf("dialogs with a text field, none run by a bare exec(): %s\n",
                qPrintable(findings.kept.join(QStringLiteral(", "))));
    EXPECT_GE(findings.kept.size(), 20);
    EXPECT_TRUE(findings.bare.isEmpty()) << "dialogs with a text field run by a bare exec():\n"
                                         << findings.bare.join(u'\n').toStdString();
    EXPECT_TRUE(findings.staleExemptions.isEmpty()) << "exempted, but no dialog with a text field:\n"
                                                    << findings.staleExemptions.join(u'\n').toStdString();
}

} // namespace
