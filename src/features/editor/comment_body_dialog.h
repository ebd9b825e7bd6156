#pragma once

#include <QDialog>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace zembra {

// The comment dialog: the quoted text (when not blank) in italics above a
// multi-line field labelled "Comment", with "Cancel" and "Save".
class CommentBodyDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int dialogWidth = 460;
    static constexpr int quoteMaxHeight = 96;
    static constexpr int quoteMaxLines = 4;
    static constexpr int minLines = 3;
    static constexpr int maxLines = 7;

    CommentBodyDialog(const std::optional<QString> &quotedText, const QString &initialValue,
                      QWidget *parent = nullptr);
    QPlainTextEdit *field() const { return _field; }
    // The field's text when saved; none otherwise.
    const std::optional<QString> &result() const { return _result; }
    void save();

private:
    QPlainTextEdit *_field;
    std::optional<QString> _result;
};

// One text field under a title, with "Cancel" and "Save" (Enter saves).
class TextPromptDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int dialogWidth = 420;

    TextPromptDialog(const QString &englishTitle, const QString &englishLabel, const QString &initialValue,
                     QWidget *parent = nullptr);
    const std::optional<QString> &result() const { return _result; }
    // What Save does.
    void save();

private:
    QLineEdit *_field = nullptr;
    std::optional<QString> _result;
};

} // namespace zembra
